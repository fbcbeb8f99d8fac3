// KpZStream's entry point.
#include "class_registry.h"
#include "host_services.h"
#include "zstream_data.h"

// A host too old to register classes is asked for nothing beyond the version.
PLUGIN_EXPORT void REALPluginMain(HostResolver resolver)
{
    host_start(resolver);
    if (host_version_below(kFirstRegisteringVersion))
        return;
    host_resolve(host_services.buildString, "REALBuildString");
    host_resolve(host_services.unlockString, "REALUnlockString");
    host_resolve(host_services.unlockObject, "REALUnlockObject");
    host_resolve(host_services.lockObject, "REALLockObject");
    host_resolve(host_services.newMemoryBlock, "newMemoryBlock");
    host_resolve(host_services.memoryBlockGetPtr, "memoryBlockGetPtr");
    host_resolve(host_services.memoryBlockGetSize, "memoryBlockGetSize");
    ClassDescription *const classes[] = {&zstreamClass, &zstreamReaderClass, &zstreamWriterClass};
    flag_classes(classes, 3);
    for (ClassDescription *description : classes)
        register_class(description);
}
