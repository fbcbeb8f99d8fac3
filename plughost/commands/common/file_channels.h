// The channel objects the stream classes read from and write to: open C files
// with the system's reason kept when a transfer fails, and counts of the bytes
// that crossed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "host.h"

namespace command {

// "Read" and "LastError" under IStreamReader and IBinaryStreamReader. Bytes the
// command took from the file already (to look at them) come first.
class InputChannel : public plughost::ObjectBase {
public:
    InputChannel(FILE *file, std::string taken);
    PluginRoutine interface_routine(std::string_view interfaceName, std::string_view routineName) override;
    HostString read(int32_t count);

    uint64_t delivered = 0;
    int error = 0; // errno of a failed read, else 0
    int32_t lastError = 0;

private:
    FILE *file_;
    std::string taken_;
    std::string buffer_;
};

// "Write" under IStreamWriter and IBinaryStreamWriter, and a BinaryStream's
// "Write(data as String)".
class OutputChannel : public plughost::ObjectBase {
public:
    explicit OutputChannel(FILE *file);
    PluginRoutine interface_routine(std::string_view interfaceName, std::string_view routineName) override;
    PluginRoutine method(std::string_view declaration) override;
    void write(HostString s);

    uint64_t written = 0;
    int error = 0; // errno of the first failed write, else 0
    bool failed = false;

private:
    FILE *file_;
};

} // namespace command
