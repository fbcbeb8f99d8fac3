/* The binary contract between a host and the plug-ins: handle types, value types,
 * the service signatures and the three description records.
 *
 * This is the only header that the host (plughost) and the plug-ins share. Every
 * field of every record is one word (intptr_t), numbers as well as addresses, in
 * the order given here; on a 32-bit target the records are exactly 100, 16, 12 and
 * 40 bytes. Functions use the platform's default C calling convention.
 *
 * Ownership, stated once:
 *  - a handle passed to a handler or routine as an argument is borrowed for the call;
 *  - a handle made by the host for the caller (REALBuildString, newMemoryBlock,
 *    REALpathFromFolderItem, a String result of a host routine) carries one
 *    reference that the caller owns;
 *  - a handle returned by a handler to the host carries one reference for the host;
 *  - nil may be passed to the four lock and unlock services, which then do nothing.
 */
#ifndef KP_PLUGIN_ABI_H
#define KP_PLUGIN_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef intptr_t PluginWord;

/* Host-language value types. */
typedef int32_t PluginInteger;
typedef uint8_t PluginBoolean; /* results are 0 or 1; as an argument nonzero is true */

/* A host string: the host's record of four words. The plug-ins touch only
 * `storage` (the text starts one byte after it) and `length`. */
typedef struct HostStringRecord {
    PluginWord hostWord0;
    PluginWord storage;
    PluginWord hostWord2;
    PluginWord length;
} HostStringRecord;

typedef HostStringRecord *HostString;      /* nil reads as the empty string */
typedef struct HostObjectRecord *HostObject; /* opaque; nil is valid */

typedef void *(*HostResolver)(const char *serviceName);

/* Any routine address in a record or handed out by the host; it is cast to its
 * real signature before a call. */
typedef void (*PluginRoutine)(void);

/* Host services, as the resolver hands them out. */
typedef void (*RegisterPluginVersionFn)(PluginInteger version);
typedef double (*REALGetRBVersionFn)(void);
struct ClassDescription;
typedef void (*PluginRegisterClassFn)(struct ClassDescription *description);
typedef PluginRoutine (*REALLoadObjectMethodFn)(HostObject object, const char *declaration);
typedef PluginRoutine (*GetInterfaceRoutineFn)(HostObject object, const char *interfaceName,
                                               const char *routineName);
typedef HostString (*REALpathFromFolderItemFn)(HostObject folderItem);
typedef HostString (*REALBuildStringFn)(const void *bytes, PluginInteger length);
typedef void (*REALLockStringFn)(HostString string);
typedef void (*REALUnlockStringFn)(HostString string);
typedef void (*REALLockObjectFn)(HostObject object);
typedef void (*REALUnlockObjectFn)(HostObject object);
typedef HostObject (*newMemoryBlockFn)(PluginInteger size);
typedef void *(*memoryBlockGetPtrFn)(HostObject memoryBlock);
typedef PluginInteger (*memoryBlockGetSizeFn)(HostObject memoryBlock);
typedef PluginInteger (*StringStrCompareFn)(HostString a, HostString b, PluginInteger mode);

/* Routines handed out by GetInterfaceRoutine and REALLoadObjectMethod. */
typedef void (*WriteRoutine)(HostObject writer, HostString data);
typedef HostString (*ReadRoutine)(HostObject reader, PluginInteger count);
typedef PluginInteger (*LastErrorRoutine)(HostObject reader);
typedef void (*WriteBlockRoutine)(HostObject writer, PluginInteger count);
typedef PluginBoolean (*HasNextRoutine)(HostObject iterator);
typedef HostString (*GetNextRoutine)(HostObject iterator);

/* Class entries: constructor and destructor take the object alone. */
typedef void (*ClassEntry)(HostObject object);

enum {
    kPluginInterfaceVersion = 9,
    kClassDescriptionVersion = 9,
    kDescriptionFlags = 4
};

typedef struct MethodDescription {
    PluginRoutine handler;
    PluginRoutine setter; /* nil unless the method can be assigned to */
    const char *declaration;
    PluginWord flags;
} MethodDescription;

/* The form hosts below 5.9 read: a MethodDescription without `flags`. */
typedef struct ShortMethodDescription {
    PluginRoutine handler;
    PluginRoutine setter;
    const char *declaration;
} ShortMethodDescription;

typedef struct PropertyDescription {
    PluginWord reserved0;
    const char *propertyName;
    const char *typeName;
    PluginWord flags;
    PluginRoutine getter; /* (object) -> value */
    PluginRoutine setter; /* (object, word, value); nil when read-only */
    PluginWord reserved6[4];
} PropertyDescription;

typedef struct ClassDescription {
    PluginWord version;
    const char *className;
    PluginWord reserved2;
    PluginWord instanceSize;
    PluginWord instanceOffset; /* written by the host at registration */
    ClassEntry constructor;
    ClassEntry destructor;
    PropertyDescription *properties;
    PluginWord propertyCount;
    void *methods; /* MethodDescription[], or ShortMethodDescription[] below 5.9 */
    PluginWord methodCount;
    PluginWord reserved11[4];
    const char *interfaces; /* comma-separated, no blanks */
    PluginWord reserved16[4];
    PluginWord flags;
    PluginWord reserved21[4];
} ClassDescription;

#ifdef __cplusplus
}

static_assert(sizeof(HostStringRecord) == 4 * sizeof(PluginWord), "string record: 4 words");
static_assert(sizeof(ClassDescription) == 25 * sizeof(PluginWord), "ClassDescription: 25 words");
static_assert(sizeof(MethodDescription) == 4 * sizeof(PluginWord), "MethodDescription: 4 words");
static_assert(sizeof(ShortMethodDescription) == 3 * sizeof(PluginWord), "short form: 3 words");
static_assert(sizeof(PropertyDescription) == 10 * sizeof(PluginWord), "PropertyDescription: 10 words");
#if INTPTR_MAX == INT32_MAX
static_assert(sizeof(ClassDescription) == 100, "ClassDescription is 100 bytes");
static_assert(sizeof(MethodDescription) == 16, "MethodDescription is 16 bytes");
static_assert(sizeof(ShortMethodDescription) == 12, "ShortMethodDescription is 12 bytes");
static_assert(sizeof(PropertyDescription) == 40, "PropertyDescription is 40 bytes");
#endif
#endif

#endif
