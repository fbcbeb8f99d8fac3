// The work of plughost gzip and gunzip on one stream: its bytes through a
// ZStreamWriter or a ZStreamReader of KpZStream, over channel objects.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "common/files.h"

namespace command {

// The stream formats, numbered as the stream classes take them.
enum class Format : int32_t { Gzip = 0, Zlib = 1, Deflate = 2 };

// The header and trailer bytes a format adds to the deflate data.
uint64_t framing_of(Format format);

// Bytes taken in and given out by one transfer, and the framing among the compressed ones.
struct Transfer {
    uint64_t in = 0;
    uint64_t out = 0;
    uint64_t framing = 0;
    bool inputFailed = false;     // a read of the input failed: nothing more should be read
    bool trailingGarbage = false; // bytes other than zeros followed the last member, and were dropped
    bool trailingIgnored = false; // input followed the end of a zlib stream, and was not read
};

// Compresses `in` into `out` in `format` at `level` (1 to 9); false after a
// message naming `in` or `outName`, whichever failed. When a read fails the
// output stops where it was: what was written stays, and no trailer follows, so
// that a reader sees the data cut; an input that fails before any byte was read
// writes nothing.
bool compress(InputFile &in, uint64_t inputSize, FILE *out, const std::string &outName, Format format, int level,
              Transfer &transfer);

// What the header of the first member stores.
struct StoredHeader {
    std::string name;  // as stored (ISO 8859-1), empty when none
    uint32_t time = 0; // seconds since 1970, 0 when none
};

// A decompression of `in` (borrowed for its life) in `format` (gzip or zlib), of
// which `taken` was read already: made, it has read the first header, so that what
// a gzip header stores is known before any output is.
class Decompression {
public:
    Decompression(InputFile &in, std::string taken, Format format);
    ~Decompression();
    Decompression(const Decompression &) = delete;
    Decompression &operator=(const Decompression &) = delete;

    StoredHeader header() const;

    // Decompresses into `out` (nil: the data is only checked); false after a
    // message naming the file that failed. Bytes after the last member are
    // written only with `keepTrailing`; otherwise they are dropped, and
    // transfer.trailingGarbage says whether any of them was not zero.
    bool run(const std::string &inName, uint64_t inputSize, FILE *out, const std::string &outName, bool keepTrailing,
             Transfer &transfer);

private:
    struct Reader;
    std::unique_ptr<Reader> reader_;
    Format format_;
};

} // namespace command
