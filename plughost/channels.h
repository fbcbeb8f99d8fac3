// Host classes the plug-ins meet, and channels over C files, which host-language
// objects built in C++ offer as interface routines.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "host.h"

namespace plughost {

// A file by path; REALpathFromFolderItem answers the path.
class FolderItem : public ObjectBase {
public:
    explicit FolderItem(std::string path) : ObjectBase("FolderItem"), path(std::move(path)) {}
    std::string path;
};

// Raw memory of a fixed size, zero-filled.
class MemoryBlock : public ObjectBase {
public:
    explicit MemoryBlock(int32_t size) : ObjectBase("MemoryBlock"), bytes(static_cast<size_t>(size)) {}
    std::vector<unsigned char> bytes;
    // What memoryBlockGetPtr and memoryBlockGetSize answer instead, for a host that
    // answers nonsense.
    std::optional<unsigned char *> reportedBytes;
    std::optional<int32_t> reportedSize;
};

// The host's BinaryStream: method kMethodWriteString, over memory or a file.
class BinaryStream : public ObjectBase {
public:
    BinaryStream() : ObjectBase("BinaryStream") {}
    explicit BinaryStream(FILE *file) : ObjectBase("BinaryStream"), file(file) {}
    PluginRoutine method(std::string_view declaration) override;
    void write(std::string_view data);

    FILE *file = nullptr; // borrowed; nil: the data collects in `data`
    std::string data;
    std::vector<size_t> writes; // length of each string received
    bool failed = false;        // a file write fell short
};

// Channels over open C files (standard input and output, for the command).
class FileReader : public ObjectBase {
public:
    explicit FileReader(FILE *file,
                        std::vector<std::string> interfaces = {kInterfaceStreamReader, kInterfaceBinaryStreamReader});
    PluginRoutine interface_routine(std::string_view interfaceName, std::string_view routineName) override;
    HostString read(int32_t count);
    int32_t last_error() const { return lastError; }
    FILE *file;
    int32_t lastError = 0;
};

class FileWriter : public ObjectBase {
public:
    explicit FileWriter(FILE *file,
                        std::vector<std::string> interfaces = {kInterfaceStreamWriter, kInterfaceBinaryStreamWriter});
    PluginRoutine interface_routine(std::string_view interfaceName, std::string_view routineName) override;
    void write(HostString s);
    FILE *file;
    bool failed = false;
};

// The object a routine was called on; a plug-in that calls a routine on an object
// that is not alive, or on another object than it was found for, is recorded, and
// the routine then does nothing.
template <class T>
T *routine_self(HostObject o)
{
    T *t = object_cast<T>(o);
    if (t == nullptr)
        host().violation("a routine called on an object that is not alive or not its own");
    return t;
}

// False, after recording it, when a string handed to `routine` is not alive.
bool require_live(HostString s, const char *routine);

// The routines of a channel class T, each calling T's own member on the object it
// is called on: ReadRoutine -> T::read(count), LastErrorRoutine -> T::last_error()
// (1 on a wrong object), WriteRoutine -> T::write(string).
template <class T>
HostString channel_read(HostObject o, PluginInteger count)
{
    T *channel = routine_self<T>(o);
    return channel ? channel->read(count) : nullptr;
}

template <class T>
PluginInteger channel_last_error(HostObject o)
{
    T *channel = routine_self<T>(o);
    return channel ? channel->last_error() : 1;
}

template <class T>
void channel_write(HostObject o, HostString s)
{
    if (T *channel = routine_self<T>(o))
        channel->write(s);
}

// What a reader channel answers for "Read" and "LastError", each unless hidden.
template <class T>
PluginRoutine reader_routine(std::string_view routineName, bool hideRead = false, bool hideLastError = false)
{
    if (routineName == kRoutineRead && !hideRead)
        return reinterpret_cast<PluginRoutine>(channel_read<T>);
    if (routineName == kRoutineLastError && !hideLastError)
        return reinterpret_cast<PluginRoutine>(channel_last_error<T>);
    return nullptr;
}

template <class T>
PluginRoutine writer_routine(std::string_view routineName)
{
    return routineName == kRoutineWrite ? reinterpret_cast<PluginRoutine>(channel_write<T>) : nullptr;
}

} // namespace plughost
