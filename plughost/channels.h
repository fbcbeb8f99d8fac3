// Host classes the plug-ins meet, and the channel objects that host-language code
// offers them as interface routines: a reader answering "Read" and "LastError", a
// writer answering "Write". The command's file channels, the benchmarks' memory
// channels and the tests' scripted ones are all instances of these two.
#pragma once

#include <optional>
#include <string>
#include <string_view>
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

// "Read" and "LastError" under the interfaces it lists (by default IStreamReader and
// IBinaryStreamReader).
class ReaderChannel : public ObjectBase {
public:
    explicit ReaderChannel(std::string className, std::vector<std::string> interfaces = {kInterfaceStreamReader,
                                                                                         kInterfaceBinaryStreamReader});
    PluginRoutine interface_routine(std::string_view interfaceName, std::string_view routineName) override;

    // A new string of the bytes read, with one reference for the caller, or nil.
    virtual HostString read(int32_t count) = 0;
    virtual int32_t last_error() = 0;
};

// "Write" under the interfaces it lists (by default IStreamWriter and
// IBinaryStreamWriter), and as the method kMethodWriteString when the channel
// serves as a BinaryStream too.
class WriterChannel : public ObjectBase {
public:
    enum class Method { None, WriteString };
    explicit WriterChannel(std::string className,
                           std::vector<std::string> interfaces = {kInterfaceStreamWriter, kInterfaceBinaryStreamWriter},
                           Method method = Method::None);
    PluginRoutine interface_routine(std::string_view interfaceName, std::string_view routineName) override;
    PluginRoutine method(std::string_view declaration) override;

    // The text of each live string handed to the routine; a string not alive is
    // recorded and not written.
    virtual void write(std::string_view bytes) = 0;

private:
    Method method_;
};

// The host's BinaryStream: method kMethodWriteString, collecting what it gets.
class BinaryStream : public WriterChannel {
public:
    BinaryStream() : WriterChannel("BinaryStream", {}, Method::WriteString) {}
    void write(std::string_view bytes) override;

    std::string data;
    std::vector<size_t> writes; // length of each string received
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

} // namespace plughost
