// The channel objects the stream classes read from and write to: open C files
// with the system's reason kept when a transfer fails, and counts of the bytes
// that crossed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "channels.h"

namespace command {

// A reader channel over a file. Bytes the command took from the file already (to
// look at them) come first.
class InputChannel : public plughost::ReaderChannel {
public:
    InputChannel(FILE *file, std::string taken);
    HostString read(int32_t count) override;
    int32_t last_error() override { return lastError; }

    uint64_t delivered = 0;
    int error = 0; // errno of a failed read, else 0
    int32_t lastError = 0;

private:
    FILE *file_;
    std::string taken_;
    std::string buffer_;
};

// A writer channel over a file, which also serves as a BinaryStream.
class OutputChannel : public plughost::WriterChannel {
public:
    explicit OutputChannel(FILE *file);
    void write(std::string_view bytes) override;

    uint64_t written = 0;
    int error = 0; // errno of the first failed write, else 0
    bool failed = false;

private:
    FILE *file_;
};

} // namespace command
