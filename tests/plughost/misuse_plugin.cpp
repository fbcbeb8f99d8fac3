// A plug-in that misbehaves on request: each method of its class Misuse commits
// one misuse of the host's services, through the ABI alone, so that the test can
// check which violation the host records for it.
//
// Every method is declared "Name(stream as BinaryStream,item as FolderItem)" and
// may use the two host objects it is handed.
#include <cstring>
#include <string>

#include "plugin_abi.h"

#if defined(_WIN32)
#define MISUSE_EXPORT extern "C" __declspec(dllexport)
#else
#define MISUSE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// REALPluginMain sets this before it uses any service, and every later lookup goes through it.
HostResolver resolve;

// The violation texts expected in misuse_tests.cpp quote this size and kLengthened (1 << 20 =
// 1048576), so a change to either must be made there too.
constexpr size_t kLongText = 200;
constexpr PluginWord kLengthened = 1 << 20;

// Looks the name up afresh on each call and casts the result unchecked, so Service must be the
// routine type that belongs to that name.
template <class Service>
Service service(const char *name)
{
    return reinterpret_cast<Service>(resolve(name));
}

HostString build(const char *text)
{
    // The count leaves out the closing zero. The caller owns the one reference that comes back and
    // gives it up with unlock_string.
    return service<REALBuildStringFn>("REALBuildString")(text, static_cast<PluginInteger>(strlen(text)));
}
void lock_string(HostString s) { service<REALLockStringFn>("REALLockString")(s); }
void unlock_string(HostString s) { service<REALUnlockStringFn>("REALUnlockString")(s); }
void lock_object(HostObject o) { service<REALLockObjectFn>("REALLockObject")(o); }
void unlock_object(HostObject o) { service<REALUnlockObjectFn>("REALUnlockObject")(o); }
HostObject new_block() { return service<newMemoryBlockFn>("newMemoryBlock")(8); }
PluginInteger compare(HostString a, HostString b, PluginInteger mode)
{
    return service<StringStrCompareFn>("StringStrCompare")(a, b, mode);
}
// The routine is looked up on the stream, but the caller chooses which object to call it on;
// write_to_another and write_to_released depend on that.
WriteRoutine write_routine(HostObject stream)
{
    PluginRoutine r = service<REALLoadObjectMethodFn>("REALLoadObjectMethod")(stream, "Write(data as String)");
    return reinterpret_cast<WriteRoutine>(r);
}
// Index 0 is the byte before the text, so character n of the text lies at index 1 + n.
unsigned char *text_bytes(HostString s) { return reinterpret_cast<unsigned char *>(s->storage); }

// No constructor entry is registered, yet destroy reads both fields, so the record has to start
// out zeroed: a nil string, whose unlock does nothing, and kNothing.
struct Instance {
    HostString kept;         // given back by the destructor entry
    PluginInteger onRelease; // what the destructor entry does besides
};

// kNothing must stay 0, so that an instance no method has marked is released without a misuse.
enum OnRelease { kNothing, kUnlockSelf, kLockSelf };

// Static, because the host is given its address and instance() keeps reading it. instanceOffset is
// not set here: the code counts on the host to fill it in.
ClassDescription misuseClass;

Instance &instance(HostObject self)
{
    // The offset is in bytes, hence the step through char * before adding it.
    return *reinterpret_cast<Instance *>(reinterpret_cast<char *>(self) + misuseClass.instanceOffset);
}

// Runs while the host is releasing the object, so the lock or unlock of self below hits an object
// already on its way out. The test therefore drops the instance before it reads the violations.
void destroy(HostObject self)
{
    Instance &me = instance(self);
    unlock_string(me.kept);
    if (me.onRelease == kUnlockSelf)
        unlock_object(self);
    if (me.onRelease == kLockSelf)
        lock_object(self);
}

using Misuse = void (*)(HostObject self, HostObject stream, HostObject item);

// The item is alive but is no BinaryStream, which tests the "not its own" half of the host's
// check. The string is given back properly, so nothing else is recorded.
void write_to_another(HostObject, HostObject stream, HostObject item)
{
    HostString s = build("abc");
    write_routine(stream)(item, s);
    unlock_string(s);
}

// The other half of that check: the block's only reference is gone before the routine is called on
// it.
void write_to_released(HostObject, HostObject stream, HostObject)
{
    HostObject block = new_block();
    unlock_object(block);
    HostString s = build("abc");
    write_routine(stream)(block, s);
    unlock_string(s);
}

void write_released_string(HostObject, HostObject stream, HostObject)
{
    HostString s = build("abc");
    unlock_string(s);
    // Stream and routine match, so only the argument is wrong. No unlock follows, as it would be
    // recorded as a second violation.
    write_routine(stream)(stream, s);
}

void lock_released_object(HostObject, HostObject, HostObject)
{
    HostObject block = new_block();
    unlock_object(block);
    lock_object(block);
}

// Only marks the instance; the misuse itself happens later, in destroy.
void unlock_self_when_released(HostObject self, HostObject, HostObject) { instance(self).onRelease = kUnlockSelf; }
void lock_self_when_released(HostObject self, HostObject, HostObject) { instance(self).onRelease = kLockSelf; }

void size_of_folder_item(HostObject, HostObject, HostObject item)
{
    service<memoryBlockGetSizeFn>("memoryBlockGetSize")(item);
}

void bytes_of_folder_item(HostObject, HostObject, HostObject item)
{
    service<memoryBlockGetPtrFn>("memoryBlockGetPtr")(item);
}

void ask_for_nil_name(HostObject, HostObject, HostObject) { resolve(nullptr); }

void build_negative_length(HostObject, HostObject, HostObject)
{
    // The result is dropped without an unlock, so references balance only if the host builds no
    // string here.
    service<REALBuildStringFn>("REALBuildString")(nullptr, -1);
}

void lock_released_string(HostObject, HostObject, HostObject)
{
    HostString s = build("abc");
    unlock_string(s);
    // A refused lock adds no reference, so there is none to give back afterwards.
    lock_string(s);
}

void compare_in_mode_two(HostObject, HostObject, HostObject)
{
    HostString a = build("a");
    HostString b = build("b");
    // Both strings are alive, leaving the mode as the only thing wrong.
    compare(a, b, 2);
    unlock_string(a);
    unlock_string(b);
}

void compare_released_string(HostObject, HostObject, HostObject)
{
    HostString a = build("a");
    HostString b = build("b");
    unlock_string(b);
    compare(a, b, 1);
    unlock_string(a);
}

void register_nil_class(HostObject, HostObject, HostObject)
{
    service<PluginRegisterClassFn>("PluginRegisterClass")(nullptr);
}

void unlock_string_twice(HostObject, HostObject, HostObject)
{
    HostString s = build("abc");
    unlock_string(s);
    unlock_string(s);
}

void release_object_twice(HostObject, HostObject, HostObject)
{
    HostObject first = new_block();
    unlock_object(first);
    // Had the new block taken the first one's memory, the late unlock below would release the
    // second block instead and the misuse would go unnoticed.
    HostObject second = new_block(); // may take the memory the first had
    unlock_object(first);
    unlock_object(second);
}

// No lock comes first, so the reference given up is the one the caller still holds.
void unlock_borrowed_argument(HostObject, HostObject, HostObject item) { unlock_object(item); }

void write_storage_address_byte(HostObject, HostObject, HostObject)
{
    HostString s = build("abcd");
    text_bytes(s)[0] = 'x';
    unlock_string(s);
}

void lengthen_string(HostObject, HostObject, HostObject)
{
    HostString s = build("abcd");
    // One more than the 4 characters built, the smallest length outside 0..4.
    s->length = 5;
    unlock_string(s);
}

// Text long enough to have storage of its own, so that a read past it leaves the
// heap block.
HostString build_long() { return build(std::string(kLongText, 'a').c_str()); }

void lengthen_and_write(HostObject, HostObject stream, HostObject)
{
    HostString s = build_long();
    s->length = kLengthened;
    // The host records the length of 1048576 against a storage of 200 at this read and cuts it
    // back, so the unlock adds no second violation.
    write_routine(stream)(stream, s);
    unlock_string(s);
}

void lengthen_and_compare(HostObject, HostObject, HostObject)
{
    HostString a = build_long();
    HostString b = build_long();
    a->length = kLengthened;
    b->length = kLengthened;
    // Each string has its own bad length, so this one call yields two violations.
    compare(a, b, 1);
    unlock_string(a);
    unlock_string(b);
}

void write_past_text(HostObject, HostObject, HostObject)
{
    HostString s = build("abcd");
    // Index 5 holds the zero that ends the four characters, the first byte past the text.
    text_bytes(s)[1 + 4] = 'x';
    unlock_string(s);
}

// The host's words are restored before the string is given back, so that only the
// refused lock shows.
void write_host_word(HostString s, PluginWord HostStringRecord::*word)
{
    PluginWord saved = s->*word;
    // Flipping a bit changes the word whatever it held, where a fixed value might happen to match.
    s->*word ^= 1;
    lock_string(s);
    s->*word = saved;
    unlock_string(s);
}

void write_host_word_0(HostObject, HostObject, HostObject)
{
    write_host_word(build("abc"), &HostStringRecord::hostWord0);
}
void write_host_word_2(HostObject, HostObject, HostObject)
{
    write_host_word(build("abc"), &HostStringRecord::hostWord2);
}

void lock_object_as_string(HostObject, HostObject, HostObject item) { lock_string(reinterpret_cast<HostString>(item)); }

void write_past_instance(HostObject self, HostObject, HostObject)
{
    // instanceSize is sizeof(Instance), so this is the first byte beyond the record; the flip
    // guarantees a change.
    reinterpret_cast<unsigned char *>(&instance(self))[sizeof(Instance)] ^= 1;
}

// Typed PluginBoolean because a C++ bool would turn the 2 into 1.
PluginBoolean boolean_two(HostObject, HostObject, HostObject) { return 2; }

// Hands back the string it keeps without taking a reference for the host.
HostString kept_without_reference(HostObject self, HostObject, HostObject)
{
    Instance &me = instance(self);
    // One reference ends up with two owners: the caller, through the result, and destroy, through
    // kept. The test releases the instance first, so the unlock in destroy takes the reference the
    // host holds.
    me.kept = build("kept");
    return me.kept;
}

HostString released_result(HostObject, HostObject, HostObject)
{
    HostString s = build("gone");
    unlock_string(s);
    return s;
}

// The cast drops the handler's signature, so nothing checks that a table row's declaration matches
// its function.
template <class Handler>
PluginRoutine routine(Handler *h)
{
    return reinterpret_cast<PluginRoutine>(h);
}

#define MISUSE_ARGS "(stream as BinaryStream,item as FolderItem)"

// The names must match those in kMisuses, and the text after MISUSE_ARGS must give the handler's
// result type. "BooleanTwo" becomes "BooleanTwo(stream as BinaryStream,item as FolderItem) as
// Boolean", the same text the test assembles.
MethodDescription misuseMethods[] = {
    {routine(write_to_another), nullptr, "WriteToAnother" MISUSE_ARGS, kDescriptionFlags},
    {routine(write_to_released), nullptr, "WriteToReleased" MISUSE_ARGS, kDescriptionFlags},
    {routine(write_released_string), nullptr, "WriteReleasedString" MISUSE_ARGS, kDescriptionFlags},
    {routine(lock_released_object), nullptr, "LockReleasedObject" MISUSE_ARGS, kDescriptionFlags},
    {routine(unlock_self_when_released), nullptr, "UnlockSelfWhenReleased" MISUSE_ARGS, kDescriptionFlags},
    {routine(lock_self_when_released), nullptr, "LockSelfWhenReleased" MISUSE_ARGS, kDescriptionFlags},
    {routine(size_of_folder_item), nullptr, "SizeOfFolderItem" MISUSE_ARGS, kDescriptionFlags},
    {routine(bytes_of_folder_item), nullptr, "BytesOfFolderItem" MISUSE_ARGS, kDescriptionFlags},
    {routine(ask_for_nil_name), nullptr, "AskForNilName" MISUSE_ARGS, kDescriptionFlags},
    {routine(build_negative_length), nullptr, "BuildNegativeLength" MISUSE_ARGS, kDescriptionFlags},
    {routine(lock_released_string), nullptr, "LockReleasedString" MISUSE_ARGS, kDescriptionFlags},
    {routine(compare_in_mode_two), nullptr, "CompareInModeTwo" MISUSE_ARGS, kDescriptionFlags},
    {routine(compare_released_string), nullptr, "CompareReleasedString" MISUSE_ARGS, kDescriptionFlags},
    {routine(register_nil_class), nullptr, "RegisterNilClass" MISUSE_ARGS, kDescriptionFlags},
    {routine(unlock_string_twice), nullptr, "UnlockStringTwice" MISUSE_ARGS, kDescriptionFlags},
    {routine(release_object_twice), nullptr, "ReleaseObjectTwice" MISUSE_ARGS, kDescriptionFlags},
    {routine(unlock_borrowed_argument), nullptr, "UnlockBorrowedArgument" MISUSE_ARGS, kDescriptionFlags},
    {routine(write_storage_address_byte), nullptr, "WriteStorageAddressByte" MISUSE_ARGS, kDescriptionFlags},
    {routine(lengthen_string), nullptr, "LengthenString" MISUSE_ARGS, kDescriptionFlags},
    {routine(lengthen_and_write), nullptr, "LengthenAndWrite" MISUSE_ARGS, kDescriptionFlags},
    {routine(lengthen_and_compare), nullptr, "LengthenAndCompare" MISUSE_ARGS, kDescriptionFlags},
    {routine(write_past_text), nullptr, "WritePastText" MISUSE_ARGS, kDescriptionFlags},
    {routine(write_host_word_0), nullptr, "WriteHostWord0" MISUSE_ARGS, kDescriptionFlags},
    {routine(write_host_word_2), nullptr, "WriteHostWord2" MISUSE_ARGS, kDescriptionFlags},
    {routine(lock_object_as_string), nullptr, "LockObjectAsString" MISUSE_ARGS, kDescriptionFlags},
    {routine(write_past_instance), nullptr, "WritePastInstance" MISUSE_ARGS, kDescriptionFlags},
    {routine(boolean_two), nullptr, "BooleanTwo" MISUSE_ARGS " as Boolean", kDescriptionFlags},
    {routine(kept_without_reference), nullptr, "KeptWithoutReference" MISUSE_ARGS " as String", kDescriptionFlags},
    {routine(released_result), nullptr, "ReleasedResult" MISUSE_ARGS " as String", kDescriptionFlags},
};

} // namespace

MISUSE_EXPORT void REALPluginMain(HostResolver resolver)
{
    // Has to come first, since service() calls through it.
    resolve = resolver;
    service<RegisterPluginVersionFn>("RegisterPluginVersion")(kPluginInterfaceVersion);
    misuseClass.version = kClassDescriptionVersion;
    misuseClass.className = "Misuse";
    misuseClass.instanceSize = sizeof(Instance);
    misuseClass.destructor = destroy;
    misuseClass.methods = misuseMethods;
    // Taken from the table, so a new row is registered without further edits.
    misuseClass.methodCount = sizeof misuseMethods / sizeof misuseMethods[0];
    misuseClass.flags = kDescriptionFlags;
    service<PluginRegisterClassFn>("PluginRegisterClass")(&misuseClass);
}
