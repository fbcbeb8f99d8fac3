// What plughost gzip and gunzip share: binary standard streams, a progress line,
// an output file that goes away unless the command succeeds, and the loading of
// KpZStream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "host.h"

namespace stream_command {

// Block size of every transfer between the commands and the stream objects.
constexpr int32_t kBlockSize = 64 * 1024;

// Standard input and output carry bytes unchanged (Windows translates by default).
void use_binary_stdio();

// The size of a regular file, or 0 when it is none or cannot be told.
uint64_t regular_file_size(const char *path);
bool exists(const std::string &path);

// A line on standard error that follows a long transfer, shown only when standard
// error is a terminal and the input is large. It is redrawn each time the count
// passes another `step` bytes, so its cost does not depend on the block size.
class Progress {
public:
    Progress(const char *verb, std::string name, uint64_t inputSize, uint64_t step);
    ~Progress();
    void advance(uint64_t bytes, uint64_t total);

private:
    const char *verb_;
    std::string name_;
    uint64_t inputSize_;
    uint64_t step_;
    uint64_t next_;
    bool shown_;
};

// A file the command creates: removed when the command ends without keep(). An
// empty path names no file.
class OutputFile {
public:
    explicit OutputFile(std::string path) : path_(std::move(path)) {}
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    const std::string &path() const { return path_; }
    void keep() { kept_ = true; }

private:
    std::string path_;
    bool kept_ = false;
};

// A message for a stream object's LastError value.
std::string describe_error(int32_t lastError);

// The bytes of a MemoryBlock the host made.
unsigned char *block_bytes(const plughost::Object &block);

} // namespace stream_command
