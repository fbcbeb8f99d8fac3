// The registry: loaded plug-in libraries and the class records they registered.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plugin_abi.h"

namespace plughost {

struct RegisteredClass {
    ClassDescription *description;
    bool shortMethods; // the host read a 12-byte method table
    std::string plugin;
};

class Plugin; // a loaded library

class Registry {
public:
    Registry();
    ~Registry();

    // Opens the library and runs its entry point with `resolver`.
    Plugin &load(const std::string &path, HostResolver resolver);
    void unload(Plugin &plugin);

    // Keeps a record the plug-in being loaded hands in; the host version then in
    // force decides which method table form it is read in.
    void add(ClassDescription *description, bool shortMethods);

    const std::vector<RegisteredClass> &classes() const { return classes_; }
    const RegisteredClass *find_class(std::string_view name) const;

private:
    std::vector<RegisteredClass> classes_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
    std::vector<const void *> retiredMethodTables_;
    std::string loadingPlugin_;
};

} // namespace plughost
