// Host classes the plug-ins meet, and host-language objects built in C++ that act as
// channels and iterators, with scripted behaviour and call logs.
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

// The host's BinaryStream: method "Write(data as String)", over memory or a file.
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

// A reader channel: "Read" and "LastError" under the interfaces it lists.
class ScriptedReader : public ObjectBase {
public:
    explicit ScriptedReader(std::string data,
                            std::vector<std::string> interfaces = {"IStreamReader", "IBinaryStreamReader"});
    PluginRoutine interface_routine(std::string_view interfaceName, std::string_view routineName) override;

    // Script. Block sizes are used in turn, the last one repeating; none means "as
    // much as asked". Calls are numbered from 1.
    std::string data;
    std::vector<int32_t> blockSizes;
    int failAtCall = 0;          // this Read delivers nothing and LastError answers failCode
    bool failForever = false;    // ... and so does every Read after it
    int32_t failCode = 5;
    int oversizeAtCall = 0;      // this Read answers `oversizeBy` more bytes than asked
    int32_t oversizeBy = 1;
    bool nilAtEnd = false;       // answer the nil string instead of an empty one
    bool hideLastError = false;  // no "LastError" routine
    bool hideRead = false;       // no "Read" routine

    // Log.
    std::vector<int32_t> readCounts; // count asked by each Read
    std::vector<std::string> calls;  // "Read" and "LastError", in order
    size_t position = 0;             // bytes delivered so far

    HostString read(int32_t count);
    int32_t last_error();

private:
    int32_t lastError_ = 0;
};

// A writer channel: "Write" under the interfaces it lists; collects what it gets.
class ScriptedWriter : public ObjectBase {
public:
    explicit ScriptedWriter(std::vector<std::string> interfaces = {"IStreamWriter", "IBinaryStreamWriter"});
    PluginRoutine interface_routine(std::string_view interfaceName, std::string_view routineName) override;
    void write(HostString s);

    std::string data;
    std::vector<size_t> writes; // length of each string received
};

// A string iterator: methods "HasNext() as Boolean" and "GetNext() as String".
class ScriptedIterator : public ObjectBase {
public:
    explicit ScriptedIterator(std::vector<std::optional<std::string>> items);
    PluginRoutine method(std::string_view declaration) override;

    std::vector<std::optional<std::string>> items; // nullopt yields the nil string
    size_t next = 0;
    std::vector<std::string> calls;
    bool hideHasNext = false;
    bool hideGetNext = false;
};

// Channels over open C files (standard input and output, for the command).
class FileReader : public ObjectBase {
public:
    explicit FileReader(FILE *file, std::vector<std::string> interfaces = {"IStreamReader", "IBinaryStreamReader"});
    PluginRoutine interface_routine(std::string_view interfaceName, std::string_view routineName) override;
    HostString read(int32_t count);
    FILE *file;
    int32_t lastError = 0;
};

class FileWriter : public ObjectBase {
public:
    explicit FileWriter(FILE *file, std::vector<std::string> interfaces = {"IStreamWriter", "IBinaryStreamWriter"});
    PluginRoutine interface_routine(std::string_view interfaceName, std::string_view routineName) override;
    void write(HostString s);
    FILE *file;
    bool failed = false;
};

} // namespace plughost
