// Objects of the plug-ins' own classes: a header, then the zero-filled instance
// record at Host::kInstanceOffset.
#pragma once

#include "host.h"

namespace plughost {

class PluginObject : public ObjectBase {
public:
    static PluginObject *create(const RegisteredClass &cls);

    PluginRoutine interface_routine(std::string_view interfaceName, std::string_view routineName) override;
    PluginRoutine method(std::string_view declaration) override;

    // The method record registered under exactly `declaration`, or null.
    struct Entry { PluginRoutine handler; PluginRoutine setter; };
    std::optional<Entry> find(std::string_view declaration) const;
    const PropertyDescription *find_property(std::string_view name) const;
    const ClassDescription &description() const { return *description_; }
    void *instance() { return reinterpret_cast<char *>(this) + Host::kInstanceOffset; }

private:
    PluginObject(const RegisteredClass &cls);
    void finalize() override;
    void dispose() override;

    ClassDescription *description_;
    bool shortMethods_;
};

// The method records of a class, in either form the host read them.
struct MethodView {
    PluginRoutine handler;
    PluginRoutine setter;
    const char *declaration;
};
MethodView method_at(const ClassDescription &d, bool shortMethods, PluginWord index);

} // namespace plughost
