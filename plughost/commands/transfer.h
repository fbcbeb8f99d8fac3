// The work of plughost gzip and gunzip on one stream: its bytes through a
// ZStreamWriter or a ZStreamReader of KpZStream, over channel objects.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace command {

// Bytes taken in and given out by one transfer.
struct Transfer {
    uint64_t in = 0;
    uint64_t out = 0;
    bool inputFailed = false; // a read of the input failed: nothing more should be read
};

// The gzip header and trailer the writer adds to the compressed data.
constexpr uint64_t kGzipFraming = 18;

// Compresses `in` into `out` (bare deflate data with `raw`); false after a
// message naming `inName` or `outName`, whichever failed. When a read fails the
// output stops where it was: what was written stays, and no trailer follows, so
// that a reader sees the data cut; an input that fails before any byte was read
// writes nothing.
bool compress(FILE *in, const std::string &inName, uint64_t inputSize, FILE *out, const std::string &outName, bool raw,
              Transfer &transfer);

// Decompresses `in`, of which `taken` was read already, into `out` (nil: the data
// is only checked); false after a message naming the file that failed.
bool decompress(FILE *in, std::string taken, const std::string &inName, uint64_t inputSize, FILE *out,
                const std::string &outName, Transfer &transfer);

} // namespace command
