// Sort, walk and absorb a StringArray.
#include <vector>

#include "example.h"

using namespace plughost;
using example::check;

static void string_array()
{
    example::load("KpStringArray");
    std::vector<std::string> walked;
    int32_t count = 0;

    // [manual:string_array]
    Object names = host().create("StringArray", "Constructor()");
    names.call("Append(item as String)", host().string("pear"));
    names.call("Append(item as String)", host().string("apple"));
    names.call("Append(item as String)", host().string("fig"));
    names.call("Sort(ascending as Boolean)", true);
    // Starts the walk at the first item; HasNext and GetNext then move through the array's own
    // position, of which names has just one.
    names.call("MoveFirst()");
    while (names.call<bool>("HasNext() as Boolean")) {
        String name = names.call<String>("GetNext() as String");
        walked.push_back(name.str());
    }
    Object all = host().create("StringArray", "Constructor(growRate as Integer)", 100);
    all.call("Append(item as String)", host().string("cherry"));
    // The loop above ran until HasNext was false, so names is moved back to its first item before
    // it is handed over as the iterator.
    names.call("MoveFirst()");
    // names is passed as the iterator itself, so AddItems takes the items in the order the Sort
    // left them and moves the same position the loop used.
    all.call("AddItems(iter as IStringIterator)", names);
    count = all.call<int32_t>("Count() as Integer");
    String first = all.call<String>("Item(n as Integer) as String", 0);
    // [/manual]

    check(walked == std::vector<std::string>{"apple", "fig", "pear"}, "the walk is in ascending order");
    check(count == 4, "AddItems appended the three names behind cherry");
    check(first.view() == "cherry", "what was there stays first");
    std::vector<std::string> absorbed;
    // Starts at 1 because index 0 is cherry; with a count of 4 this collects items 1 to 3, to be
    // compared with apple, fig, pear.
    for (int32_t i = 1; i < count; ++i)
        absorbed.push_back(all.call<String>("Item(n as Integer) as String", i).str());
    check(absorbed == walked, "the absorbed names keep the walk's order");
    check(!names.call<bool>("HasNext() as Boolean"), "AddItems walked the names to their end");
}

int main() { return example::run(string_array); }
