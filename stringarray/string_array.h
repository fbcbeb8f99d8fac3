// StringArray: a growable array of host strings, its record and its handlers.
//
// Ownership: each of the `count` items holds one host reference to its string,
// taken when the string enters a slot and given back when it leaves the array.
// String arguments are borrowed; String results carry one reference for the caller.
#pragma once

#include <stdint.h>

#include "class_registry.h"
#include "plugin_abi.h"

struct StringArrayData {
    HostString *items; // heap storage, at least `capacity` slots; nil only if never allocated
    int32_t count;     // items in slots 0 … count − 1
    int32_t capacity;  // slots that may be filled before the storage grows
    int32_t growRate;  // slots added by each growth, at least 1
    int32_t cursor;    // index of the item the next GetNext hands out
};

#if INTPTR_MAX == INT32_MAX
static_assert(sizeof(StringArrayData) == 20, "StringArrayData is five 32-bit fields");
#endif

constexpr int32_t kDefaultGrowRate = 40;

extern ClassDescription stringArrayClass;

inline StringArrayData *sa_data(HostObject object)
{
    return static_cast<StringArrayData *>(instance_data(object, &stringArrayClass));
}

// Class entries.
void sa_init(HostObject object);
void sa_destroy(HostObject object);

// Storage and editing.
void sa_construct(HostObject object);
void sa_construct_with_grow_rate(HostObject object, PluginInteger growRate);
// Makes room for one more item; false when the storage cannot grow.
bool sa_make_room(StringArrayData *array);
void sa_append(HostObject object, HostString item);
void sa_insert(HostObject object, PluginInteger where, HostString item);
void sa_remove(HostObject object, PluginInteger where);
void sa_remove_run(HostObject object, PluginInteger where, PluginInteger n);
void sa_resize(HostObject object, PluginInteger newCount);
void sa_swap(HostObject object, PluginInteger elementA, PluginInteger elementB);
HostString sa_item(HostObject object, PluginInteger n);
void sa_set_item(HostObject object, PluginInteger n, HostString value);
PluginInteger sa_count(HostObject object);

// Sorting by the host's string comparison.
void sa_sort(HostObject object, PluginBoolean ascending);
void sa_sort_range(StringArrayData *array, int32_t direction, int32_t lo, int32_t hi);

// The cursor, through which the array serves as a string iterator, and AddItems.
void sa_move_first(HostObject object);
PluginBoolean sa_has_next(HostObject object);
HostString sa_get_next(HostObject object);
HostString sa_peek_next(HostObject object);
void sa_add_items(HostObject object, HostObject iterator);
