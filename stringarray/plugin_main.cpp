// KpStringArray's class description and entry point.
#include "class_registry.h"
#include "host_services.h"
#include "string_array.h"

static MethodDescription stringArrayMethods[] = {
    {record_routine(sa_construct), nullptr, "Constructor()", kDescriptionFlags},
    {record_routine(sa_construct_with_grow_rate), nullptr, "Constructor(growRate as Integer)", kDescriptionFlags},
    {record_routine(sa_append), nullptr, "Append(item as String)", kDescriptionFlags},
    {record_routine(sa_insert), nullptr, "Insert(where as Integer,item as String)", kDescriptionFlags},
    {record_routine(sa_remove), nullptr, "Remove(where as Integer)", kDescriptionFlags},
    {record_routine(sa_remove_run), nullptr, "Remove(where as Integer,count as Integer)", kDescriptionFlags},
    {record_routine(sa_resize), nullptr, "Resize(newCount as Integer)", kDescriptionFlags},
    {record_routine(sa_swap), nullptr, "Swap(elementA as Integer,elementB as Integer)", kDescriptionFlags},
    {record_routine(sa_item), record_routine(sa_set_item), "Item(n as Integer) as String", kDescriptionFlags},
    {record_routine(sa_sort), nullptr, "Sort(ascending as Boolean)", kDescriptionFlags},
    {record_routine(sa_has_next), nullptr, "HasNext() as Boolean", kDescriptionFlags},
    {record_routine(sa_get_next), nullptr, "GetNext() as String", kDescriptionFlags},
    {record_routine(sa_move_first), nullptr, "MoveFirst()", kDescriptionFlags},
    {record_routine(sa_add_items), nullptr, "AddItems(iter as IStringIterator)", kDescriptionFlags},
    {record_routine(sa_count), nullptr, "Count() as Integer", kDescriptionFlags},
    {record_routine(sa_peek_next), nullptr, "PeekNext() as String", kDescriptionFlags},
};

// Writable: the host stores the instance offset here, and the entry point sets the
// flags and, for older hosts, swaps in the short method table.
ClassDescription stringArrayClass = {
    .version = kClassDescriptionVersion,
    .className = "StringArray",
    .reserved2 = 0,
    .instanceSize = sizeof(StringArrayData),
    .instanceOffset = 0,
    .constructor = sa_init,
    .destructor = sa_destroy,
    .properties = nullptr,
    .propertyCount = 0,
    .methods = stringArrayMethods,
    .methodCount = sizeof stringArrayMethods / sizeof stringArrayMethods[0],
    .reserved11 = {},
    .interfaces = "IStringIterator",
    .reserved16 = {},
    .flags = 0,
    .reserved21 = {},
};

// The string services are looked up before the version test, so they are in place
// even in a host too old to register the class.
PLUGIN_EXPORT void REALPluginMain(HostResolver resolver)
{
    host_start(resolver);
    host_resolve(host_services.lockString, service_name::REALLockString);
    host_resolve(host_services.unlockString, service_name::REALUnlockString);
    host_resolve(host_services.stringStrCompare, service_name::StringStrCompare);
    if (host_version_below(kFirstRegisteringVersion))
        return;
    ClassDescription *const classes[] = {&stringArrayClass};
    flag_classes(classes, 1);
    register_class(&stringArrayClass);
}
