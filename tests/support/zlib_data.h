// Gzip and deflate data made and checked with zlib directly, independently of the
// plug-in: what the tests and fuzz targets hold its output and input against.
#pragma once

#include <cstdint>
#include <string>

uint32_t crc_of(const std::string &data);

// Little-endian 32-bit fields, as in the gzip trailer.
void put_u32le(std::string &out, uint32_t value);
uint32_t u32le_at(const std::string &data, size_t offset); // throws past the end

// Bare deflate data of `data`, deflated at `level` (6 is zlib's default).
std::string raw_deflate(const std::string &data, int level = 6);

// Inflates bare deflate data into *data; false unless the input is exactly one
// complete deflate stream. On false *data holds what inflated before the stop.
bool raw_inflate(const std::string &input, std::string *data);

// One gzip member around `data`, deflated at `level`; `flags` adds the optional
// header fields (0x02 header CRC, 0x04 extra, 0x08 name, 0x10 comment).
std::string gzip_member(const std::string &data, int level = 6, int flags = 0);

// Decodes one gzip member or several in a row into *data, with zlib's own gzip
// decoding (header CRC, CRC-32 and size checked); false unless the input is
// exactly such members and nothing else. `members`, when given, receives how many
// whole members were decoded.
bool gunzip_members(const std::string &input, std::string *data, int *members = nullptr);
