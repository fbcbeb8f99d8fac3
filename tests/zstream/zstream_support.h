// What the stream class tests share: the plug-in loaded into plughost, temporary
// files, and gzip data made and checked in-process with zlib.
#pragma once

#include <cstdint>
#include <string>

#include "host_fixture.h"

// Every test starts with KpZStream loaded and a fresh host; references must
// balance at the end.
class ZStreamTest : public HostTest {
protected:
    void SetUp() override;
};

// A file path of its own in the temporary folder, removed when it goes.
class TempPath {
public:
    explicit TempPath(const std::string &suffix = "");
    ~TempPath();
    TempPath(const TempPath &) = delete;
    TempPath &operator=(const TempPath &) = delete;
    const std::string &str() const { return path_; }

private:
    std::string path_;
};

std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &data);
bool file_exists(const std::string &path);

// Data.
std::string sample_text(size_t size); // compressible, deterministic
uint32_t crc_of(const std::string &data);
uint32_t u32le_at(const std::string &data, size_t offset);

// A gzip member of data, made by zlib itself.
std::string gzip_member(const std::string &data, int level = 6);
// Bare deflate data back to what it holds; false unless it is one complete stream.
bool raw_inflate(const std::string &compressed, std::string *data);
// One gzip member or several in a row, decoded by zlib with every check; false
// unless the whole input is such members.
bool gunzip_all(const std::string &gzip, std::string *data);

// True when `program` can be run from the shell (for gzip -t, pigz).
bool have_program(const char *program);
