// KpZStream's entry point.
#include "class_registry.h"
#include "host_services.h"
#include "zstream_data.h"

// A host too old to register classes is asked for nothing beyond the version.
PLUGIN_EXPORT void REALPluginMain(HostResolver resolver)
{
    // Must come first: neither the version test nor the host_resolve calls are given the resolver.
    host_start(resolver);
    if (host_version_below(kFirstRegisteringVersion))
        return;
    // The slots are filled before any class is registered, so they are set by the time the host
    // can create an object and run a handler.
    host_resolve(host_services.buildString, service_name::REALBuildString);
    host_resolve(host_services.unlockString, service_name::REALUnlockString);
    host_resolve(host_services.unlockObject, service_name::REALUnlockObject);
    host_resolve(host_services.lockObject, service_name::REALLockObject);
    host_resolve(host_services.newMemoryBlock, service_name::newMemoryBlock);
    host_resolve(host_services.memoryBlockGetPtr, service_name::memoryBlockGetPtr);
    host_resolve(host_services.memoryBlockGetSize, service_name::memoryBlockGetSize);
    ClassDescription *const classes[] = {&zstreamClass, &zstreamReaderClass, &zstreamWriterClass};
    // The 3 must follow the array's length by hand, whereas the loop below adapts by itself.
    flag_classes(classes, 3);
    for (ClassDescription *description : classes)
        register_class(description);
}
