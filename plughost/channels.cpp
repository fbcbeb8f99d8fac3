#include "channels.h"

#include <algorithm>

namespace plughost {

Object Host::folder_item(const std::string &path) { return make<FolderItem>(path); }
Object Host::memory_block(int32_t size) { return make<MemoryBlock>(size); }

// The object a routine was called on; a plug-in that calls a routine on another
// object than it was found for is recorded, and the routine does nothing.
template <class T>
static T *self(HostObject o)
{
    T *t = host().is_live(o) ? object_cast<T>(o) : nullptr;
    if (t == nullptr)
        host().violation("a routine called on an object that is not alive or not its own");
    return t;
}

static void require_live(HostString s, const char *routine)
{
    if (s != nullptr && !host().is_live(s))
        host().violation(std::string(routine) + " received a string that is not alive");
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
    require_live(s, "BinaryStream.Write");
    if (auto *stream = self<BinaryStream>(o))
        stream->write(text_of(s));
}

PluginRoutine BinaryStream::method(std::string_view declaration)
{
    return declaration == "Write(data as String)" ? reinterpret_cast<PluginRoutine>(binary_stream_write) : nullptr;
}

// ---- ScriptedReader ----

ScriptedReader::ScriptedReader(std::string data, std::vector<std::string> interfaces)
    : ObjectBase("ScriptedReader", std::move(interfaces)), data(std::move(data))
{
}

HostString ScriptedReader::read(int32_t count)
{
    calls.emplace_back("Read");
    readCounts.push_back(count);
    int call = static_cast<int>(readCounts.size());
    if (failAtCall != 0 && (call == failAtCall || (failForever && call > failAtCall))) {
        lastError_ = failCode;
        return nilAtEnd ? nullptr : host().build_string("", 0);
    }
    lastError_ = 0;
    size_t want = static_cast<size_t>(std::max(count, 0));
    if (!blockSizes.empty()) {
        size_t i = std::min(readCounts.size() - 1, blockSizes.size() - 1);
        want = std::min(want, static_cast<size_t>(std::max(blockSizes[i], 0)));
    }
    if (call == oversizeAtCall)
        want = static_cast<size_t>(std::max(count, 0)) + static_cast<size_t>(oversizeBy);
    size_t n = std::min(want, data.size() - position);
    if (call == oversizeAtCall && n < want) {
        std::string padded = data.substr(position, n) + std::string(want - n, 'x');
        position += n;
        return host().build_string(padded.data(), static_cast<int32_t>(padded.size()));
    }
    if (n == 0 && nilAtEnd)
        return nullptr;
    HostString s = host().build_string(data.data() + position, static_cast<int32_t>(n));
    position += n;
    return s;
}

int32_t ScriptedReader::last_error()
{
    calls.emplace_back("LastError");
    return lastError_;
}

static HostString scripted_read(HostObject o, PluginInteger count)
{
    auto *reader = self<ScriptedReader>(o);
    return reader ? reader->read(count) : nullptr;
}

static PluginInteger scripted_last_error(HostObject o)
{
    auto *reader = self<ScriptedReader>(o);
    return reader ? reader->last_error() : 1;
}

PluginRoutine ScriptedReader::interface_routine(std::string_view interfaceName, std::string_view routineName)
{
    if (!implements(interfaceName))
        return nullptr;
    if (routineName == "Read" && !hideRead)
        return reinterpret_cast<PluginRoutine>(scripted_read);
    if (routineName == "LastError" && !hideLastError)
        return reinterpret_cast<PluginRoutine>(scripted_last_error);
    return nullptr;
}

// ---- ScriptedWriter ----

ScriptedWriter::ScriptedWriter(std::vector<std::string> interfaces)
    : ObjectBase("ScriptedWriter", std::move(interfaces))
{
}

void ScriptedWriter::write(HostString s)
{
    require_live(s, "Write");
    std::string_view bytes = text_of(s);
    data.append(bytes);
    writes.push_back(bytes.size());
}

static void scripted_write(HostObject o, HostString s)
{
    if (auto *writer = self<ScriptedWriter>(o))
        writer->write(s);
}

PluginRoutine ScriptedWriter::interface_routine(std::string_view interfaceName, std::string_view routineName)
{
    if (implements(interfaceName) && routineName == "Write")
        return reinterpret_cast<PluginRoutine>(scripted_write);
    return nullptr;
}

// ---- ScriptedIterator ----

ScriptedIterator::ScriptedIterator(std::vector<std::optional<std::string>> items)
    : ObjectBase("ScriptedIterator", {"IStringIterator"}), items(std::move(items))
{
}

static PluginBoolean iterator_has_next(HostObject o)
{
    auto *it = self<ScriptedIterator>(o);
    if (it == nullptr)
        return 0;
    it->calls.emplace_back("HasNext");
    return it->next < it->items.size() ? 1 : 0;
}

static HostString iterator_get_next(HostObject o)
{
    auto *it = self<ScriptedIterator>(o);
    if (it == nullptr)
        return nullptr;
    it->calls.emplace_back("GetNext");
    if (it->next >= it->items.size())
        return nullptr;
    const std::optional<std::string> &item = it->items[it->next++];
    return item ? host().build_string(item->data(), static_cast<int32_t>(item->size())) : nullptr;
}

PluginRoutine ScriptedIterator::method(std::string_view declaration)
{
    if (declaration == "HasNext() as Boolean" && !hideHasNext)
        return reinterpret_cast<PluginRoutine>(iterator_has_next);
    if (declaration == "GetNext() as String" && !hideGetNext)
        return reinterpret_cast<PluginRoutine>(iterator_get_next);
    return nullptr;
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

static HostString file_read(HostObject o, PluginInteger count)
{
    auto *reader = self<FileReader>(o);
    return reader ? reader->read(count) : nullptr;
}

static PluginInteger file_last_error(HostObject o)
{
    auto *reader = self<FileReader>(o);
    return reader ? reader->lastError : 1;
}

PluginRoutine FileReader::interface_routine(std::string_view interfaceName, std::string_view routineName)
{
    if (!implements(interfaceName))
        return nullptr;
    if (routineName == "Read")
        return reinterpret_cast<PluginRoutine>(file_read);
    if (routineName == "LastError")
        return reinterpret_cast<PluginRoutine>(file_last_error);
    return nullptr;
}

FileWriter::FileWriter(FILE *file, std::vector<std::string> interfaces)
    : ObjectBase("FileWriter", std::move(interfaces)), file(file)
{
}

void FileWriter::write(HostString s)
{
    require_live(s, "Write");
    std::string_view bytes = text_of(s);
    if (fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        failed = true;
}

static void file_write(HostObject o, HostString s)
{
    if (auto *writer = self<FileWriter>(o))
        writer->write(s);
}

PluginRoutine FileWriter::interface_routine(std::string_view interfaceName, std::string_view routineName)
{
    if (implements(interfaceName) && routineName == "Write")
        return reinterpret_cast<PluginRoutine>(file_write);
    return nullptr;
}

} // namespace plughost
