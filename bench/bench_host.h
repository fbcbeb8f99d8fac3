// What the benchmark programs share: loading a plug-in into plughost, and finding a
// method's routine or a host service once so that the timed loops call it directly,
// as compiled host code would.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host.h"

namespace bench {

// Loads this build's plug-in ("KpZStream", "KpStringArray"); false (with a message)
// when it is missing.
bool load_plugin(const std::string &name);

template <class Routine>
Routine method_routine(const plughost::Object &object, std::string_view declaration, plughost::Kind result,
                       const std::vector<plughost::Kind> &params)
{
    return reinterpret_cast<Routine>(plughost::host().find_method(object.get(), declaration, result, params));
}

template <class Service>
Service host_service(const char *name)
{
    return reinterpret_cast<Service>(plughost::resolver()(name));
}

} // namespace bench
