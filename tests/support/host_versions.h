// The host versions an entry point must tell apart, for the entry tests of both
// plug-ins. The thresholds are spelled here as literals, apart from the plug-ins'
// constants, so that a wrong constant shows.
#pragma once

#include <optional>
#include <vector>

#include "host.h"

struct HostVersion {
    const char *label;
    std::optional<double> version; // none: the host lacks REALGetRBVersion
    bool registers;                // classes are registered at all
    bool shortMethods;             // with method tables in the 12-byte form
};

const std::vector<HostVersion> &host_versions();

// Makes the host report `v` (or lack the version service) from the next load on.
void present_version(plughost::Host &host, const HostVersion &v);
