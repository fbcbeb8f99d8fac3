// KpStringArray's class description and entry point.
#include "class_registry.h"
#include "host_services.h"
#include "string_array.h"

static const MethodDescription stringArrayMethods[] = {
    method_record(sa_construct, "Constructor()"),
    method_record(sa_construct_with_grow_rate, "Constructor(growRate as Integer)"),
    method_record(sa_append, "Append(item as String)"),
    method_record(sa_insert, "Insert(where as Integer,item as String)"),
    method_record(sa_remove, "Remove(where as Integer)"),
    method_record(sa_remove_run, "Remove(where as Integer,count as Integer)"),
    method_record(sa_resize, "Resize(newCount as Integer)"),
    method_record(sa_swap, "Swap(elementA as Integer,elementB as Integer)"),
    assignable_method_record(sa_item, sa_set_item, "Item(n as Integer) as String"),
    method_record(sa_sort, "Sort(ascending as Boolean)"),
    method_record(sa_has_next, "HasNext() as Boolean"),
    method_record(sa_get_next, "GetNext() as String"),
    method_record(sa_move_first, "MoveFirst()"),
    method_record(sa_add_items, "AddItems(iter as IStringIterator)"),
    method_record(sa_count, "Count() as Integer"),
    method_record(sa_peek_next, "PeekNext() as String"),
};

// Writable: the host stores the instance offset here, and the entry point sets the
// flags and, for older hosts, swaps in the short method table.
constinit ClassDescription stringArrayClass = class_record({
    .className = "StringArray",
    .instanceSize = sizeof(StringArrayData),
    .constructor = sa_init,
    .destructor = sa_destroy,
    .methods = stringArrayMethods,
    .interfaces = kInterfaceStringIterator,
});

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
