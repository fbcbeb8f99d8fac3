// What the stream class tests share: the plug-in loaded into plughost, temporary
// files, sample data, and gzip data made and checked in-process with zlib.
#pragma once

#include <cstdint>
#include <string>

#include "host_fixture.h"
#include "files.h"
#include "sample_data.h"
#include "zlib_data.h"

// Declarations that several of the stream classes share.
constexpr const char *kOverFile = "Constructor(f as FolderItem,write as Boolean)";
constexpr const char *kRead = "Read(count as Integer) as String";
constexpr const char *kWrite = "Write(data as String)";
constexpr const char *kLastError = "LastError() as Integer";

// Reads a ZStream or ZStreamReader dry by Read in pieces of `piece` bytes.
std::string read_all(const plughost::Object &stream, int32_t piece);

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

// True when `program` can be run from the shell (for gzip -t, pigz).
bool have_program(const char *program);
