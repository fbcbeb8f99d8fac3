// Files as the verbs meet them: what is known of a path or an open file (kind,
// permission bits, owner, times, identity), the input opened for reading, and the
// standard streams in binary mode.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace command {

// Two names are the same file when these agree: device and inode, or on Windows
// volume serial number and file index.
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t index = 0;
    bool known = false;
    bool same_as(const FileIdentity &other) const
    {
        return known && other.known && volume == other.volume && index == other.index;
    }
};

struct Timestamp {
    int64_t seconds = 0;
    long nanoseconds = 0;
};

struct FileInfo {
    bool regular = false;
    bool directory = false;
    bool symbolicLink = false; // when asked without following links
    uint64_t links = 1;        // names of the file (hard links)
    uint32_t permissions = 0;  // the rwx bits
    uint32_t special = 0;      // set-user-ID (04000), set-group-ID (02000) and sticky (01000) bits
    uint64_t size = 0;
    int64_t owner = -1;
    int64_t group = -1;
    Timestamp accessed, modified;
    FileIdentity identity;
};

// What is known of `path`, following links or not; false with errno set when it cannot be told.
bool file_info(const std::string &path, bool followLinks, FileInfo &info);

// True when the caller may open the existing `path` for writing; false with errno set.
bool may_write_file(const std::string &path);

// Where `path` leads through symbolic links (the path itself when it is none): the
// last name of the chain, which need not exist.
std::string link_target(const std::string &path);

// True when `info` is the file standard output writes to.
bool is_standard_output(const FileInfo &info);

// An input file opened for reading, with what was known of it when it was opened.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // How the open meets a FIFO without a writer.
    enum Fifo {
        kReadAsEmpty,   // it opens at once and reads as empty (gzip's way)
        kWaitForWriter, // the open waits until a writer opens it (sort's way)
    };

    // Opens `path`; false after a message. Standard input when `path` is "-".
    bool open(const std::string &path, Fifo fifo = kReadAsEmpty);
    FILE *stream() const { return stream_; }
    const FileInfo &info() const { return info_; }
    const std::string &name() const { return name_; } // "stdin" for standard input

    // Reads up to `size` bytes into `bytes`; fewer at the end or when a read fails,
    // after which nothing more is read.
    size_t read(void *bytes, size_t size);
    int error() const { return error_; } // errno of the read that failed, 0 while none did

private:
    FILE *stream_ = nullptr;
    FileInfo info_;
    std::string name_;
    int error_ = 0;
};

// Standard input and output carry bytes unchanged (Windows translates by default).
void use_binary_stdio();
bool is_terminal(FILE *stream);

} // namespace command
