// Gzip data made and checked with zlib directly, independently of the plug-in.
#pragma once

#include <cstdint>
#include <string>

// One gzip member around `data`, deflated at `level`; `flags` adds the optional
// header fields (0x02 header CRC, 0x04 extra, 0x08 name, 0x10 comment).
std::string gzip_member(const std::string &data, int level, int flags);

// Decodes a sequence of whole gzip members (CRC-32 and size checked); false unless
// the input is exactly that.
bool gunzip_members(const std::string &input, std::string *data);

// Inflates bare deflate data; false unless it is one complete deflate stream.
bool raw_inflate(const std::string &input, std::string *data);

uint32_t crc_of(const std::string &data);
