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

    FILE *file = nullptr;  // borrowed; nil: the data collects in `data`
    std::string data;
    std::vector<size_t> writes; // length of each string received
    bool failed = false;   // a file write fell short
};

// Channels over open C files (standard input and output, for the command).
class FileReader : public ObjectBase {
public:
    explicit FileReader(FILE *file, std::vector<std::string> interfaces = {kInterfaceStreamReader, kInterfaceBinaryStreamReader});
    PluginRoutine interface_routine(std::string_view interfaceName, std::string_view routineName) override;
    HostString read(int32_t count);
    FILE *file;
    int32_t lastError = 0;
};

class FileWriter : public ObjectBase {
public:
    explicit FileWriter(FILE *file, std::vector<std::string> interfaces = {kInterfaceStreamWriter, kInterfaceBinaryStreamWriter});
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

} // namespace plughost
