/*
 * Keeps one table of host versions, built on first use, and applies a row to a host: a row with no
 * number removes the version service instead.
 */
#include "host_versions.h"

const std::vector<HostVersion> &host_versions()
{
    static const std::vector<HostVersion> versions = {
        {"5.4", 5.4, false, false}, {"no version service", std::nullopt, false, false},
        {"5.5", 5.5, true, true},   {"5.8", 5.8, true, true},
        {"5.9", 5.9, true, false},  {"current", plughost::Host::kDefaultVersion, true, false},
    };
    return versions;
}

void present_version(plughost::Host &host, const HostVersion &v)
{
    if (v.version)
        host.set_version(*v.version);
    else
        host.remove_version_service();
}
