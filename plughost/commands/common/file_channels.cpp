#include "file_channels.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace command {

namespace {

// The channel a routine was called on; a routine called on anything else is a
// misuse the host records, and does nothing.
template <class T>
T *self(HostObject o)
{
    T *t = plughost::host().is_live(o) ? plughost::object_cast<T>(o) : nullptr;
    if (t == nullptr)
        plughost::host().violation("a channel routine called on an object that is not alive or not its own");
    return t;
}

HostString channel_read(HostObject o, PluginInteger count)
{
    auto *channel = self<InputChannel>(o);
    return channel ? channel->read(count) : nullptr;
}

PluginInteger channel_last_error(HostObject o)
{
    auto *channel = self<InputChannel>(o);
    return channel ? channel->lastError : 1;
}

void channel_write(HostObject o, HostString s)
{
    if (auto *channel = self<OutputChannel>(o))
        channel->write(s);
}

} // namespace

InputChannel::InputChannel(FILE *file, std::string taken)
    : ObjectBase("InputChannel", {"IStreamReader", "IBinaryStreamReader"}), file_(file), taken_(std::move(taken))
{
}

HostString InputChannel::read(int32_t count)
{
    const size_t want = static_cast<size_t>(std::max(count, 0));
    buffer_.resize(want);
    const size_t fromTaken = std::min(want, taken_.size());
    memcpy(buffer_.data(), taken_.data(), fromTaken);
    taken_.erase(0, fromTaken);
    size_t n = fromTaken;
    if (n < want) {
        errno = 0;
        n += fread(buffer_.data() + n, 1, want - n, file_);
        if (n < want && ferror(file_) && error == 0)
            error = errno != 0 ? errno : EIO;
    }
    lastError = n == 0 && error != 0 ? 1 : 0;
    delivered += n;
    return plughost::host().build_string(buffer_.data(), static_cast<int32_t>(n));
}

PluginRoutine InputChannel::interface_routine(std::string_view interfaceName, std::string_view routineName)
{
    if (!implements(interfaceName))
        return nullptr;
    if (routineName == "Read")
        return reinterpret_cast<PluginRoutine>(channel_read);
    if (routineName == "LastError")
        return reinterpret_cast<PluginRoutine>(channel_last_error);
    return nullptr;
}

OutputChannel::OutputChannel(FILE *file)
    : ObjectBase("OutputChannel", {"IStreamWriter", "IBinaryStreamWriter"}), file_(file)
{
}

void OutputChannel::write(HostString s)
{
    const std::string_view bytes = plughost::text_of(s);
    if (failed)
        return;
    errno = 0;
    if (fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        failed = true;
        error = errno != 0 ? errno : EIO;
        return;
    }
    written += bytes.size();
}

PluginRoutine OutputChannel::interface_routine(std::string_view interfaceName, std::string_view routineName)
{
    if (implements(interfaceName) && routineName == "Write")
        return reinterpret_cast<PluginRoutine>(channel_write);
    return nullptr;
}

PluginRoutine OutputChannel::method(std::string_view declaration)
{
    return declaration == "Write(data as String)" ? reinterpret_cast<PluginRoutine>(channel_write) : nullptr;
}

} // namespace command
