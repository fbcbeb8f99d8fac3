// Sorting the items in place by the host's string comparison.
//
// A quicksort about the item in the middle slot, with Hoare's two scans. Three
// guards keep it sound whatever the comparison answers, and leave the comparisons
// made and the order reached unchanged for a consistent order:
//  - the scans stop at the ends of the range, so a comparison that contradicts
//    itself can misplace items but never reach past them;
//  - it recurses into the smaller part and loops over the larger, so the stack
//    stays logarithmic (the parts are disjoint: the order of work changes nothing);
//  - a range still unsorted after 2·log2(count) lopsided partitions (a part under
//    an eighth of its range), or one that a contradictory comparison failed to
//    split, is finished by heapsort, so no input makes the sort quadratic. Random
//    input makes lopsided partitions too, about log2(count) along its worst path
//    and sometimes more: the factor 2 keeps it clear of the heapsort.
#include <algorithm>
#include <bit>
#include <utility>

#include "host_services.h"
#include "string_array.h"

namespace {

constexpr int32_t kAscending = -1;
constexpr int32_t kDescending = +1;

struct Order {
    HostString *items;
    int32_t direction;

    // True when a belongs before b: the comparison answers exactly the direction.
    bool before(HostString a, HostString b) const { return StringStrCompare(a, b, kCompareBytewise) == direction; }
};

// Where the scans of one partition stopped: [lo, j] and [i, hi] are left to sort.
struct Split {
    int32_t i;
    int32_t j;
};

Split partition(const Order &order, int32_t lo, int32_t hi)
{
    HostString *items = order.items;
    HostString pivot = items[lo + (hi - lo) / 2]; // the handle, wherever exchanges move it
    int32_t i = lo;
    int32_t j = hi;
    while (i <= j) {
        while (i <= hi && order.before(items[i], pivot))
            ++i;
        while (j >= lo && order.before(pivot, items[j]))
            --j;
        if (j < i)
            break;
        if (i != j)
            std::swap(items[i], items[j]);
        ++i;
        --j;
    }
    return {i, j};
}

// Floyd's bottom-up sift: the hole left by the root walks down to a leaf along the
// larger children, one comparison a level, and the displaced item then climbs back
// to its place, which lies near the bottom for most items. About half the
// comparisons of the classic sift, with the same heap at the end.
void sift_down(const Order &order, HostString *heap, int64_t root, int64_t size)
{
    HostString item = heap[root];
    int64_t hole = root;
    for (int64_t child; (child = 2 * hole + 1) < size; hole = child) {
        if (child + 1 < size && order.before(heap[child], heap[child + 1]))
            ++child;
        heap[hole] = heap[child];
    }
    for (int64_t parent; hole > root && order.before(heap[parent = (hole - 1) / 2], item); hole = parent)
        heap[hole] = heap[parent];
    heap[hole] = item;
}

void heap_sort(const Order &order, int32_t lo, int32_t hi)
{
    HostString *heap = order.items + lo;
    int64_t size = static_cast<int64_t>(hi) - lo + 1;
    for (int64_t root = size / 2; root-- > 0;)
        sift_down(order, heap, root, size);
    for (int64_t end = size - 1; end > 0; --end) {
        std::swap(heap[0], heap[end]);
        sift_down(order, heap, 0, end);
    }
}

// A part under an eighth of its range: the pivot was near an end of it.
bool lopsided(int32_t lo, int32_t hi, Split split)
{
    int64_t smaller = std::min<int64_t>(static_cast<int64_t>(split.j) - lo, static_cast<int64_t>(hi) - split.i) + 1;
    return smaller < (static_cast<int64_t>(hi) - lo + 1) / 8;
}

void sort_range(const Order &order, int32_t lo, int32_t hi, int lopsidedLeft)
{
    while (lo < hi) {
        if (lopsidedLeft == 0) {
            heap_sort(order, lo, hi);
            return;
        }
        Split split = partition(order, lo, hi);
        if (lopsided(lo, hi, split))
            --lopsidedLeft;
        if (split.j >= hi || split.i <= lo) { // no split: only a contradictory comparison
            heap_sort(order, lo, hi);
            return;
        }
        if (split.j - lo < hi - split.i) {
            sort_range(order, lo, split.j, lopsidedLeft);
            lo = split.i;
        } else {
            sort_range(order, split.i, hi, lopsidedLeft);
            hi = split.j;
        }
    }
}

} // namespace

void sa_sort_range(StringArrayData *array, int32_t direction, int32_t lo, int32_t hi)
{
    if (lo >= hi)
        return;
    auto length = static_cast<uint32_t>(hi - lo) + 1;
    sort_range({array->items, direction}, lo, hi, 2 * std::bit_width(length));
}

void sa_sort(HostObject object, PluginBoolean ascending)
{
    StringArrayData *a = sa_data(object);
    if (a->count <= 1)
        return;
    sa_sort_range(a, ascending ? kAscending : kDescending, 0, a->count - 1);
}
