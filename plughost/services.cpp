// The host services as plain C routines, and the resolver that hands them out.
#include <cstring>

#include "channels.h"
#include "plugin_object.h"

namespace plughost {
namespace {

void RegisterPluginVersion(PluginInteger version) { host().record_plugin_version(version); }
double REALGetRBVersion() { return host().version(); }
void PluginRegisterClass(ClassDescription *description) { host().register_class(description); }

ObjectBase *live_object(HostObject o)
{
    return o != nullptr && host().is_live(o) ? reinterpret_cast<ObjectBase *>(o) : nullptr;
}

PluginRoutine REALLoadObjectMethod(HostObject object, const char *declaration)
{
    ObjectBase *o = live_object(object);
    return o && declaration ? o->method(declaration) : nullptr;
}

PluginRoutine GetInterfaceRoutine(HostObject object, const char *interfaceName, const char *routineName)
{
    ObjectBase *o = live_object(object);
    return o && interfaceName && routineName ? o->interface_routine(interfaceName, routineName) : nullptr;
}

HostString REALpathFromFolderItem(HostObject item)
{
    auto *folder = dynamic_cast<FolderItem *>(live_object(item));
    if (folder == nullptr)
        return nullptr;
    return host().build_string(folder->path.data(), static_cast<int32_t>(folder->path.size()));
}

HostString REALBuildString(const void *bytes, PluginInteger length) { return host().build_string(bytes, length); }
void REALLockString(HostString s) { host().lock(s); }
void REALUnlockString(HostString s) { host().unlock(s); }
void REALLockObject(HostObject o) { host().lock(o); }
void REALUnlockObject(HostObject o) { host().unlock(o); }

HostObject newMemoryBlock(PluginInteger size)
{
    if (size < 0 || (host().failNewMemoryBlock && host().failNewMemoryBlock(size)))
        return nullptr;
    return host().memory_block(size).release();
}

MemoryBlock *memory_block(HostObject o, const char *service)
{
    auto *block = dynamic_cast<MemoryBlock *>(live_object(o));
    if (block == nullptr)
        host().violation(std::string(service) + " of something that is not a live MemoryBlock");
    return block;
}

void *memoryBlockGetPtr(HostObject o)
{
    MemoryBlock *block = memory_block(o, "memoryBlockGetPtr");
    return block ? block->reportedBytes.value_or(block->bytes.data()) : nullptr;
}

PluginInteger memoryBlockGetSize(HostObject o)
{
    MemoryBlock *block = memory_block(o, "memoryBlockGetSize");
    return block ? block->reportedSize.value_or(static_cast<PluginInteger>(block->bytes.size())) : 0;
}

PluginInteger StringStrCompare(HostString a, HostString b, PluginInteger mode) { return host().compare(a, b, mode); }

struct Service {
    const char *name;
    void *address;
};

template <class F>
void *address_of(F *f) { return reinterpret_cast<void *>(f); }

const Service kServices[] = {
    {"RegisterPluginVersion", address_of(RegisterPluginVersion)},
    {"REALGetRBVersion", address_of(REALGetRBVersion)},
    {"PluginRegisterClass", address_of(PluginRegisterClass)},
    {"REALLoadObjectMethod", address_of(REALLoadObjectMethod)},
    {"GetInterfaceRoutine", address_of(GetInterfaceRoutine)},
    {"REALpathFromFolderItem", address_of(REALpathFromFolderItem)},
    {"REALBuildString", address_of(REALBuildString)},
    {"REALLockString", address_of(REALLockString)},
    {"REALUnlockString", address_of(REALUnlockString)},
    {"REALLockObject", address_of(REALLockObject)},
    {"REALUnlockObject", address_of(REALUnlockObject)},
    {"newMemoryBlock", address_of(newMemoryBlock)},
    {"memoryBlockGetPtr", address_of(memoryBlockGetPtr)},
    {"memoryBlockGetSize", address_of(memoryBlockGetSize)},
    {"StringStrCompare", address_of(StringStrCompare)},
};

void *resolve_service(const char *name) { return host().resolve(name); }

} // namespace

void *Host::resolve(const char *name)
{
    if (name == nullptr) {
        violation("the resolver was asked for a nil name");
        return nullptr;
    }
    resolverLog_.emplace_back(name);
    if (lacking_.count(name))
        return nullptr;
    for (const Service &s : kServices)
        if (strcmp(s.name, name) == 0)
            return s.address;
    return nullptr;
}

HostResolver resolver() { return resolve_service; }

} // namespace plughost
