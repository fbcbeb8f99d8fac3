// The plug-in side of the host binding: the table of resolved host services, the
// wrappers through which handlers call them, and host string access.
//
// Each plug-in links its own copy of this code, so each has its own table. Eager
// services are resolved by the plug-in's entry point in its own order; lazy ones
// are resolved by their wrapper on first use and kept once found. Table, wrappers
// and names all come from KP_HOST_SERVICES in plugin_abi.h.
#pragma once

#include "plugin_abi.h"

#define KP_SLOT_ENTRY(name, slot)
#define KP_SLOT_EAGER(name, slot) name##Fn slot;
#define KP_SLOT_LAZY(name, slot) name##Fn slot;
#define KP_SLOT(name, slot, binding, result, params, args, owner) KP_SLOT_##binding(name, slot)

struct HostServices {
    HostResolver resolver;
    KP_HOST_SERVICES(KP_SLOT)
};

#undef KP_SLOT
#undef KP_SLOT_LAZY
#undef KP_SLOT_EAGER
#undef KP_SLOT_ENTRY

// This plug-in's table: all nil until the entry point runs.
extern HostServices host_services;

// Entry steps every plug-in starts with: keep the resolver, then tell the host the
// interface version through "RegisterPluginVersion" (looked up, called, not kept).
void host_start(HostResolver resolver);

// Asks the resolver for `name` and stores the answer (nil when unknown) in `slot`.
template <class Service>
void host_resolve(Service &slot, const char *name)
{
    slot = reinterpret_cast<Service>(host_services.resolver(name));
}

// The lazy lookup: resolve while the slot is nil; a found service is kept.
template <class Service>
Service host_lazy(Service &slot, const char *name)
{
    if (slot == nullptr)
        host_resolve(slot, name);
    return slot;
}

// Version tests on the value REALGetRBVersion answers (0.0 without the service).
bool host_version_below(double version);

// One wrapper per kept service, named as the service and called as it is. A lazy
// wrapper gives the neutral answer (0.0, nil or nothing) while the host lacks the
// service; an eager one calls its slot without a test. The table says who owns
// each result.
#define KP_WRAPPER_ENTRY(name, slot, result, params, args)
#define KP_WRAPPER_EAGER(name, slot, result, params, args)                                                             \
    inline result name params { return host_services.slot args; }
#define KP_WRAPPER_LAZY(name, slot, result, params, args)                                                              \
    inline result name params                                                                                          \
    {                                                                                                                  \
        name##Fn service = host_lazy(host_services.slot, service_name::name);                                          \
        return service ? service args : result();                                                                      \
    }
#define KP_WRAPPER(name, slot, binding, result, params, args, owner)                                                   \
    KP_WRAPPER_##binding(name, slot, result, params, args)

KP_HOST_SERVICES(KP_WRAPPER)

#undef KP_WRAPPER
#undef KP_WRAPPER_LAZY
#undef KP_WRAPPER_EAGER
#undef KP_WRAPPER_ENTRY

// Host string access: nil reads as the empty text.
char *hs_text(HostString s);
PluginInteger hs_length(HostString s);
inline void hs_set_length(HostString s, PluginInteger length) { s->length = length; }

// A routine address handed out by the host, cast to the signature it is called with.
template <class Routine>
Routine host_routine(PluginRoutine routine)
{
    return reinterpret_cast<Routine>(routine);
}
