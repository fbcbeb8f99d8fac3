// Registering class descriptions with the host, and finding instance records.
#pragma once

#include <cstddef>
#include <span>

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

// One row of a method table: every method record carries the description flags,
// and only the one method that can be assigned to names a setter.
template <class Handler>
MethodDescription method_record(Handler *handler, const char *declaration)
{
    return {record_routine(handler), nullptr, declaration, kDescriptionFlags};
}

template <class Handler, class Setter>
MethodDescription assignable_method_record(Handler *handler, Setter *setter, const char *declaration)
{
    return {record_routine(handler), record_routine(setter), declaration, kDescriptionFlags};
}

// One row of a property table; a read-only property has no setter.
template <class Getter>
PropertyDescription property_record(const char *name, const char *type, Getter *getter)
{
    return {0, name, type, kDescriptionFlags, record_routine(getter), nullptr, {}};
}

template <class Getter, class Setter>
PropertyDescription property_record(const char *name, const char *type, Getter *getter, Setter *setter)
{
    return {0, name, type, kDescriptionFlags, record_routine(getter), record_routine(setter), {}};
}

// What tells one class record from another; every other word is fixed.
struct ClassParts {
    const char *className;
    size_t instanceSize;
    ClassEntry constructor;
    ClassEntry destructor;
    std::span<const PropertyDescription> properties = {}; // none: `properties` is nil
    std::span<const MethodDescription> methods;
    const char *interfaces;
};

// A class record as stored: instance offset and flags 0, reserved words zero. It
// is meant for a writable static (the host writes the instance offset into it, the
// entry point the flags and, for older hosts, the short method table), while the
// tables stay constant: the host only reads them.
constexpr ClassDescription class_record(const ClassParts &parts)
{
    return {
        .version = kClassDescriptionVersion,
        .className = parts.className,
        .reserved2 = 0,
        .instanceSize = static_cast<PluginWord>(parts.instanceSize),
        .instanceOffset = 0,
        .constructor = parts.constructor,
        .destructor = parts.destructor,
        .properties = parts.properties.empty() ? nullptr : const_cast<PropertyDescription *>(parts.properties.data()),
        .propertyCount = static_cast<PluginWord>(parts.properties.size()),
        .methods = const_cast<MethodDescription *>(parts.methods.data()),
        .methodCount = static_cast<PluginWord>(parts.methods.size()),
        .reserved11 = {},
        .interfaces = parts.interfaces,
        .reserved16 = {},
        .flags = 0,
        .reserved21 = {},
    };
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
