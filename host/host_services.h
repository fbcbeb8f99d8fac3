// The plug-in side of the host binding: the table of resolved host services, the
// wrappers through which handlers call them, and host string access.
//
// Each plug-in links its own copy of this code, so each has its own table. Eager
// services are resolved by the plug-in's entry point in its own order; lazy ones
// are resolved by their wrapper on first use and kept once found.
#pragma once

#include "plugin_abi.h"

struct HostServices {
    HostResolver resolver;
    REALGetRBVersionFn getVersion;
    PluginRegisterClassFn registerClass;
    REALLoadObjectMethodFn loadObjectMethod;
    GetInterfaceRoutineFn getInterfaceRoutine;
    REALpathFromFolderItemFn pathFromFolderItem;
    REALBuildStringFn buildString;
    REALLockStringFn lockString;
    REALUnlockStringFn unlockString;
    REALLockObjectFn lockObject;
    REALUnlockObjectFn unlockObject;
    newMemoryBlockFn newMemoryBlock;
    memoryBlockGetPtrFn memoryBlockGetPtr;
    memoryBlockGetSizeFn memoryBlockGetSize;
    StringStrCompareFn stringStrCompare;
};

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

// Version tests on the value REALGetRBVersion answers (0.0 without the service).
constexpr double kFirstRegisteringVersion = 5.5;
constexpr double kFirstLongMethodVersion = 5.9;
bool host_version_below(double version);

// Lazy services: each resolves its slot on first use and gives the neutral answer
// (0.0 or nil) while the host lacks the service.
double REALGetRBVersion();
void PluginRegisterClass(ClassDescription *description);
PluginRoutine REALLoadObjectMethod(HostObject object, const char *declaration);
PluginRoutine GetInterfaceRoutine(HostObject object, const char *interfaceName,
                                  const char *routineName);
HostString REALpathFromFolderItem(HostObject folderItem); // owned by the caller

// Eager services, called without a test of their slots.
inline HostString REALBuildString(const void *bytes, PluginInteger length) // owned by the caller
{
    return host_services.buildString(bytes, length);
}
inline void REALLockString(HostString s) { host_services.lockString(s); }
inline void REALUnlockString(HostString s) { host_services.unlockString(s); }
inline void REALLockObject(HostObject o) { host_services.lockObject(o); }
inline void REALUnlockObject(HostObject o) { host_services.unlockObject(o); }
inline HostObject newMemoryBlock(PluginInteger size) // owned by the caller
{
    return host_services.newMemoryBlock(size);
}
inline void *memoryBlockGetPtr(HostObject block) { return host_services.memoryBlockGetPtr(block); }
inline PluginInteger memoryBlockGetSize(HostObject block) { return host_services.memoryBlockGetSize(block); }
inline PluginInteger StringStrCompare(HostString a, HostString b, PluginInteger mode)
{
    return host_services.stringStrCompare(a, b, mode);
}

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
