// The settings the host services follow: the version they report, the services the
// host lacks for now, and what they log. The services themselves are plain C
// routines (services.cpp) handed out by the resolver.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "plugin_abi.h"

namespace plughost {

struct ServiceSettings {
    static constexpr double kDefaultVersion = 2019.0;

    double version = kDefaultVersion;
    std::set<std::string> lacking;        // the resolver answers nil for these
    std::vector<std::string> resolverLog; // every name asked, in order
    std::vector<int32_t> pluginVersions;  // what RegisterPluginVersion was told
    uint64_t comparisons = 0;             // StringStrCompare calls
};

HostResolver resolver(); // the host's resolver, for code that binds plug-in sources directly

} // namespace plughost
