/*
 * Builds gzip members from chosen parts and decodes gzip or bare deflate with zlib itself. A
 * member is a handwritten header, the output of raw_deflate, then CRC and length. Both decoders go
 * through inflate_one, which handles a single stream and answers how much input it used;
 * gunzip_members steps from member to member by that figure.
 */
#include "gzip_data.h"

#include <zlib.h>

namespace {

void put_u32le(std::string &out, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((v >> shift) & 0xff));
}

std::string raw_deflate(const std::string &data, int level)
{
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives room for the worst case, so the single Z_FINISH call below can finish.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Inflates from `input` with zlib's own gzip decoding (windowBits 15 + 16) or raw;
// answers the bytes of input consumed, or -1 on a damaged or incomplete stream.
long inflate_one(const std::string &input, size_t from, int windowBits, std::string *data)
{
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK)
        return -1;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.data() + from));
    z.avail_in = static_cast<uInt>(input.size() - from);
    unsigned char chunk[16384];
    int r = Z_OK;
    // Input that ends too early cannot loop forever: once inflate can make no progress it answers
    // Z_BUF_ERROR, which ends the loop and gives -1.
    while (r == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        r = inflate(&z, Z_NO_FLUSH);
        data->append(reinterpret_cast<char *>(chunk), sizeof chunk - z.avail_out);
    }
    long used = static_cast<long>(z.total_in);
    inflateEnd(&z);
    return r == Z_STREAM_END ? used : -1;
}

} // namespace

uint32_t crc_of(const std::string &data)
{
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(data.data()), static_cast<uInt>(data.size())));
}

std::string gzip_member(const std::string &data, int level, int flags)
{
    std::string out = {'\x1f', '\x8b', 8, static_cast<char>(flags), 0, 0, 0, 0, 0, 3};
    if (flags & 0x04) {
        out += std::string("\x04\x00", 2);
        out += "xtra";
    }
    // The length 5 takes in the literal's closing zero, which ends the name in the header; the
    // comment below does the same with 8.
    if (flags & 0x08)
        out += std::string("name", 5);
    if (flags & 0x10)
        out += std::string("comment", 8);
    if (flags & 0x02) { // the low 16 bits of the CRC-32 of the header so far
        uint32_t headerCrc = crc_of(out);
        out.push_back(static_cast<char>(headerCrc & 0xff));
        out.push_back(static_cast<char>((headerCrc >> 8) & 0xff));
    }
    out += raw_deflate(data, level);
    put_u32le(out, crc_of(data));
    put_u32le(out, static_cast<uint32_t>(data.size()));
    return out;
}

bool gunzip_members(const std::string &input, std::string *data)
{
    data->clear();
    size_t at = 0;
    while (at < input.size()) {
        long used = inflate_one(input, at, 15 + 16, data);
        // Refusing 0 as well as -1 keeps the loop moving forward. Members decoded before a failure
        // stay in data, and empty input answers true with empty data.
        if (used <= 0)
            return false;
        at += static_cast<size_t>(used);
    }
    return true;
}

bool raw_inflate(const std::string &input, std::string *data)
{
    data->clear();
    // The stream must use up the whole input, so bytes left behind its end count as a failure, as
    // does -1.
    return inflate_one(input, 0, -15, data) == static_cast<long>(input.size());
}
