// The host services as plain C routines, and the resolver that hands them out.
#include <cstring>

#include "channels.h"
#include "plugin_object.h"

namespace plughost {

// One routine per service, named as the service; KP_HOST_SERVICES checks each
// against the signature the plug-ins call it with.
struct ServiceRoutines {
    static void RegisterPluginVersion(PluginInteger version) { host().services_.pluginVersions.push_back(version); }
    static double REALGetRBVersion() { return host().services_.version; }
    static void PluginRegisterClass(ClassDescription *description) { host().register_class(description); }

    // Looks the declaration up in the object's own class and answers a bare routine pointer, which
    // the caller must cast to the right signature. A nil declaration, or a handle body_of finds no
    // object for, answers nil without recording a violation.
    static PluginRoutine REALLoadObjectMethod(HostObject object, const char *declaration)
    {
        ObjectBase *o = body_of(object);
        return o && declaration ? o->method(declaration) : nullptr;
    }

    static PluginRoutine GetInterfaceRoutine(HostObject object, const char *interfaceName, const char *routineName)
    {
        ObjectBase *o = body_of(object);
        return o && interfaceName && routineName ? o->interface_routine(interfaceName, routineName) : nullptr;
    }

    static HostString REALpathFromFolderItem(HostObject item)
    {
        auto *folder = object_cast<FolderItem>(item);
        if (folder == nullptr)
            return nullptr;
        // Copies the path into a new string, so the result does not follow later changes to the
        // item. A path longer than an Integer counts gives nil.
        return host().build_string(folder->path);
    }

    static HostString REALBuildString(const void *bytes, PluginInteger length)
    {
        return host().build_string(bytes, length);
    }
    static void REALLockString(HostString s) { host().lock(s); }
    // Goes through plugin_unlock, not unlock, so the accounting is told that a plug-in gave up the
    // reference.
    static void REALUnlockString(HostString s) { host().plugin_unlock(s); }
    static void REALLockObject(HostObject o) { host().lock(o); }
    static void REALUnlockObject(HostObject o) { host().plugin_unlock(o); }

    static HostObject newMemoryBlock(PluginInteger size)
    {
        // The size is tested first, so the fault hook is never asked about a negative one.
        if (size < 0 || (host().faults.failNewMemoryBlock && host().faults.failNewMemoryBlock(size)))
            return nullptr;
        return host().memory_block(size).release();
    }

    // Shared check of the two block services below; `service` serves only to name the culprit in
    // the violation.
    static MemoryBlock *memory_block(HostObject o, const char *service)
    {
        auto *block = object_cast<MemoryBlock>(o);
        if (block == nullptr)
            host().violation(std::string(service) + " of something that is not a live MemoryBlock");
        return block;
    }

    static void *memoryBlockGetPtr(HostObject o)
    {
        MemoryBlock *block = memory_block(o, service_name::memoryBlockGetPtr);
        // A set reportedBytes wins even when it holds nil; the real bytes answer only when it is
        // unset.
        return block ? block->reportedBytes.value_or(block->bytes.data()) : nullptr;
    }

    static PluginInteger memoryBlockGetSize(HostObject o)
    {
        MemoryBlock *block = memory_block(o, service_name::memoryBlockGetSize);
        if (block == nullptr)
            return 0;
        if (block->reportedSize)
            return *block->reportedSize;
        // A block of 3,000,000,000 bytes would wrap to -1,294,967,296 as an Integer; it is
        // recorded and answered as 0 instead.
        std::optional<int32_t> size = integer_count(block->bytes.size());
        if (!size)
            host().violation("memoryBlockGetSize of a block larger than an Integer counts");
        return size.value_or(0);
    }

    static PluginInteger StringStrCompare(HostString a, HostString b, PluginInteger mode)
    {
        return host().compare(a, b, mode);
    }

    static void *resolve(const char *name);
};

namespace {

struct Service {
    const char *name;
    void *address;
};

template <class Fn>
void *address_of(Fn fn)
{
    // The table names Fn explicitly instead of letting it be deduced, so a routine whose signature
    // differs from its service's does not compile. The cast then erases a type already checked.
    return reinterpret_cast<void *>(fn);
}

#define KP_SERVICE_ENTRY(name, slot, binding, result, params, args, owner)                                             \
    {service_name::name, address_of<name##Fn>(&ServiceRoutines::name)},

const Service kServices[] = {KP_HOST_SERVICES(KP_SERVICE_ENTRY)};

#undef KP_SERVICE_ENTRY

} // namespace

// The log entry comes before the lacking test, so names the host pretends not to have are logged
// too. A lacking name and an unknown one both answer nil, and neither is a violation.
void *ServiceRoutines::resolve(const char *name)
{
    ServiceSettings &settings = host().services_;
    // Tested before anything else because both the log entry and the set lookup build a
    // std::string, which cannot be made from nil.
    if (name == nullptr) {
        host().violation("the resolver was asked for a nil name");
        return nullptr;
    }
    settings.resolverLog.emplace_back(name);
    if (settings.lacking.count(name))
        return nullptr;
    for (const Service &s : kServices)
        if (strcmp(s.name, name) == 0)
            return s.address;
    return nullptr;
}

HostResolver resolver() { return ServiceRoutines::resolve; }

} // namespace plughost
