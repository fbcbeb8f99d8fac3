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

typedef HostStringRecord *HostString;        /* nil reads as the empty string */
typedef struct HostObjectRecord *HostObject; /* opaque; nil is valid */

typedef void *(*HostResolver)(const char *serviceName);

/* Any routine address in a record or handed out by the host; it is cast to its
 * real signature before a call. */
typedef void (*PluginRoutine)(void);

struct ClassDescription;

/* The fifteen host services, the one list of them: each row gives the name the
 * resolver knows it by, the slot a plug-in keeps it in, when a plug-in looks it up
 * (ENTRY: called at entry and not kept; EAGER: by the entry point, then called
 * without a test; LAZY: by its wrapper at first use, with a neutral answer while
 * the host lacks it), its result, parameters and argument names, and who owns the
 * result:
 *   NONE      no result
 *   VALUE     a plain value, nothing to release
 *   NEW       a handle with one reference for the caller (+1)
 *   BORROWED  valid while the caller holds the argument it came from
 * Arguments are always borrowed. Expand with a macro X(name, slot, binding, result,
 * params, args, owner). */
#define KP_HOST_SERVICES(X)                                                                                            \
    X(RegisterPluginVersion, registerVersion, ENTRY, void, (PluginInteger version), (version), NONE)                   \
    X(REALGetRBVersion, getVersion, LAZY, double, (void), (), VALUE)                                                   \
    X(PluginRegisterClass, registerClass, LAZY, void, (struct ClassDescription * description), (description), NONE)    \
    X(REALLoadObjectMethod, loadObjectMethod, LAZY, PluginRoutine, (HostObject object, const char *declaration),       \
      (object, declaration), VALUE)                                                                                    \
    X(GetInterfaceRoutine, getInterfaceRoutine, LAZY, PluginRoutine,                                                   \
      (HostObject object, const char *interfaceName, const char *routineName), (object, interfaceName, routineName),   \
      VALUE)                                                                                                           \
    X(REALpathFromFolderItem, pathFromFolderItem, LAZY, HostString, (HostObject folderItem), (folderItem), NEW)        \
    X(REALBuildString, buildString, EAGER, HostString, (const void *bytes, PluginInteger length), (bytes, length),     \
      NEW)                                                                                                             \
    X(REALLockString, lockString, EAGER, void, (HostString string), (string), NONE)                                    \
    X(REALUnlockString, unlockString, EAGER, void, (HostString string), (string), NONE)                                \
    X(REALLockObject, lockObject, EAGER, void, (HostObject object), (object), NONE)                                    \
    X(REALUnlockObject, unlockObject, EAGER, void, (HostObject object), (object), NONE)                                \
    X(newMemoryBlock, newMemoryBlock, EAGER, HostObject, (PluginInteger size), (size), NEW)                            \
    X(memoryBlockGetPtr, memoryBlockGetPtr, EAGER, void *, (HostObject memoryBlock), (memoryBlock), BORROWED)          \
    X(memoryBlockGetSize, memoryBlockGetSize, EAGER, PluginInteger, (HostObject memoryBlock), (memoryBlock), VALUE)    \
    X(StringStrCompare, stringStrCompare, EAGER, PluginInteger, (HostString a, HostString b, PluginInteger mode),      \
      (a, b, mode), VALUE)

/* Each service's type as the resolver hands it out: REALBuildStringFn and so on. */
#define KP_SERVICE_TYPE(name, slot, binding, result, params, args, owner) typedef result(*name##Fn) params;
KP_HOST_SERVICES(KP_SERVICE_TYPE)
#undef KP_SERVICE_TYPE

/* Routines handed out by GetInterfaceRoutine and REALLoadObjectMethod. */
typedef void (*WriteRoutine)(HostObject writer, HostString data);
typedef HostString (*ReadRoutine)(HostObject reader, PluginInteger count);
typedef PluginInteger (*LastErrorRoutine)(HostObject reader);
typedef void (*WriteBlockRoutine)(HostObject writer, PluginInteger count);
typedef PluginBoolean (*HasNextRoutine)(HostObject iterator);
typedef HostString (*GetNextRoutine)(HostObject iterator);

/* Class entries: constructor and destructor take the object alone. */
typedef void (*ClassEntry)(HostObject object);

enum { kPluginInterfaceVersion = 9, kClassDescriptionVersion = 9, kDescriptionFlags = 4 };

/* The mode StringStrCompare is called with: bytewise order. */
enum { kCompareBytewise = 1 };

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

/* Host versions, as REALGetRBVersion answers them: from kFirstRegisteringVersion on
 * a plug-in registers its classes, and from kFirstLongMethodVersion on the host
 * reads 16-byte method records (below it, the 12-byte short form). */
inline constexpr double kFirstRegisteringVersion = 5.5;
inline constexpr double kFirstLongMethodVersion = 5.9;

/* The names a plug-in asks for: services, routines of interfaces, interfaces and
 * host-language methods. */
namespace service_name {
#define KP_SERVICE_NAME(name, slot, binding, result, params, args, owner) inline constexpr char name[] = #name;
KP_HOST_SERVICES(KP_SERVICE_NAME)
#undef KP_SERVICE_NAME
} // namespace service_name

inline constexpr char kRoutineRead[] = "Read";             /* ReadRoutine */
inline constexpr char kRoutineLastError[] = "LastError";   /* LastErrorRoutine */
inline constexpr char kRoutineWrite[] = "Write";           /* WriteRoutine */
inline constexpr char kRoutineWriteBlock[] = "WriteBlock"; /* WriteBlockRoutine */

inline constexpr char kInterfaceStreamReader[] = "IStreamReader";
inline constexpr char kInterfaceStreamWriter[] = "IStreamWriter";
inline constexpr char kInterfaceBinaryStreamReader[] = "IBinaryStreamReader";
inline constexpr char kInterfaceBinaryStreamWriter[] = "IBinaryStreamWriter";
inline constexpr char kInterfaceBlockReader[] = "IBlockReader";
inline constexpr char kInterfaceBlockWriter[] = "IBlockWriter";
inline constexpr char kInterfaceStringIterator[] = "IStringIterator";

inline constexpr char kMethodWriteString[] = "Write(data as String)"; /* WriteRoutine, on a BinaryStream */
inline constexpr char kMethodHasNext[] = "HasNext() as Boolean";      /* HasNextRoutine */
inline constexpr char kMethodGetNext[] = "GetNext() as String";       /* GetNextRoutine */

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
