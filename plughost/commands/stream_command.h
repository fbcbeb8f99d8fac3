// What plughost gzip and gunzip share: their common arguments, binary standard
// streams, a progress line, and an output that goes away unless the command
// succeeds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "host.h"

namespace stream_command {

// Block size of every transfer between the commands and the stream objects.
constexpr int32_t kBlockSize = 64 * 1024;

// The arguments both commands take: -c, -f and one FILE ('-' for standard input).
struct Options {
    const char *path = nullptr; // nil: standard input, which writes to standard output
    bool toStdout = false;
    bool force = false;
};

// What a command's own argument parser answers when `arg` is none of its own.
constexpr int kNotMine = -1;

// Parses argv[1..] into `o`, offering each argument that is not -c, -f or the
// first FILE to `own` (nil: none), which answers 0 when it took the argument, an
// exit status after its own message, or kNotMine. Answers 0 when every argument
// was understood, else the exit status, after a message with `usage`.
int parse_arguments(const char *command, const char *usage, int argc, char **argv, Options &o,
                    const std::function<int(const char *arg)> &own = nullptr);

// False after a message when the output file exists and -f was not given.
bool may_create(const char *command, const Options &o, const std::string &outPath);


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

// Where a command writes: standard output with -c, else the file `path`, which is
// removed when the command ends without finishing well. The file is opened here
// (open) or by the plug-in, through a FolderItem.
class Output {
public:
    Output(const Options &o, std::string path);
    ~Output();
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    // Opens the file for writing (standard output is open already); false after a message.
    bool open(const char *command);
    // Standard output, the file once opened, or nil when the plug-in writes it.
    FILE *stream() const { return stream_; }
    // "standard output" or the file's path, for messages.
    const char *name() const;

    // Ends the transfer: flushes standard output or closes the file. Unless the
    // transfer failed already (`ok` false, after its message), output that did not
    // reach its place (or `lost`, seen by a channel) is reported. The file is kept
    // only when the answer is true.
    bool finish(const char *command, bool ok, bool lost = false);

private:
    bool close();

    std::string path_;
    FILE *stream_;
    bool kept_ = false;
};

// A message for a stream object's LastError value.
std::string describe_error(int32_t lastError);

// The bytes of a MemoryBlock the host made.
unsigned char *block_bytes(const plughost::Object &block);

} // namespace stream_command
