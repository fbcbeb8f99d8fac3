#include "channels.h"

#include <algorithm>

namespace plughost {

Object Host::folder_item(const std::string &path) { return make<FolderItem>(path); }
Object Host::memory_block(int32_t size) { return make<MemoryBlock>(size); }

bool require_live(HostString s, const char *routine)
{
    if (s == nullptr || host().is_live(s))
        return true;
    host().violation(std::string(routine) + " received a string that is not alive");
    return false;
}

// ---- BinaryStream ----

void BinaryStream::write(std::string_view bytes)
{
    writes.push_back(bytes.size());
    if (file == nullptr)
        data.append(bytes);
    else if (fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        failed = true;
}

static void binary_stream_write(HostObject o, HostString s)
{
    if (!require_live(s, "BinaryStream.Write"))
        return;
    if (auto *stream = routine_self<BinaryStream>(o))
        stream->write(text_of(s));
}

PluginRoutine BinaryStream::method(std::string_view declaration)
{
    return declaration == kMethodWriteString ? reinterpret_cast<PluginRoutine>(binary_stream_write) : nullptr;
}

// ---- Channels over C files ----

FileReader::FileReader(FILE *file, std::vector<std::string> interfaces)
    : ObjectBase("FileReader", std::move(interfaces)), file(file)
{
}

HostString FileReader::read(int32_t count)
{
    HostString s = host().build_string(nullptr, std::max(count, 0));
    if (s == nullptr)
        return nullptr;
    size_t n = fread(reinterpret_cast<char *>(s->storage) + 1, 1, static_cast<size_t>(s->length), file);
    lastError = n == 0 && ferror(file) ? 1 : 0;
    s->length = static_cast<PluginWord>(n);
    return s;
}

PluginRoutine FileReader::interface_routine(std::string_view interfaceName, std::string_view routineName)
{
    return implements(interfaceName) ? reader_routine<FileReader>(routineName) : nullptr;
}

FileWriter::FileWriter(FILE *file, std::vector<std::string> interfaces)
    : ObjectBase("FileWriter", std::move(interfaces)), file(file)
{
}

void FileWriter::write(HostString s)
{
    if (!require_live(s, kRoutineWrite))
        return;
    std::string_view bytes = text_of(s);
    if (fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        failed = true;
}

PluginRoutine FileWriter::interface_routine(std::string_view interfaceName, std::string_view routineName)
{
    return implements(interfaceName) ? writer_routine<FileWriter>(routineName) : nullptr;
}

} // namespace plughost
