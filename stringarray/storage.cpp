// StringArray storage and editing.
//
// Requests that reach outside the items are refused: they change nothing and lock
// nothing. So are sizes that cannot be represented, and growth the heap cannot
// serve, which leaves the array as it was.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "host_services.h"
#include "string_array.h"

// The storage resized to `slots` handles, or nil (the old block untouched) when
// that many cannot be addressed or allocated.
static HostString *reallocate(HostString *items, int64_t slots)
{
    // Matters where size_t has 32 bits: 2^30 handles of 4 bytes would multiply to 2^32 and wrap to
    // 0. Callers ask for at least one slot, so realloc is never given a size of zero.
    if (slots > static_cast<int64_t>(SIZE_MAX / sizeof(HostString)))
        return nullptr;
    return static_cast<HostString *>(realloc(items, static_cast<size_t>(slots) * sizeof(HostString)));
}

// Ensures a slot at index count, growing by growRate slots when full: capacity 20 with a rate of 8
// becomes 28. The rate is at least 1, so one growth is enough. New slots stay uninitialised, since
// only those below count are read. May move the items, so pointers into them taken earlier are
// stale.
bool sa_make_room(StringArrayData *a)
{
    if (a->count < a->capacity)
        return true;
    // Summed in 64 bits so that a large rate shows up as past INT32_MAX rather than overflowing.
    int64_t capacity = static_cast<int64_t>(a->capacity) + a->growRate;
    if (capacity > INT32_MAX)
        return false;
    HostString *items = reallocate(a->items, capacity);
    if (items == nullptr)
        return false;
    a->items = items;
    a->capacity = static_cast<int32_t>(capacity);
    return true;
}

static bool holds_index(const StringArrayData *a, int32_t n) { return n >= 0 && n < a->count; }

static void unlock_items(StringArrayData *a, int32_t from, int32_t to)
{
    for (int32_t i = from; i < to; ++i)
        REALUnlockString(a->items[i]);
}

void sa_init(HostObject object)
{
    StringArrayData *a = sa_data(object);
    a->count = 0;
    a->capacity = 0;
    a->items = static_cast<HostString *>(malloc(sizeof(HostString)));
    // A failed allocation still leaves a usable array: count and capacity are 0, so the first
    // append calls realloc on nil, which allocates afresh.
    if (a->items != nullptr)
        a->items[0] = nullptr;
    a->growRate = kDefaultGrowRate;
    a->cursor = 0;
}

void sa_destroy(HostObject object)
{
    StringArrayData *a = sa_data(object);
    // The references go first, since the handles are read from the block about to be freed.
    unlock_items(a, 0, a->count);
    free(a->items);
}

// Nothing to set: sa_init, the class record's constructor, already fills in the defaults.
void sa_construct(HostObject) {}

void sa_construct_with_grow_rate(HostObject object, PluginInteger growRate)
{
    // Zero or a negative rate would keep sa_make_room from gaining a slot, so both fall back to
    // the default.
    sa_data(object)->growRate = growRate >= 1 ? growRate : kDefaultGrowRate;
}

PluginInteger sa_count(HostObject object) { return sa_data(object)->count; }

void sa_append(HostObject object, HostString item)
{
    StringArrayData *a = sa_data(object);
    if (!sa_make_room(a))
        return;
    a->items[a->count] = item;
    // The array takes a reference of its own; the caller keeps and must still release its own, as
    // sa_add_items does.
    REALLockString(item);
    a->count += 1;
}

void sa_insert(HostObject object, PluginInteger where, HostString item)
{
    StringArrayData *a = sa_data(object);
    if (where < 0)
        return;
    // Any position past the end means append: inserting at 9 into three items puts the new one at
    // 3, leaving no gap.
    if (where >= a->count) {
        sa_append(object, item);
        return;
    }
    if (!sa_make_room(a))
        return;
    // With five items and where 2, the handles at 2..4 move to 3..5. The ranges overlap, hence
    // memmove, and the moved handles keep their references.
    memmove(a->items + where + 1, a->items + where, static_cast<size_t>(a->count - where) * sizeof(HostString));
    a->items[where] = item;
    REALLockString(item);
    a->count += 1;
}

void sa_remove(HostObject object, PluginInteger where) { sa_remove_run(object, where, 1); }

void sa_remove_run(HostObject object, PluginInteger where, PluginInteger n)
{
    StringArrayData *a = sa_data(object);
    if (!holds_index(a, where) || n < 0)
        return;
    // Removing 10 from index 3 of five items is cut to 2. After this where + n is at most count,
    // so the 32-bit sums below cannot overflow.
    if (static_cast<int64_t>(where) + n > a->count) // also when the sum passes INT32_MAX
        n = a->count - where;
    unlock_items(a, where, where + n);
    memmove(a->items + where, a->items + where + n, static_cast<size_t>(a->count - where - n) * sizeof(HostString));
    a->count -= n;
}

// The storage keeps one slot beyond the items, as a new array has.
void sa_resize(HostObject object, PluginInteger newCount)
{
    StringArrayData *a = sa_data(object);
    if (newCount < 0)
        return;
    if (newCount > a->count) {
        // Growth comes before any field changes, so a refusal leaves the array intact. The added
        // items are nil strings.
        HostString *items = reallocate(a->items, static_cast<int64_t>(newCount) + 1);
        if (items == nullptr)
            return;
        a->items = items;
        for (int32_t i = a->count; i < newCount; ++i)
            a->items[i] = nullptr;
    } else if (newCount < a->count) {
        // Unlocked while their slots still exist, as the shrinking realloc may cut them off.
        unlock_items(a, newCount, a->count);
        // Giving storage back may fail; the larger block still serves.
        if (HostString *items = reallocate(a->items, static_cast<int64_t>(newCount) + 1))
            a->items = items;
    }
    a->count = newCount;
    a->capacity = newCount;
}

void sa_swap(HostObject object, PluginInteger elementA, PluginInteger elementB)
{
    StringArrayData *a = sa_data(object);
    if (!holds_index(a, elementA) || !holds_index(a, elementB))
        return;
    // Handles only trade places, so no reference count changes; equal indexes leave the array as
    // it was.
    HostString held = a->items[elementA];
    a->items[elementA] = a->items[elementB];
    a->items[elementB] = held;
}

HostString sa_item(HostObject object, PluginInteger n)
{
    StringArrayData *a = sa_data(object);
    if (!holds_index(a, n))
        return nullptr;
    // Locked for the caller, who owns that reference and must unlock it; the array's own stays in
    // place.
    REALLockString(a->items[n]);
    return a->items[n];
}

void sa_set_item(HostObject object, PluginInteger n, HostString value)
{
    StringArrayData *a = sa_data(object);
    if (!holds_index(a, n))
        return;
    // Locking the new value before unlocking the old matters when both are the same string: with
    // the array holding its last reference, the reverse order would release it before it is stored
    // again.
    REALLockString(value);
    REALUnlockString(a->items[n]);
    a->items[n] = value;
}
