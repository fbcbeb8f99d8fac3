// Objects of the plug-ins' own classes: the zero-filled instance record lies at
// Host::kInstanceOffset from the handle, with a guard after it and this body beyond.
#pragma once

#include "host.h"

namespace plughost {

class PluginObject : public ObjectBase {
public:
    explicit PluginObject(const RegisteredClass &cls);

    PluginRoutine interface_routine(std::string_view interfaceName, std::string_view routineName) override;
    PluginRoutine method(std::string_view declaration) override;

    // The method record registered under exactly `declaration`, or null.
    struct Entry {
        PluginRoutine handler;
        PluginRoutine setter;
    };
    std::optional<Entry> find(std::string_view declaration) const;
    const PropertyDescription *find_property(std::string_view name) const;
    const ClassDescription &description() const { return *description_; }
    void *instance() { return reinterpret_cast<char *>(handle()) + Host::kInstanceOffset; }

private:
    void finalize() override;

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
