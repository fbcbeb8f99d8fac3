// StringArray sort: the comparisons and exchanges of the middle-pivot quicksort,
// its results on large inputs, and its behaviour under a comparison that
// contradicts itself.
#include "string_array_fixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <unordered_map>

using namespace plughost;

namespace {

constexpr const char *kSort = "Sort(ascending as Boolean)";

// The quicksort as first written down, over indices into `texts`: the reference the
// plug-in must match, comparison for comparison, for any consistent order.
struct ReferenceSort {
    // Refers to the caller's vector, which must outlive this object.
    const std::vector<std::string> &texts;
    // The comparison result that means "belongs before": -1 for ascending, 1 for descending.
    int direction;
    // order[k] is the input position of the item now at k. Sorting positions instead of texts
    // shows where each of several equal items ended up.
    std::vector<size_t> order;
    uint64_t comparisons = 0;

    // Counts the call and reduces the result to -1, 0 or 1; string::compare may return any
    // magnitude, which would never match `direction`.
    int compare(size_t a, size_t b)
    {
        ++comparisons;
        int c = texts[a].compare(texts[b]);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }

    // Sorts positions lo to hi, both included. Indexes are signed because j can end one below lo:
    // for a, b in ascending order it ends at -1.
    void range(int64_t lo, int64_t hi)
    {
        for (;;) {
            // The pivot is kept as a value, so the exchanges below may move its item without
            // changing what the scans compare against.
            size_t pivot = order[static_cast<size_t>((lo + hi) / 2)];
            int64_t i = lo, j = hi;
            while (i <= j) {
                // Both scans stop at items equal to the pivot. With a consistent order this also
                // keeps the first pass inside the range, as the pivot itself stops them, and later
                // passes are stopped by items already exchanged.
                while (compare(order[static_cast<size_t>(i)], pivot) == direction)
                    ++i;
                // The arguments are reversed, so the same `direction` now means that the item
                // belongs after the pivot.
                while (compare(pivot, order[static_cast<size_t>(j)]) == direction)
                    --j;
                if (j < i)
                    break;
                // When the scans meet on one item there is nothing to exchange, but both indexes
                // still step past it, leaving it out of both sides.
                if (i != j)
                    std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(j)]);
                ++i;
                --j;
            }
            // The left side is sorted by recursion, the right side by going round the loop with a
            // new lo.
            if (lo < j)
                range(lo, j);
            if (i >= hi)
                return;
            lo = i;
        }
    }

    ReferenceSort(const std::vector<std::string> &texts, bool ascending)
        : texts(texts), direction(ascending ? -1 : 1), order(texts.size())
    {
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Zero or one item needs no comparison, and an empty vector has no pivot to read.
        if (texts.size() > 1)
            range(0, static_cast<int64_t>(texts.size()) - 1);
    }
};

// The texts are reproducible for a given seed and standard library. Lengths start at 0, so empty
// texts occur, and a small alphabet forces repeats: 2 letters and at most 3 characters allow only
// 1 + 2 + 4 + 8 = 15 different texts.
std::vector<std::string> random_texts(size_t n, unsigned seed, int alphabet, int maxLength)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> length(0, maxLength), letter(0, alphabet - 1);
    std::vector<std::string> texts(n);
    for (std::string &t : texts)
        for (int k = length(random); k > 0; --k)
            t.push_back(static_cast<char>('a' + letter(random)));
    return texts;
}

// Pads with zeros so that text order equals number order: 42 becomes 00000042. The value must have
// at most eight digits, as the padding length is an unsigned difference.
std::string numbered(size_t value)
{
    std::string digits = std::to_string(value);
    return std::string(8 - digits.size(), '0') + digits;
}

// 0, 1, …, n/2 − 1, n/2 − 1, …, 1, 0: a middle pivot splits it n − 1 to 1 at
// every level.
std::vector<std::string> organ_pipe(size_t n)
{
    std::vector<std::string> texts;
    for (size_t i = 0; i < n / 2; ++i)
        texts.push_back(numbered(i));
    // The test comes before the decrement, so the unsigned i runs from n/2 - 1 down to 0. For n =
    // 6 the texts stand for 0, 1, 2, 2, 1, 0.
    for (size_t i = n / 2; i-- > 0;)
        texts.push_back(numbered(i));
    return texts;
}

class Sorting : public StringArrayTest {
protected:
    // An array of the texts, and the handles it holds, in the order given.
    Object array_of(const std::vector<std::string> &texts, std::vector<String> &handles)
    {
        Object a = array();
        handles.clear();
        for (const std::string &t : texts) {
            // Every text gets its own host string, even when texts are equal, so positions() can
            // tell equal items apart.
            handles.push_back(host.string(t));
            a.call("Append(item as String)", handles.back());
        }
        return a;
    }

    // array_of the texts after Sort, the host counting that sort's comparisons alone.
    Object sorted_array(const std::vector<std::string> &texts, bool ascending, std::vector<String> &handles)
    {
        Object a = array_of(texts, handles);
        // Cleared after the array is built and just before the sort.
        host.clear_comparisons();
        a.call(kSort, ascending);
        return a;
    }

    // The position in `handles` of each item, in array order.
    static std::vector<size_t> positions(const Object &a, const std::vector<String> &handles)
    {
        std::unordered_map<HostString, size_t> where;
        for (size_t i = 0; i < handles.size(); ++i)
            where[handles[i].get()] = i;
        std::vector<size_t> out;
        // at() throws for a handle that is not among those appended, so a foreign item cannot pass
        // unnoticed.
        for (const String &s : items(a))
            out.push_back(where.at(s.get()));
        return out;
    }

    static bool ordered(const Object &a, bool ascending)
    {
        std::vector<std::string> got;
        for (const String &s : items(a))
            got.push_back(s.str());
        // A descending array is checked by reading it backwards as an ascending one; equal
        // neighbours pass in both cases.
        return ascending ? std::is_sorted(got.begin(), got.end()) : std::is_sorted(got.rbegin(), got.rend());
    }
};

} // namespace

TEST_F(Sorting, SmallCasesMakeExactlyTheComparisonsAndExchangesOfTheAlgorithm)
{
    // For m, k, p the pivot is k. The first pass makes 3 comparisons and exchanges m with k; the
    // second, over m and p, makes 3 more and exchanges nothing. For three equal items the outer
    // two are exchanged and the middle one is then compared twice: 4 in all, leaving positions 2,
    // 1, 0.
    struct Case {
        std::vector<std::string> input;
        bool ascending;
        std::vector<size_t> result; // input positions, in the order the sort leaves them
        uint64_t comparisons;
    } cases[] = {
        {{}, true, {}, 0},
        {{"a"}, true, {0}, 0},
        {{"b", "a"}, true, {1, 0}, 2}, // pivot b: one exchange
        {{"a", "b"}, true, {0, 1}, 3}, // already in order: no exchange
        {{"a", "b"}, false, {1, 0}, 2},
        {{"m", "k", "p"}, true, {1, 0, 2}, 6}, // one exchange in the first pass, none after
        {{"x", "x"}, true, {1, 0}, 2},         // equal items are exchanged in pairs
        {{"x", "x", "x"}, true, {2, 1, 0}, 4},
    };
    for (const Case &c : cases) {
        std::vector<String> handles;
        Object a = sorted_array(c.input, c.ascending, handles);
        EXPECT_EQ(host.comparisons(), c.comparisons) << c.input.size() << " items";
        EXPECT_EQ(positions(a, handles), c.result) << c.input.size() << " items";
    }
}

TEST_F(Sorting, ConsistentOrdersGetTheComparisonsAndOrderOfTheAlgorithm)
{
    std::vector<std::string> sorted = random_texts(3000, 7, 26, 12);
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> reversed(sorted.rbegin(), sorted.rend());
    struct Case {
        const char *name;
        std::vector<std::string> texts;
    } cases[] = {
        {"random", random_texts(5000, 1, 26, 12)},
        {"random with many equal", random_texts(5000, 2, 2, 3)},
        {"sorted", sorted},
        {"reversed", reversed},
        {"all equal", std::vector<std::string>(2000, "same")},
    };
    for (const Case &c : cases)
        for (bool ascending : {true, false}) {
            std::vector<String> handles;
            Object a = sorted_array(c.texts, ascending, handles);
            // The reference sorts the plain texts without the host. Equal counts and equal
            // positions together show that the plug-in took the same steps, down to the placing of
            // equal items.
            ReferenceSort reference(c.texts, ascending);
            EXPECT_EQ(host.comparisons(), reference.comparisons) << c.name << ", ascending " << ascending;
            EXPECT_EQ(positions(a, handles), reference.order) << c.name << ", ascending " << ascending;
        }
}

// Random input partitions lopsidedly now and then; the guard against quadratic work
// must not mistake that for a pattern. This seed makes more lopsided partitions
// along one path than log2 of its count.
TEST_F(Sorting, LargeRandomInputGetsTheComparisonsOfTheAlgorithm)
{
    std::vector<std::string> texts = random_texts(100000, 11, 26, 12);
    std::vector<String> handles;
    Object a = sorted_array(texts, true, handles);
    ReferenceSort reference(texts, true);
    EXPECT_EQ(host.comparisons(), reference.comparisons);
    EXPECT_EQ(positions(a, handles), reference.order);
}

TEST_F(Sorting, LargeInputsEndSortedWithoutQuadraticWork)
{
    const size_t n = size_t(1) << 14;
    std::vector<std::string> sorted = random_texts(n, 3, 26, 10);
    std::sort(sorted.begin(), sorted.end());
    struct Case {
        const char *name;
        std::vector<std::string> texts;
    } cases[] = {
        {"random", random_texts(n, 4, 26, 10)},
        {"sorted", sorted},
        {"reversed", std::vector<std::string>(sorted.rbegin(), sorted.rend())},
        {"all equal", std::vector<std::string>(n, "same")},
        {"organ pipe", organ_pipe(n)},
    };
    // For n = 16384 this is 40 * 16384 * 14, about 9.2 million comparisons. Splitting off one item
    // at each level, as the organ pipe does to a plain middle-pivot sort, would take around n * n
    // / 2, or 134 million.
    const double bound = 40.0 * static_cast<double>(n) * std::log2(static_cast<double>(n));
    for (const Case &c : cases)
        for (bool ascending : {true, false}) {
            std::vector<String> handles;
            Object a = sorted_array(c.texts, ascending, handles);
            EXPECT_LT(static_cast<double>(host.comparisons()), bound) << c.name;
            EXPECT_TRUE(ordered(a, ascending)) << c.name << ", ascending " << ascending;
            // Once sorted, the positions must read 0, 1, 2 and so on, which fails if the sort lost
            // a handle or stored one twice.
            std::vector<size_t> where = positions(a, handles);
            std::sort(where.begin(), where.end());
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ(where[i], i) << c.name << ": every handle once";
        }
}

TEST_F(Sorting, DescendingAfterAscendingReverses)
{
    std::vector<String> handles;
    Object a = array_of({"d", "a", "c", "b", "e"}, handles);
    a.call(kSort, true);
    EXPECT_EQ(texts(a), (Texts{"a", "b", "c", "d", "e"}));
    // Starts from the array the first sort left, so this also covers input that is in exactly the
    // opposite order.
    a.call(kSort, false);
    EXPECT_EQ(texts(a), (Texts{"e", "d", "c", "b", "a"}));
}

TEST_F(Sorting, NilItemsSortAsTheEmptyText)
{
    Object a = array({"b", "a"});
    // Nil is put between b and a, so the sort has to move it to the front.
    a.call("Insert(where as Integer,item as String)", 1, kNilString);
    a.call(kSort, true);
    EXPECT_EQ(texts(a), (Texts{std::nullopt, "a", "b"}));
}

TEST_F(Sorting, SortingMovesHandlesOnlyAndKeepsTheCursor)
{
    std::vector<String> handles;
    Object a = array_of({"c", "b", "a"}, handles);
    EXPECT_EQ(a.call<String>("GetNext() as String").str(), "c");
    a.call(kSort, true);
    // One reference is the test's and one the array's, as before the sort: moving a handle neither
    // locks nor releases it.
    for (const String &h : handles)
        EXPECT_EQ(host.references(h.get()), 2) << h.str();
    // The cursor is an index and does not follow its item. After the sort index 1 holds b,
    // although a has not been returned yet.
    EXPECT_EQ(record(a).cursor, 1);
    EXPECT_EQ(a.call<String>("PeekNext() as String").str(), "b");
}

// ---- A comparison that contradicts itself ----

TEST_F(Sorting, ContradictoryComparisonsStayInsideTheItems)
{
    std::mt19937 random(5);
    // With answers like these the pivot no longer stops a scan: if every item is "before" the
    // pivot, an ascending left scan goes on past the end unless the sort checks its bounds.
    struct Case {
        const char *name;
        std::function<int32_t(HostString, HostString)> compare;
    } cases[] = {
        {"always before", [](HostString, HostString) { return -1; }},
        {"always after", [](HostString, HostString) { return 1; }},
        {"never equal to itself", [](HostString a, HostString b) { return a == b ? -1 : 1; }},
        {"random", [&](HostString, HostString) { return static_cast<int32_t>(random() % 3) - 1; }},
    };
    for (const Case &c : cases)
        for (size_t n : {2, 3, 17, 1000})
            for (bool ascending : {true, false}) {
                std::vector<std::string> texts = random_texts(n, static_cast<unsigned>(n), 26, 6);
                std::vector<String> handles;
                Object a = array_of(texts, handles);
                // The variable keeps the string alive after Remove, so a scan that reads too far
                // meets a handle that is not in `items`.
                String stranger = host.string("stranger"); // left in the first slot past the items
                a.call("Append(item as String)", stranger);
                a.call("Remove(where as Integer)", static_cast<int32_t>(n));
                std::set<HostString> items;
                for (const String &h : handles)
                    items.insert(h.get());
                bool comparedAStranger = false; // a scan ran off the range
                host.faults.compareOverride = [&](HostString x, HostString y) {
                    // Accumulates over the whole sort, so one comparison with a foreign handle is
                    // enough to fail the case.
                    comparedAStranger |= !items.count(x) || !items.count(y);
                    return c.compare(x, y);
                };
                a.call(kSort, ascending);
                // The override refers to locals of this loop body, so it is taken out before they
                // end.
                host.faults.compareOverride = nullptr;
                EXPECT_FALSE(comparedAStranger) << c.name << ", " << n << " items";
                // The resulting order means nothing under such a comparison, so only the set of
                // handles is checked: all n, each once.
                std::vector<size_t> where = positions(a, handles);
                std::sort(where.begin(), where.end());
                for (size_t i = 0; i < n; ++i)
                    ASSERT_EQ(where[i], i) << c.name << ", " << n << " items: every handle once";
            }
}
