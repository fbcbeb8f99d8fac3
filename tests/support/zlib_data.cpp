/*
 * Makes deflate, zlib and gzip data by calling zlib directly, and decodes such data while checking
 * that it is complete. Decoding goes through inflate_one, which reports how much input one stream
 * took; callers compare that with the input's length or step on to the next gzip member. Streams
 * written piece by piece go through deflate_into, which drains zlib into a growing string. Gzip
 * members are assembled by hand around raw_deflate, so that single header and trailer fields can
 * be set or spoiled.
 */
#include "zlib_data.h"

#include <zlib.h>

namespace {

// Inflates from input[from] on with the given window bits (-15 bare deflate,
// 15 + 16 one gzip member), appending to *data; answers the input bytes the stream
// took, or -1 unless it ended whole. zlib's own total is a uLong, 32 bits on 64-bit
// Windows, so the count is taken from what the stream consumed.
int64_t inflate_one(const std::string &input, size_t from, int windowBits, std::string *data)
{
    // Zeroing the struct selects zlib's default allocators and gives inflateInit2 the empty input
    // it may look at.
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK)
        return -1;
    z.next_in = reinterpret_cast<const Bytef *>(input.data() + from);
    z.avail_in = static_cast<uInt>(input.size() - from);
    unsigned char chunk[16384];
    int err = Z_OK;
    // Input that is cut short ends the loop too: once it is used up and no output is pending,
    // inflate makes no progress and answers Z_BUF_ERROR. What was inflated until then stays in
    // *data.
    while (err == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        err = inflate(&z, Z_NO_FLUSH);
        data->append(reinterpret_cast<const char *>(chunk), sizeof chunk - z.avail_out);
    }
    const int64_t used = static_cast<int64_t>(input.size() - from - z.avail_in);
    inflateEnd(&z);
    return err == Z_STREAM_END ? used : -1;
}

} // namespace

uint32_t crc_of(const std::string &data)
{
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef *>(data.data()), static_cast<uInt>(data.size())));
}

void put_u32le(std::string &out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((value >> shift) & 0xff);
}

uint32_t u32le_at(const std::string &data, size_t offset)
{
    uint32_t value = 0;
    // Starts at the highest byte, so 01 02 03 04 gives 0x04030201. Without the unsigned cast a
    // byte from 0x80 up could be sign-extended and overwrite the bytes above it.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(data.at(offset + static_cast<size_t>(i)));
    return value;
}

std::string raw_deflate(const std::string &data, int level)
{
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream. It allows for the worst case, so the single
    // Z_FINISH call below can complete without a loop; total_out then trims the string.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<const Bytef *>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

namespace {

// Runs deflate until it has nothing more to give, appending its output.
int deflate_into(z_stream &z, int flush, std::string &out)
{
    int err = Z_OK;
    // A full chunk may mean more output is waiting, so deflate is called again with the same
    // flush. Z_BUF_ERROR here only says there was nothing left to do, which is why callers look at
    // the result for Z_FINISH alone.
    do {
        unsigned char chunk[4096];
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        err = deflate(&z, flush);
        out.append(reinterpret_cast<const char *>(chunk), sizeof chunk - z.avail_out);
    } while (err == Z_OK && z.avail_out == 0);
    return err;
}

} // namespace

std::string zlib_deflate(int level, const std::vector<Step> &steps, int windowBits)
{
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::string out;
    bool refused = false;
    int current = level;
    for (const Step &step : steps) {
        if (step.level != kNoChange && step.level != current) { // the level in effect ends no block
            current = step.level;
            // Bytes already taken must be compressed at the old level before deflateParams
            // switches to the new one.
            deflate_into(z, Z_BLOCK, out);
            refused |= deflateParams(&z, step.level, Z_DEFAULT_STRATEGY) != Z_OK;
        }
        z.next_in = reinterpret_cast<const Bytef *>(step.data.data());
        z.avail_in = static_cast<uInt>(step.data.size());
        deflate_into(z, Z_NO_FLUSH, out);
        if (step.flushAfter)
            deflate_into(z, Z_SYNC_FLUSH, out);
    }
    // After data, the full flush leaves an empty stored block in the output, so dropping it would
    // break byte-for-byte comparisons even though the data would still inflate.
    deflate_into(z, Z_FULL_FLUSH, out);
    refused |= deflate_into(z, Z_FINISH, out) != Z_STREAM_END;
    deflateEnd(&z);
    return refused ? std::string() : out;
}

std::string zlib_stream(const std::string &data, int level, int strategy)
{
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, kZlibWrapper, 8, strategy);
    z.next_in = reinterpret_cast<const Bytef *>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    std::string out;
    deflate_into(z, Z_FINISH, out);
    deflateEnd(&z);
    return out;
}

uint32_t adler_of(const std::string &data)
{
    // The inner call answers Adler-32's starting value, 1, which is therefore also the result for
    // empty data.
    return static_cast<uint32_t>(
        adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(data.data()), static_cast<uInt>(data.size())));
}

bool zlib_inflate(const std::string &input, std::string *data)
{
    data->clear();
    // A broken or incomplete stream gives -1, which equals no length, and bytes after the stream
    // make the count fall short; both answer false.
    return inflate_one(input, 0, kZlibWrapper, data) == static_cast<int64_t>(input.size());
}

bool raw_inflate(const std::string &input, std::string *data)
{
    data->clear();
    return inflate_one(input, 0, -15, data) == static_cast<int64_t>(input.size());
}

std::string GzipMember::header() const
{
    std::string h = {'\x1f', '\x8b', static_cast<char>(method), static_cast<char>(flags)};
    put_u32le(h, mtime);
    // The braced list appends exactly two bytes; a string literal starting with NUL would append
    // nothing.
    h += {0, 3}; // extra flags, operating system
    // The optional fields must follow in this order, since a reader finds them only by the flags.
    // The extra field's length is two bytes, low one first: 6 becomes 06 00.
    if (flags & 0x04) {
        h += static_cast<char>(extra.size() & 0xff);
        h += static_cast<char>(extra.size() >> 8);
        h += extra;
    }
    if (flags & 0x08)
        h += name + '\0';
    if (flags & 0x10)
        h += comment + '\0';
    if (flags & 0x02) { // the low 16 bits of the CRC-32 of the header so far
        const uint32_t headerCrc = crc_of(h);
        h += static_cast<char>(headerCrc & 0xff);
        h += static_cast<char>((headerCrc >> 8) & 0xff);
    }
    return h;
}

std::string GzipMember::bytes() const
{
    std::string out = header() + raw_deflate(data, level);
    // An XOR of 0 keeps the true value, and 1 flips its lowest bit. The deflate data stays intact,
    // so only the trailer check can fail.
    put_u32le(out, crc_of(data) ^ crcXor);
    put_u32le(out, static_cast<uint32_t>(data.size()) ^ sizeXor);
    return out;
}

std::string gzip_member(const std::string &data, int level, int flags)
{
    return GzipMember{.data = data, .level = level, .flags = flags}.bytes();
}

bool gunzip_members(const std::string &input, std::string *data, int *members)
{
    data->clear();
    int whole = 0;
    size_t at = 0;
    // Empty input holds no member and so answers false with a count of 0.
    bool intact = !input.empty();
    while (intact && at < input.size()) {
        // Two members of 100 bytes move `at` from 0 to 100 to 200 and count 2. Stray bytes after
        // them give -1: the answer is false, but the count stays 2 and *data keeps what was
        // decoded.
        const int64_t used = inflate_one(input, at, 15 + 16, data);
        intact = used > 0;
        if (intact) {
            at += static_cast<size_t>(used);
            ++whole;
        }
    }
    if (members)
        *members = whole;
    return intact;
}
