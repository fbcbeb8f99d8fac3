// StringArray as a string iterator, and AddItems draining iterators of every kind.
#include <cstdlib>

#include "string_array_fixture.h"

using namespace plughost;

namespace {

constexpr const char *kAddItems = "AddItems(iter as IStringIterator)";

using Strings = std::vector<std::string>;
using Yields = std::vector<std::optional<std::string>>;

// A scripted iterator that also logs the methods looked up on it.
class LoggingIterator : public ScriptedIterator {
public:
    using ScriptedIterator::ScriptedIterator;
    // Records the declaration and then leaves the answer to ScriptedIterator, so that methods it
    // hides are logged as well.
    PluginRoutine method(std::string_view declaration) override
    {
        lookups.emplace_back(declaration);
        return ScriptedIterator::method(declaration);
    }
    Strings lookups;
};

class Iteration : public StringArrayTest {
protected:
    static bool has_next(const Object &a) { return a.call<bool>("HasNext() as Boolean"); }
    static String get_next(const Object &a) { return a.call<String>("GetNext() as String"); }
    static String peek_next(const Object &a) { return a.call<String>("PeekNext() as String"); }

    // The Object owns the iterator; tests reach its logs through as<LoggingIterator>() while that
    // Object lives.
    Object iterator(const Yields &yields) { return host.make<LoggingIterator>(yields); }
};

// AddItems looks up both methods, in this order, even when the first is not there.
const Strings kBothLookups = {"HasNext() as Boolean", "GetNext() as String"};

} // namespace

TEST_F(Iteration, NewArrayHasNothingNext)
{
    Object a = array();
    EXPECT_FALSE(has_next(a));
    EXPECT_TRUE(get_next(a).is_nil());
    EXPECT_TRUE(peek_next(a).is_nil());
    // GetNext with nothing left returns nil and does not move the cursor.
    EXPECT_EQ(record(a).cursor, 0);
}

TEST_F(Iteration, GetNextWalksTheItemsLockingEachForTheCaller)
{
    Object a = array({"p", "q", "r"});
    std::vector<String> got;
    while (has_next(a))
        got.push_back(get_next(a));
    ASSERT_EQ(got.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(got[static_cast<size_t>(i)].get(), item(a, i).get());
        // One reference is the array's and one is the caller's in `got`; the handle from item() on
        // the line before is already gone.
        EXPECT_EQ(host.references(got[static_cast<size_t>(i)].get()), 2);
    }
    EXPECT_TRUE(get_next(a).is_nil());
    EXPECT_EQ(record(a).cursor, 3);

    a.call("MoveFirst()");
    EXPECT_EQ(get_next(a).str(), "p");
}

TEST_F(Iteration, PeekNextShowsTheNextItemWithoutMoving)
{
    Object a = array({"p", "q"});
    String first = peek_next(a);
    String again = peek_next(a);
    EXPECT_EQ(first.str(), "p");
    EXPECT_EQ(again.get(), first.get());
    // The array, `first` and `again` each hold the same string.
    EXPECT_EQ(host.references(first.get()), 3);
    EXPECT_EQ(get_next(a).get(), first.get());
    EXPECT_EQ(peek_next(a).str(), "q");
}

TEST_F(Iteration, TheCursorIsAnIndexIntoWhateverTheItemsAre)
{
    Object a = array({"p", "q", "r", "s"});
    get_next(a);
    get_next(a);
    // The items become x, p, q, r, s while the cursor stays at 2, so q is returned a second time.
    a.call("Insert(where as Integer,item as String)", 0, host.string("x"));
    EXPECT_EQ(get_next(a).str(), "q");

    Object b = array({"p", "q", "r", "s"});
    get_next(b);
    get_next(b);
    // The items become q, r, s with the cursor still at 2, so r is never returned.
    b.call("Remove(where as Integer)", 0);
    EXPECT_EQ(get_next(b).str(), "s");

    b.call("Remove(where as Integer,count as Integer)", 0, 2); // cursor 3, count 1
    EXPECT_FALSE(has_next(b));
    EXPECT_TRUE(peek_next(b).is_nil());
    // With the cursor at 3 and only s left, t and u land at indexes 1 and 2, behind it. v, at
    // index 3, is the first item GetNext can return again.
    append(b, "t");
    append(b, "u");
    EXPECT_FALSE(has_next(b)); // s, t, u: the cursor stands at the end
    append(b, "v");
    EXPECT_EQ(get_next(b).str(), "v");
    b.call("MoveFirst()");
    EXPECT_EQ(get_next(b).str(), "s");
}

TEST_F(Iteration, AddItemsAppendsEveryStringAnIteratorYields)
{
    Object a = array({"p"});
    Object it = iterator({"u", std::nullopt, "w"});
    a.call(kAddItems, it);
    EXPECT_EQ(texts(a), (Texts{"p", "u", std::nullopt, "w"}));
    auto *log = it.as<LoggingIterator>();
    EXPECT_EQ(log->lookups, kBothLookups);
    // HasNext is asked before each item and once more to end the drain. The nil in the middle is
    // stored like any string and does not end it.
    EXPECT_EQ(log->calls, (Strings{"HasNext", "GetNext", "HasNext", "GetNext", "HasNext", "GetNext", "HasNext"}));
    EXPECT_EQ(host.references(item(a, 1).get()), 2); // the array's and the getter's
    // Appending to an array leaves its own cursor at the start.
    EXPECT_EQ(record(a).cursor, 0);
}

TEST_F(Iteration, AddItemsWithNothingToDrainAppendsNothing)
{
    // With either method missing, AddItems must call neither of them, although it has looked up
    // both.
    struct Case {
        const char *name;
        bool hideHasNext, hideGetNext;
        Strings calls;
    } cases[] = {
        {"empty iterator", false, false, {"HasNext"}},
        {"no HasNext", true, false, {}},
        {"no GetNext", false, true, {}},
    };
    for (const Case &c : cases) {
        Object a = array({"p"});
        Object it = iterator({"u"});
        auto *log = it.as<LoggingIterator>();
        log->hideHasNext = c.hideHasNext;
        log->hideGetNext = c.hideGetNext;
        // Only the first case empties the iterator. The others keep u, so that a wrongly appended
        // item would show.
        if (!c.hideHasNext && !c.hideGetNext)
            log->items.clear();
        a.call(kAddItems, it);
        EXPECT_EQ(texts(a), (Texts{"p"})) << c.name;
        EXPECT_EQ(log->lookups, kBothLookups) << c.name;
        EXPECT_EQ(log->calls, c.calls) << c.name;
    }
    Object a = array({"p"});
    a.call(kAddItems, kNilObject);
    EXPECT_EQ(texts(a), (Texts{"p"}));
}

TEST_F(Iteration, AddItemsDrainsAnotherArrayFromItsCursor)
{
    Object source = array({"p", "q", "r"});
    // Moves the source past p, so that the drain begins at q.
    get_next(source);
    Object a = array({"a"});
    a.call(kAddItems, source);
    EXPECT_EQ(texts(a), (Texts{"a", "q", "r"}));
    EXPECT_EQ(record(source).cursor, 3);
    // The handle itself is shared: both arrays refer to one string, not to copies of its text.
    EXPECT_EQ(item(a, 1).get(), item(source, 1).get());
    EXPECT_EQ(host.references(item(source, 1).get()), 3); // each array's, and the getter's
}

TEST_F(Iteration, AnArrayDrainedIntoItselfTakesWhatLayAheadOfItsCursor)
{
    // Each appended item also lies ahead of the cursor, so a drain that went on until HasNext was
    // false would never end. It stops at the count the array had at the start: with one item
    // taken, only q and r are added and the cursor ends at 3.
    struct Case {
        int32_t taken; // items the cursor has passed
        Texts expected;
    } cases[] = {
        {0, {"p", "q", "r", "p", "q", "r"}},
        {1, {"p", "q", "r", "q", "r"}},
        {3, {"p", "q", "r"}},
    };
    for (const Case &c : cases) {
        // A grow rate of 1 moves the storage at every append, while it is walked.
        Object a = host.create("StringArray", "Constructor(growRate as Integer)", 1);
        for (const char *t : {"p", "q", "r"})
            append(a, t);
        for (int32_t i = 0; i < c.taken; ++i)
            get_next(a);
        a.call(kAddItems, a);
        EXPECT_EQ(texts(a), c.expected) << c.taken;
        EXPECT_EQ(record(a).cursor, 3) << c.taken;
    }
}

// Room is made before each item is taken: where the storage cannot grow, AddItems
// stops without asking for the item, so the iterator keeps every item not stored,
// and what was appended stays.
TEST_F(Iteration, AddItemsTakesNoItemTheStorageCannotHold)
{
    // Three free slots, and a grow rate that no capacity can be raised by.
    Object a = host.create("StringArray", "Constructor(growRate as Integer)", INT32_MAX);
    // Resize makes exactly three slots and Remove empties them without giving up the storage. Any
    // growth would need 3 + INT32_MAX slots, more than an int32_t can count.
    a.call("Resize(newCount as Integer)", 3);
    a.call("Remove(where as Integer,count as Integer)", 0, 3);
    Object it = iterator({"u", "v", "w", "x", "y"});
    a.call(kAddItems, it);
    EXPECT_EQ(texts(a), (Texts{"u", "v", "w"}));
    auto *log = it.as<LoggingIterator>();
    // The fourth HasNext has said there is more, but no fourth GetNext follows because the room
    // for the item could not be made.
    EXPECT_EQ(log->calls, (Strings{"HasNext", "GetNext", "HasNext", "GetNext", "HasNext", "GetNext", "HasNext"}));
    EXPECT_EQ(log->next, 3u) << "x and y are still the iterator's";
}

TEST_F(Iteration, AddItemsIntoStorageThatCannotBeAllocatedTakesNothing)
{
    Object a = host.create("StringArray", "Constructor(growRate as Integer)", kHugeSlotCount);
    Object it = iterator({"u", "v"});
    {
        MemoryCap cap;
        if (cap.unheld())
            GTEST_SKIP() << cap.unheld();
        a.call(kAddItems, it);
    }
    EXPECT_EQ(count(a), 0);
    // Room is sought between HasNext and GetNext, so the failed allocation shows as a single
    // HasNext.
    EXPECT_EQ(it.as<LoggingIterator>()->calls, (Strings{"HasNext"}));
    EXPECT_EQ(it.as<LoggingIterator>()->next, 0u);
    // No host string was ever made for u or v, so nothing can have leaked.
    EXPECT_EQ(host.live_strings(), 0u);
}
