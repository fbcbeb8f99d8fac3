// Gzip and deflate data made and checked with zlib directly, independently of the
// plug-in: what the tests, fuzz targets and benchmarks hold its output and input
// against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

uint32_t crc_of(const std::string &data);

// Little-endian 32-bit fields, as in the gzip trailer.
void put_u32le(std::string &out, uint32_t value);
uint32_t u32le_at(const std::string &data, size_t offset); // throws past the end

// Bare deflate data of `data`, deflated at `level` (6 is zlib's default).
std::string raw_deflate(const std::string &data, int level = 6);

// zlib's deflate of a writer's calls: deflateInit2(level, Z_DEFLATED, windowBits,
// 8, Z_DEFAULT_STRATEGY); each step's data with Z_NO_FLUSH, after a level change
// (Z_BLOCK, then deflateParams) unless its level is kNoChange or the one in
// effect, followed by a
// Z_SYNC_FLUSH when it asks; then a close's Z_FULL_FLUSH and Z_FINISH. Empty when
// zlib refuses any of it.
constexpr int kNoChange = -100;
constexpr int kBareDeflate = -15;
constexpr int kZlibWrapper = 15;
struct Step {
    int level;
    std::string data;
    bool flushAfter = false;
};
std::string zlib_deflate(int level, const std::vector<Step> &steps, int windowBits);

// One zlib stream (RFC 1950) of `data`, made by zlib at `level` with `strategy`.
std::string zlib_stream(const std::string &data, int level = 6, int strategy = 0);

// The Adler-32 of `data`, as a zlib trailer holds it (big-endian there).
uint32_t adler_of(const std::string &data);

// Inflates one zlib stream into *data; false unless the input is exactly that.
bool zlib_inflate(const std::string &input, std::string *data);

// Inflates bare deflate data into *data; false unless the input is exactly one
// complete deflate stream. On false *data holds what inflated before the stop.
bool raw_inflate(const std::string &input, std::string *data);

// A gzip member put together field by field around the deflate data of `data`:
// every optional header field the flags ask for, and a trailer that can be made
// wrong on purpose.
struct GzipMember {
    std::string data;
    int level = 6;  // deflate level
    int method = 8; // 8 is deflate, the only method readers take
    int flags = 0;  // FTEXT 0x01, FHCRC 0x02, FEXTRA 0x04, FNAME 0x08, FCOMMENT 0x10
    std::string extra = std::string("ex\0tra", 6);
    std::string name = "name.txt";
    std::string comment = "a comment";
    uint32_t mtime = 0x04030201; // the header's modification time
    uint32_t crcXor = 0;         // corrupts the trailer's CRC-32
    uint32_t sizeXor = 0;        // corrupts the trailer's size
    std::string header() const;  // with the true header CRC when FHCRC is set
    std::string bytes() const;
};
constexpr int kAllOptionalFields = 0x1f;

// One intact gzip member around `data`, deflated at `level`, with the optional
// header fields `flags` asks for.
std::string gzip_member(const std::string &data, int level = 6, int flags = 0);

// Decodes one gzip member or several in a row into *data, with zlib's own gzip
// decoding (header CRC, CRC-32 and size checked); false unless the input is
// exactly such members and nothing else. `members`, when given, receives how many
// whole members were decoded.
bool gunzip_members(const std::string &input, std::string *data, int *members = nullptr);
