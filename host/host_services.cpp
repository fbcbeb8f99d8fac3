/*
 * Starts the binding to the host and reads host strings, nil included.
 */
#include "host_services.h"

HostServices host_services;

void host_start(HostResolver resolver)
{
    // Must come first: host_resolve calls through this field.
    host_services.resolver = resolver;
    RegisterPluginVersionFn registerVersion = nullptr;
    host_resolve(registerVersion, service_name::RegisterPluginVersion);
    registerVersion(kPluginInterfaceVersion);
}

bool host_version_below(double version) { return REALGetRBVersion() < version; }

// Every nil string shares this byte, so a write through hs_text would show in all.
static char emptyText[1] = {0};

char *hs_text(HostString s) { return s ? reinterpret_cast<char *>(s->storage) + 1 : emptyText; }

PluginInteger hs_length(HostString s) { return s ? static_cast<PluginInteger>(s->length) : 0; }
