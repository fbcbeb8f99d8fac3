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
};

// The gzip header and trailer the writer adds to the compressed data.
constexpr uint64_t kGzipFraming = 18;

// Compresses `in` into `out` (bare deflate data with `raw`); false after a
// message naming `inName` or `outName`, whichever failed.
bool compress(FILE *in, const std::string &inName, uint64_t inputSize, FILE *out, const std::string &outName, bool raw,
              Transfer &transfer);

// Decompresses `in`, of which `taken` was read already, into `out` (nil: the data
// is only checked); false after a message naming the file that failed.
bool decompress(FILE *in, std::string taken, const std::string &inName, uint64_t inputSize, FILE *out,
                const std::string &outName, Transfer &transfer);

} // namespace command
