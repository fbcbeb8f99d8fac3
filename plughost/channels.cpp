#include "channels.h"

namespace plughost {

Object Host::folder_item(const std::string &path) { return make<FolderItem>(path); }
Object Host::memory_block(int32_t size) { return make<MemoryBlock>(size); }

// ---- Readers ----

namespace {

HostString channel_read(HostObject o, PluginInteger count)
{
    ReaderChannel *channel = routine_self<ReaderChannel>(o);
    return channel ? channel->read(count) : nullptr;
}

// 1 on a wrong object, so that a reader found for another object reads as failed.
PluginInteger channel_last_error(HostObject o)
{
    ReaderChannel *channel = routine_self<ReaderChannel>(o);
    return channel ? channel->last_error() : 1;
}

} // namespace

ReaderChannel::ReaderChannel(std::string className, std::vector<std::string> interfaces)
    : ObjectBase(std::move(className), std::move(interfaces))
{
}

PluginRoutine ReaderChannel::interface_routine(std::string_view interfaceName, std::string_view routineName)
{
    if (!implements(interfaceName))
        return nullptr;
    if (routineName == kRoutineRead)
        return reinterpret_cast<PluginRoutine>(channel_read);
    if (routineName == kRoutineLastError)
        return reinterpret_cast<PluginRoutine>(channel_last_error);
    return nullptr;
}

// ---- Writers ----

namespace {

void channel_write(HostObject o, HostString s)
{
    WriterChannel *channel = routine_self<WriterChannel>(o);
    if (channel == nullptr)
        return;
    if (s != nullptr && !host().is_live(s)) {
        host().violation(channel->class_name() + ".Write received a string that is not alive");
        return;
    }
    channel->write(text_of(s));
}

} // namespace

WriterChannel::WriterChannel(std::string className, std::vector<std::string> interfaces, Method method)
    : ObjectBase(std::move(className), std::move(interfaces)), method_(method)
{
}

PluginRoutine WriterChannel::interface_routine(std::string_view interfaceName, std::string_view routineName)
{
    bool served = implements(interfaceName) && routineName == kRoutineWrite;
    return served ? reinterpret_cast<PluginRoutine>(channel_write) : nullptr;
}

PluginRoutine WriterChannel::method(std::string_view declaration)
{
    bool served = method_ == Method::WriteString && declaration == kMethodWriteString;
    return served ? reinterpret_cast<PluginRoutine>(channel_write) : nullptr;
}

void BinaryStream::write(std::string_view bytes)
{
    writes.push_back(bytes.size());
    data.append(bytes);
}

} // namespace plughost
