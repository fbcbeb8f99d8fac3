// What tests, fuzz targets and benchmarks share when they drive a plug-in through
// plughost: finding and loading this build's plug-ins (once, or as private copies
// with static data of their own), and finding a host service's routine once, so
// that a loop can call it directly as compiled host code would.
#pragma once

#include <string>

#include "host.h"

// The folder that holds this build's plug-ins: <folder of the running program>/../plugins.
std::string plugin_dir();
std::string plugin_path(const std::string &name); // plughost::plugin_file_name(name) in plugin_dir()

// Loads this build's plug-in by name ("KpZStream", "KpStringArray") once per
// program; throws what plughost throws when it cannot be loaded.
void load_plugin_once(const std::string &name);

// Loads a copy of the library at `path`, made in a new folder of its own, so that
// the library starts with fresh static data. A load that fails removes the copy
// and throws; unload_private_copy unloads it and removes the copy.
plughost::Plugin &load_private_copy(const std::string &path);
void unload_private_copy(plughost::Plugin &plugin);

// A private copy of this build's plug-in, for entry-point tests.
inline plughost::Plugin &load_fresh_plugin(const std::string &name) { return load_private_copy(plugin_path(name)); }

// A host service as a plug-in gets it from the resolver.
template <class Service>
Service service(const char *name)
{
    return reinterpret_cast<Service>(plughost::resolver()(name));
}
