// The class records plug-ins register, and finding methods and properties in them.
#include "plugin_object.h"

namespace plughost {

// Stores the pointer, not a copy, so the record is read in the plug-in's own memory whenever a
// class is looked up or used.
void Registry::add(ClassDescription *description, bool shortMethods)
{
    classes_.push_back({description, shortMethods, loadingPlugin_});
}

const RegisteredClass *Registry::find_class(std::string_view name) const
{
    // Searches from the newest, so a later registration hides an earlier one of the same name
    // until it is unloaded. The pointer returned leads into classes_ and holds only until the next
    // registration or unload.
    for (auto it = classes_.rbegin(); it != classes_.rend(); ++it)
        if (it->description->className && name == it->description->className)
            return &*it;
    return nullptr;
}

void Host::register_class(ClassDescription *description)
{
    if (description == nullptr) {
        violation("PluginRegisterClass with a nil record");
        return;
    }
    // Every plug-in class gets the same offset, so a handler may find the record
    // through any of its plug-in's descriptions.
    description->instanceOffset = kInstanceOffset;
    // The table form is settled by the version in force now; a later set_version does not change
    // how this class is read.
    registry_.add(description, services_.version < kFirstLongMethodVersion);
}

static const char *kind_name(Kind k)
{
    switch (k) {
    case Kind::None: return "nothing";
    case Kind::Integer: return "Integer";
    case Kind::Boolean: return "Boolean";
    case Kind::String: return "String";
    case Kind::Object: return "an object";
    }
    return "?";
}

// The cast yields null both for a dead handle and for a body of another type, so body_of is asked
// again to tell which error to throw.
static PluginObject *plugin_object(HostObject object, std::string_view what)
{
    auto *p = object_cast<PluginObject>(object);
    if (p == nullptr && body_of(object) == nullptr)
        throw CallError("call of " + std::string(what) + " on an object that is not alive");
    if (p == nullptr)
        throw CallError(std::string(what) + " called on a host object");
    return p;
}

static void check_kind(std::string_view declaration, const char *role, Kind declared, Kind given)
{
    if (declared != given)
        throw CallError(std::string(declaration) + ": " + role + " is " + kind_name(declared) + ", the caller uses " +
                        kind_name(given));
}

// Checks everything before handing out the untyped routine, as a call with the wrong types could
// not be caught later. The declaration must match exactly, then the argument count, each
// parameter's kind and the result's. A declaration with two parameters and a caller passing one
// ends in "called with 1 arguments".
PluginRoutine Host::find_method(HostObject object, std::string_view declaration, Kind result,
                                const std::vector<Kind> &params, bool setter)
{
    PluginObject *p = plugin_object(object, declaration);
    auto entry = p->find(declaration);
    if (!entry)
        throw CallError(p->class_name() + " has no method " + std::string(declaration));
    Declaration d = Declaration::parse(declaration);
    if (d.paramTypes.size() != params.size())
        throw CallError(std::string(declaration) + ": called with " + std::to_string(params.size()) + " arguments");
    for (size_t i = 0; i < params.size(); ++i)
        check_kind(declaration, "a parameter", kind_of_type(d.paramTypes[i]), params[i]);
    // For a setter, `result` carries the kind of the value assigned, checked against the declared
    // result type; `params` holds only the declared parameters.
    check_kind(declaration, setter ? "the assigned value" : "the result", kind_of_type(d.resultType), result);
    PluginRoutine routine = setter ? entry->setter : entry->handler;
    if (routine == nullptr)
        throw CallError(std::string(declaration) + (setter ? " cannot be assigned to" : " has no handler"));
    return routine;
}

PluginRoutine Host::find_property(HostObject object, std::string_view property, Kind kind, bool setter)
{
    PluginObject *p = plugin_object(object, property);
    const PropertyDescription *d = p->find_property(property);
    if (d == nullptr)
        throw CallError(p->class_name() + " has no property " + std::string(property));
    check_kind(property, "the property", kind_of_type(d->typeName ? d->typeName : ""), kind);
    PluginRoutine routine = setter ? d->setter : d->getter;
    // A null routine is how a record marks a property that cannot be read or written, so it
    // becomes a CallError here instead of a call through null.
    if (routine == nullptr)
        throw CallError(std::string(property) + (setter ? " is read-only" : " has no getter"));
    return routine;
}

} // namespace plughost
