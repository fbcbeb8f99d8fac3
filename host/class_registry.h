// Registering class descriptions with the host, and finding instance records.
#pragma once

#include "plugin_abi.h"

// Marks each record with the description flags before the first registration.
void flag_classes(ClassDescription *const *descriptions, int count);

// Hands one record to the host. Hosts below 5.9 read method tables in the short
// 12-byte form: the table is copied into a heap block that stays the record's for
// as long as the plug-in is loaded. A copy that cannot be made leaves the class
// unregistered.
void register_class(ClassDescription *description);

// A handler's address as the description records hold it.
template <class Handler>
PluginRoutine record_routine(Handler *handler)
{
    return reinterpret_cast<PluginRoutine>(handler);
}

// The object's instance record, at the offset the host stored in the description.
inline void *instance_data(HostObject object, const ClassDescription *description)
{
    return reinterpret_cast<char *>(object) + description->instanceOffset;
}

// The only symbol a plug-in exports.
#if defined(_WIN32)
#define PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif
