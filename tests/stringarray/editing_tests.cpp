// StringArray storage and editing: growth, the editing methods with their reference
// effects, and the refusal of requests outside the array.
#include "string_array_fixture.h"

#include <climits>

using namespace plughost;

namespace {

// An array built from strings the test also holds, so that each string's
// references tell whether the array still holds it (2) or not (1).
class Editing : public StringArrayTest {
protected:
    void SetUp() override
    {
        StringArrayTest::SetUp();
        build();
    }

    // release() asks the host for reference counts, so it has to run before the base class tears
    // down its part.
    void TearDown() override
    {
        release();
        StringArrayTest::TearDown();
    }

    // A new array a, b, c; the one before it is destroyed first.
    void build()
    {
        // The first call, from SetUp, finds an empty Object and no held strings, so nothing is
        // checked then.
        release();
        for (const char *t : {"a", "b", "c"})
            held.push_back(host.string(t));
        // The strings are made and held first: each has one reference here and gains its second
        // from Append.
        a = array();
        for (const String &s : held)
            a.call("Append(item as String)", s);
    }

    // Checks that the destroyed array gave back every reference it took. As build() and TearDown()
    // both call it, each test, and each case that rebuilds the array, also tests the destructor.
    void release()
    {
        // Assigning an empty Object drops the test's hold on the array, so that its destructor has
        // run before the counts below are read.
        a = Object();
        for (const String &s : held)
            EXPECT_EQ(host.references(s.get()), 1) << "destroying the array released " << s.str();
        // Cleared only after the loop, which needs the handles to ask for their counts.
        held.clear();
    }

    // The texts in the array, and which of the held strings it still holds.
    void expect(const Texts &expected, const std::string &heldInArray, const std::string &context)
    {
        EXPECT_EQ(texts(a), expected) << context;
        for (const String &s : held) {
            // The search works as a set lookup because each text is a single letter: "ac" expects
            // 2 references for a, 1 for b and 2 for c. An empty heldInArray matches no string, so
            // all are expected at 1.
            int expectedRefs = heldInArray.find(s.str()) != std::string::npos ? 2 : 1;
            EXPECT_EQ(host.references(s.get()), expectedRefs) << context << ": string " << s.str();
        }
    }

    // The test's own reference to each string keeps it alive after the array lets go, so its count
    // can still be read.
    std::vector<String> held;
    Object a;
};

} // namespace

TEST_F(StringArrayTest, NewArrayIsEmptyAndIgnoresEveryIndex)
{
    Object a = array();
    EXPECT_EQ(count(a), 0);
    EXPECT_TRUE(item(a, 0).is_nil());
    a.call("Remove(where as Integer)", 0);
    String s = host.string("s");
    // assign takes the new value first and the index after it. An ignored write must not take a
    // reference either, hence the count of 1 below.
    a.assign("Item(n as Integer) as String", s, 0);
    EXPECT_EQ(host.references(s.get()), 1);
    EXPECT_EQ(count(a), 0);
    // Storage is not allocated before the first item needs it; the grow rate of 40 is what the
    // plain constructor sets.
    EXPECT_EQ(record(a).capacity, 0);
    EXPECT_EQ(record(a).growRate, 40);
    EXPECT_EQ(record(a).cursor, 0);
}

TEST_F(StringArrayTest, StorageGrowsByTheGrowRate)
{
    struct Case {
        int32_t requested;
        int32_t used; // rates below 1 keep the default
    } cases[] = {{40, 40}, {3, 3}, {1, 1}, {0, 40}, {-5, 40}, {INT32_MIN, 40}};
    for (const Case &c : cases) {
        Object a = host.create("StringArray", "Constructor(growRate as Integer)", c.requested);
        EXPECT_EQ(record(a).capacity, 0) << c.requested;
        append(a, "first");
        EXPECT_EQ(record(a).capacity, c.used) << c.requested;
        // Fills the storage to its last slot, which must not grow it. With a rate of 3 the
        // capacity is 0, then 3 from the first to the third append, then 6 at the fourth. With a
        // rate of 1 the loop does nothing, as "first" already filled the storage.
        while (count(a) < c.used)
            append(a, "more");
        EXPECT_EQ(record(a).capacity, c.used) << c.requested;
        append(a, "one past");
        EXPECT_EQ(record(a).capacity, 2 * c.used) << c.requested;
        EXPECT_EQ(count(a), c.used + 1);
    }
}

TEST_F(StringArrayTest, EveryEntryLocksOnceAndDestructionReleasesEach)
{
    String s = host.string("s");
    {
        Object a = array();
        a.call("Append(item as String)", s);
        a.call("Append(item as String)", s);
        a.call("Insert(where as Integer,item as String)", 0, s);
        // One reference for s and one for each of the three entries, although all of them are the
        // same string.
        EXPECT_EQ(host.references(s.get()), 4);
        String got = item(a, 1);
        EXPECT_EQ(got.get(), s.get());
        EXPECT_EQ(host.references(s.get()), 5); // the getter's reference is the caller's
    }
    // Both the array and `got` ended with the block, taking four references with them.
    EXPECT_EQ(host.references(s.get()), 1);
}

TEST_F(StringArrayTest, NilItemsAreStoredAndCounted)
{
    // A nil item takes up a slot like any other, and texts() shows it as nullopt.
    Object a = array({"x"});
    a.call("Append(item as String)", kNilString);
    a.call("Insert(where as Integer,item as String)", 0, kNilString);
    EXPECT_EQ(texts(a), (Texts{std::nullopt, "x", std::nullopt}));
}

TEST_F(Editing, InsertPlacesBeforeWhereOrAppends)
{
    // An index at or past the count, here 3, 7 and INT32_MAX, means append and is not refused,
    // unlike in Remove.
    struct Case {
        int32_t where;
        Texts expected;
    } cases[] = {
        {0, {"x", "a", "b", "c"}}, {1, {"a", "x", "b", "c"}}, {2, {"a", "b", "x", "c"}},
        {3, {"a", "b", "c", "x"}}, {7, {"a", "b", "c", "x"}}, {INT32_MAX, {"a", "b", "c", "x"}},
    };
    for (const Case &c : cases) {
        String x = host.string("x");
        a.call("Insert(where as Integer,item as String)", c.where, x);
        EXPECT_EQ(texts(a), c.expected) << "where " << c.where;
        EXPECT_EQ(host.references(x.get()), 2);
        // Takes x out again so that the next case starts from a, b, c without a rebuild. An
        // appended x sits at index 3, whatever `where` was.
        a.call("Remove(where as Integer)", c.where < 3 ? c.where : 3);
        EXPECT_EQ(host.references(x.get()), 1);
    }
    expect({"a", "b", "c"}, "abc", "after the inserts were removed");
}

TEST_F(Editing, InsertIntoFullStorageGrowsIt)
{
    a.call("Resize(newCount as Integer)", 3); // capacity 3: full
    a.call("Insert(where as Integer,item as String)", 1, host.string("x"));
    // The full 3 slots grow by the default rate: 3 + 40 = 43.
    EXPECT_EQ(record(a).capacity, 43);
    EXPECT_EQ(texts(a), (Texts{"a", "x", "b", "c"}));
}

TEST_F(Editing, RemoveTakesOneItemAndReleasesIt)
{
    struct Case {
        int32_t where;
        Texts expected;
        const char *kept;
    } cases[] = {
        {0, {"b", "c"}, "bc"},       {1, {"a", "c"}, "ac"},        {2, {"a", "b"}, "ab"},
        {3, {"a", "b", "c"}, "abc"}, {-1, {"a", "b", "c"}, "abc"}, {INT32_MIN, {"a", "b", "c"}, "abc"},
    };
    for (const Case &c : cases) {
        // Each case changes the array, so each starts from a fresh a, b, c.
        build();
        a.call("Remove(where as Integer)", c.where);
        expect(c.expected, c.kept, "Remove(" + std::to_string(c.where) + ")");
    }
}

TEST_F(Editing, RemoveRunIsCutAtTheEndAndReleasesExactlyWhatItRemoves)
{
    // A run that starts inside the array is cut at its end: Remove(1, 5) takes only b and c. A
    // start outside 0 to 2, or a count below 1, removes nothing.
    struct Case {
        int32_t where, n;
        Texts expected;
        const char *kept;
    } cases[] = {
        {0, 2, {"c"}, "c"},
        {1, 2, {"a"}, "a"},
        {1, 5, {"a"}, "a"},
        {0, 3, {}, ""},
        {0, INT32_MAX, {}, ""},
        {1, 0, {"a", "b", "c"}, "abc"},
        {3, 1, {"a", "b", "c"}, "abc"},
        {-1, 2, {"a", "b", "c"}, "abc"},
        {0, -1, {"a", "b", "c"}, "abc"},
        {1, INT32_MAX, {"a"}, "a"}, // where + n passes INT32_MAX: still cut at the end
    };
    for (const Case &c : cases) {
        build();
        a.call("Remove(where as Integer,count as Integer)", c.where, c.n);
        expect(c.expected, c.kept, "Remove(" + std::to_string(c.where) + ", " + std::to_string(c.n) + ")");
    }
}

TEST_F(Editing, ResizeSetsCountAndCapacity)
{
    struct Case {
        int32_t newCount;
        Texts expected;
        const char *kept;
        // An accepted Resize makes the capacity equal to the new count, even when that shrinks it;
        // added slots are nil. A negative count is refused, and the 40 slots from the first Append
        // remain.
        int32_t capacity;
    } cases[] = {
        {5, {"a", "b", "c", std::nullopt, std::nullopt}, "abc", 5},
        {3, {"a", "b", "c"}, "abc", 3},
        {1, {"a"}, "a", 1},
        {0, {}, "", 0},
        {-1, {"a", "b", "c"}, "abc", 40},
        {INT32_MIN, {"a", "b", "c"}, "abc", 40},
    };
    for (const Case &c : cases) {
        build();
        a.call("Resize(newCount as Integer)", c.newCount);
        std::string context = "Resize(" + std::to_string(c.newCount) + ")";
        expect(c.expected, c.kept, context);
        EXPECT_EQ(record(a).capacity, c.capacity) << context;
        append(a, "next");
        // After an accepted Resize the storage is full, so one append adds 40: 5 becomes 45 and 0
        // becomes 40. A capacity of 40 marks the refused cases, where the fourth item still fits.
        EXPECT_EQ(record(a).capacity, c.capacity == 40 ? 40 : c.capacity + 40) << context;
    }
}

TEST_F(Editing, SwapExchangesTwoItemsWithoutReferenceChanges)
{
    struct Case {
        int32_t x, y;
        Texts expected;
    } cases[] = {
        {0, 2, {"c", "b", "a"}},  {2, 1, {"a", "c", "b"}},
        {1, 1, {"a", "b", "c"}},  {0, 3, {"a", "b", "c"}},
        {3, 0, {"a", "b", "c"}},  {-1, 0, {"a", "b", "c"}},
        {1, -1, {"a", "b", "c"}}, {INT32_MIN, INT32_MAX, {"a", "b", "c"}},
    };
    // One index outside the array is enough to refuse the exchange. All counts stay at 2 in every
    // case, so "abc" is expected throughout.
    for (const Case &c : cases) {
        build();
        a.call("Swap(elementA as Integer,elementB as Integer)", c.x, c.y);
        expect(c.expected, "abc", "Swap(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
    }
}

TEST_F(Editing, ItemReadsAndReplacesInsideTheArrayOnly)
{
    String x = host.string("x");
    a.assign("Item(n as Integer) as String", x, 1);
    // Replacing b released it, so only a and c are still held from the original strings.
    expect({"a", "x", "c"}, "ac", "Item(1) = x");
    EXPECT_EQ(host.references(x.get()), 2);

    // Locking the new item and releasing the old one must cancel out when both are the same
    // string.
    a.assign("Item(n as Integer) as String", x, 1); // the string it already holds
    EXPECT_EQ(host.references(x.get()), 2);

    for (int32_t n : {3, 100, -1, INT32_MIN}) {
        a.assign("Item(n as Integer) as String", x, n);
        EXPECT_EQ(host.references(x.get()), 2) << n;
        EXPECT_TRUE(item(a, n).is_nil()) << n;
    }
    expect({"a", "x", "c"}, "ac", "after assignments outside the array");

    // Nil is a valid replacement: x is released and the slot stays in the array.
    a.assign("Item(n as Integer) as String", kNilString, 1);
    EXPECT_EQ(host.references(x.get()), 1);
    EXPECT_TRUE(item(a, 1).is_nil());
}

TEST_F(Editing, EditingLeavesTheCursorAlone)
{
    String first = a.call<String>("GetNext() as String");
    a.call("Insert(where as Integer,item as String)", 0, host.string("x"));
    // Removes all four items, which leaves the cursor at 1 in an empty array; Resize then adds two
    // nil items around it.
    a.call("Remove(where as Integer,count as Integer)", 0, 4);
    a.call("Resize(newCount as Integer)", 2);
    EXPECT_EQ(record(a).cursor, 1);
}

TEST_F(Editing, GrowthThatCannotBeServedLeavesTheArrayAsItWas)
{
    // A new array has no storage, so this grow rate first matters when an item is added, under the
    // cap below.
    Object big = host.create("StringArray", "Constructor(growRate as Integer)", kHugeSlotCount);
    String x = host.string("x");
    {
        MemoryCap cap;
        // When the cap cannot be enforced the large requests might succeed, so the test is
        // skipped.
        if (cap.unheld())
            GTEST_SKIP() << cap.unheld();
        big.call("Append(item as String)", x);
        big.call("Insert(where as Integer,item as String)", 0, x);
        a.call("Resize(newCount as Integer)", kHugeSlotCount);
        a.call("Resize(newCount as Integer)", INT32_MAX);
    }
    EXPECT_EQ(count(big), 0);
    EXPECT_EQ(record(big).capacity, 0);
    // Neither the failed Append nor the failed Insert may keep a reference to x.
    EXPECT_EQ(host.references(x.get()), 1);
    expect({"a", "b", "c"}, "abc", "after failed growth");
    EXPECT_EQ(record(a).capacity, 40);
}

TEST_F(Editing, ResizeBeyondAddressableStorageIsRefused)
{
    // With 4-byte pointers, INT32_MAX slots of 4 bytes need about 8 GiB, more than the address
    // space, so no cap is needed to make the request fail.
    if (sizeof(void *) == 4) {
        a.call("Resize(newCount as Integer)", INT32_MAX);
    } else {
        MemoryCap cap;
        if (cap.unheld())
            GTEST_SKIP() << "a request this large could be served: " << cap.unheld();
        a.call("Resize(newCount as Integer)", INT32_MAX);
    }
    expect({"a", "b", "c"}, "abc", "Resize(INT32_MAX)");
}
