// Lean channel objects for the stream benchmarks: a writer that only counts what it
// receives, and a reader that serves bytes from memory. Unlike the scripted channels
// of the tests they keep no logs, so what they cost is the host's string traffic and
// nothing more.
#pragma once

#include <cstdint>
#include <string_view>

#include "channels.h"

namespace bench {

// "Write" under "IBinaryStreamWriter": adds up the lengths of the strings it gets.
class CountingWriter : public plughost::WriterChannel {
public:
    CountingWriter() : WriterChannel("CountingWriter", {kInterfaceBinaryStreamWriter}) {}
    void write(std::string_view bytes) override { this->bytes += bytes.size(); }
    uint64_t bytes = 0;
};

// "Read" and "LastError" under "IBinaryStreamReader", over borrowed bytes.
class MemoryReader : public plughost::ReaderChannel {
public:
    explicit MemoryReader(std::string_view data)
        : ReaderChannel("MemoryReader", {kInterfaceBinaryStreamReader}), data(data)
    {
    }
    HostString read(int32_t count) override;
    int32_t last_error() override { return 0; }
    std::string_view data;
    size_t position = 0;
};

} // namespace bench
