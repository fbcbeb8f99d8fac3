#include "bench_channels.h"

#include <algorithm>

namespace bench {

namespace {

void counting_write(HostObject o, HostString s)
{
    plughost::object_cast<CountingWriter>(o)->bytes += plughost::text_of(s).size();
}

// Answers a new string of at most count bytes, with one reference for the caller.
HostString memory_read(HostObject o, PluginInteger count)
{
    auto *reader = plughost::object_cast<MemoryReader>(o);
    size_t n = std::min(static_cast<size_t>(std::max(count, 0)), reader->data.size() - reader->position);
    HostString s = plughost::host().build_string(reader->data.data() + reader->position, static_cast<int32_t>(n));
    reader->position += n;
    return s;
}

PluginInteger memory_last_error(HostObject) { return 0; }

} // namespace

PluginRoutine CountingWriter::interface_routine(std::string_view interfaceName, std::string_view routineName)
{
    if (implements(interfaceName) && routineName == "Write")
        return reinterpret_cast<PluginRoutine>(counting_write);
    return nullptr;
}

PluginRoutine MemoryReader::interface_routine(std::string_view interfaceName, std::string_view routineName)
{
    if (!implements(interfaceName))
        return nullptr;
    if (routineName == "Read")
        return reinterpret_cast<PluginRoutine>(memory_read);
    if (routineName == "LastError")
        return reinterpret_cast<PluginRoutine>(memory_last_error);
    return nullptr;
}

} // namespace bench
