// Lean channel objects for the stream benchmarks: a writer that only counts what it
// receives, and a reader that serves bytes from memory. Unlike the scripted channels
// of plughost they keep no logs, so what they cost is the host's string traffic and
// nothing more.
#pragma once

#include <cstdint>
#include <string_view>

#include "host.h"

namespace bench {

// "Write" under "IBinaryStreamWriter": adds up the lengths of the strings it gets.
class CountingWriter : public plughost::ObjectBase {
public:
    CountingWriter() : ObjectBase("CountingWriter", {"IBinaryStreamWriter"}) {}
    PluginRoutine interface_routine(std::string_view interfaceName, std::string_view routineName) override;
    uint64_t bytes = 0;
};

// "Read" and "LastError" under "IBinaryStreamReader", over borrowed bytes.
class MemoryReader : public plughost::ObjectBase {
public:
    explicit MemoryReader(std::string_view data) : ObjectBase("MemoryReader", {"IBinaryStreamReader"}), data(data) {}
    PluginRoutine interface_routine(std::string_view interfaceName, std::string_view routineName) override;
    std::string_view data;
    size_t position = 0;
};

} // namespace bench
