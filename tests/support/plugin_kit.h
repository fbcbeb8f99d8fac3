// What tests, fuzz targets and benchmarks share when they drive a plug-in through
// plughost: loading this build's plug-ins, and finding a host service or a plug-in
// method's routine once, so that a loop can call it directly as compiled host code
// would.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host.h"

// Loads this build's plug-in by name ("KpZStream", "KpStringArray") once per
// program; throws what plughost throws when it cannot be loaded.
void load_plugin_once(const std::string &name);

// A fresh copy of the plug-in, with static data of its own, for entry-point tests.
plughost::Plugin &load_fresh_plugin(const std::string &name);

// A host service as a plug-in gets it from the resolver.
template <class Service>
Service service(const char *name)
{
    return reinterpret_cast<Service>(plughost::resolver()(name));
}

// The routine behind one of an object's methods, checked against the declaration.
template <class Routine>
Routine method_routine(const plughost::Object &object, std::string_view declaration, plughost::Kind result,
                       const std::vector<plughost::Kind> &params)
{
    return reinterpret_cast<Routine>(plughost::host().find_method(object.get(), declaration, result, params));
}
