// The channel objects the stream classes read from and write to: open C files
// with the system's reason kept when a transfer fails, and counts of the bytes
// that crossed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "channels.h"
#include "files.h"

namespace command {

// A reader channel over an input file, borrowed for the channel's life. Bytes the
// command took from the file already (to look at them) come first; once a read of
// the file failed, the channel delivers nothing more.
class InputChannel : public plughost::ReaderChannel {
public:
    InputChannel(InputFile &file, std::string taken);
    HostString read(int32_t count) override;
    int32_t last_error() override { return lastError; }
    int error() const { return file_.error(); } // errno of the read that failed, else 0

    uint64_t delivered = 0;
    int32_t lastError = 0;

private:
    InputFile &file_;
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
