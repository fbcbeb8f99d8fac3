// Read a .gz by lines: ZStreamReader hands out the lines of the text, without their
// ends, for as long as HasNext says another follows.
#include <vector>

#include "example.h"

using namespace plughost;
using example::check;

static void read_lines()
{
    example::load("KpZStream");
    const std::string text = example::sample_text(3000);
    example::make_gzip_file("read_lines.txt.gz", text);
    std::vector<std::string> lines;
    int32_t error = 0;
    example::put_test_input("read_lines.txt.gz");

    // [manual:read_lines]
    Object file = host().folder_item("read_lines.txt.gz");
    Object reader = host().create("ZStreamReader", "Constructor(src as FolderItem)", file);
    while (reader.call<bool>("HasNext() as Boolean"))
        lines.push_back(reader.call<String>("GetNext() as String").str());
    error = reader.call<int32_t>("LastError() as Integer");
    reader.call("Close");
    // [/manual]

    if (example::loop_tested_lines(lines))
        return;
    check(error == 0, "the whole file was read");
    check(lines.size() == 3000, "every line was read");
    check(lines.front() == "line 1: the quick brown fox jumps over the lazy dog", "the first line");
    check(lines.back() == "line 3000: the quick brown fox jumps over the lazy dog", "the last line");
}

int main(int argc, char **argv) { return example::run(read_lines, argc, argv); }
