#include "host_services.h"

HostServices host_services;

void host_start(HostResolver resolver)
{
    host_services.resolver = resolver;
    RegisterPluginVersionFn registerVersion = nullptr;
    host_resolve(registerVersion, "RegisterPluginVersion");
    registerVersion(kPluginInterfaceVersion);
}

// The lazy lookup: resolve while the slot is nil; a found service is kept.
template <class Service>
static Service lazy(Service &slot, const char *name)
{
    if (slot == nullptr)
        host_resolve(slot, name);
    return slot;
}

double REALGetRBVersion()
{
    REALGetRBVersionFn service = lazy(host_services.getVersion, "REALGetRBVersion");
    return service ? service() : 0.0;
}

bool host_version_below(double version)
{
    return REALGetRBVersion() < version;
}

void PluginRegisterClass(ClassDescription *description)
{
    if (PluginRegisterClassFn service = lazy(host_services.registerClass, "PluginRegisterClass"))
        service(description);
}

PluginRoutine REALLoadObjectMethod(HostObject object, const char *declaration)
{
    REALLoadObjectMethodFn service = lazy(host_services.loadObjectMethod, "REALLoadObjectMethod");
    return service ? service(object, declaration) : nullptr;
}

PluginRoutine GetInterfaceRoutine(HostObject object, const char *interfaceName,
                                  const char *routineName)
{
    GetInterfaceRoutineFn service = lazy(host_services.getInterfaceRoutine, "GetInterfaceRoutine");
    return service ? service(object, interfaceName, routineName) : nullptr;
}

HostString REALpathFromFolderItem(HostObject folderItem)
{
    REALpathFromFolderItemFn service = lazy(host_services.pathFromFolderItem, "REALpathFromFolderItem");
    return service ? service(folderItem) : nullptr;
}

static char emptyText[1] = {0};

char *hs_text(HostString s)
{
    return s ? reinterpret_cast<char *>(s->storage) + 1 : emptyText;
}

PluginInteger hs_length(HostString s)
{
    return s ? static_cast<PluginInteger>(s->length) : 0;
}
