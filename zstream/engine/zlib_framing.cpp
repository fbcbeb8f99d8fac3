// Zlib stream framing: the two-byte header and the big-endian Adler-32 trailer
// around the deflate data, as written and as read. One stream is read, not a
// sequence: what follows its trailer belongs to the container and stays unread.
#include "engine_internal.h"

namespace {

constexpr int kMethodDeflate = 8;
constexpr int kLargestWindow = 7;       // CINFO: a window of 2^(7 + 8) bytes
constexpr int kPresetDictionary = 0x20; // FDICT
constexpr int kHeaderCheck = 31;        // CMF * 256 + FLG is a multiple of it
constexpr uint32_t kHeaderSize = 2;

// The level bits deflate's own header would carry for the level and strategy in effect.
int cs_level_bits(const CompressedStream *stream)
{
    if (stream->strategy >= Z_HUFFMAN_ONLY || stream->level < 2)
        return 0;
    if (stream->level < 6)
        return 1;
    return stream->level == 6 ? 2 : 3;
}

void cs_put_zlib_header(CompressedStream *stream)
{
    const unsigned cmf = (kLargestWindow << 4) | kMethodDeflate;
    unsigned flg = static_cast<unsigned>(cs_level_bits(stream)) << 6;
    flg += kHeaderCheck - (cmf * 256 + flg) % kHeaderCheck;
    const unsigned char header[2] = {static_cast<unsigned char>(cmf), static_cast<unsigned char>(flg)};
    cs_put_framing(stream, header, sizeof header);
}

void cs_header_due(CompressedStream *stream) { stream->headerDue = 1; }

void cs_put_adler(CompressedStream *stream)
{
    const uint32_t value = stream->adler;
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value >> 24),
        static_cast<unsigned char>((value >> 16) & 0xff),
        static_cast<unsigned char>((value >> 8) & 0xff),
        static_cast<unsigned char>(value & 0xff),
    };
    cs_put_framing(stream, bytes, sizeof bytes);
}

void cs_fold_adler(CompressedStream *stream, const unsigned char *bytes, uInt count)
{
    stream->adler = static_cast<uint32_t>(adler32(stream->adler, bytes, count));
}

// A header that names another method, a window above 32 KiB or a preset
// dictionary, fails the check bits, or is cut short, is bad data. Taken from the
// look-ahead, which detection may have filled up to the input's end.
void cs_read_zlib_header(CompressedStream *stream)
{
    z_stream &z = stream->zstream;
    if (cs_look_ahead(stream, kHeaderSize) < kHeaderSize || !cs_zlib_header_valid(z.next_in[0], z.next_in[1]) ||
        (z.next_in[1] & kPresetDictionary) != 0) {
        cs_framing_cut(stream); // -> failed
        return;
    }
    z.next_in += kHeaderSize;
    z.avail_in -= kHeaderSize;
}

// Four input bytes as a big-endian number; input that ends inside it is cut framing.
uint32_t cs_get_u32be(CompressedStream *stream)
{
    uint32_t value = 0;
    int32_t byte = 0;
    for (int i = 0; i < 4; ++i) {
        byte = cs_next_byte(stream);
        value = (value << 8) | static_cast<uint32_t>(byte & 0xff);
    }
    if (byte == -1)
        cs_framing_cut(stream);
    return value;
}

void cs_end_zlib_stream(CompressedStream *stream, const unsigned char *unfolded)
{
    cs_fold_crc(stream, unfolded, stream->zstream.next_out);
    if (cs_get_u32be(stream) != stream->adler || cs_failed(stream))
        cs_framing_cut(stream); // -> failed
    // else it stays Z_STREAM_END: -> ended
}

} // namespace

bool cs_zlib_header_valid(int32_t cmf, int32_t flg)
{
    return (cmf & 0x0f) == kMethodDeflate && (cmf >> 4) <= kLargestWindow && (cmf * 256 + flg) % kHeaderCheck == 0;
}

bool cs_zlib_header_detected(int32_t cmf, int32_t flg)
{
    return cs_zlib_header_valid(cmf, flg) && (flg & kPresetDictionary) == 0;
}

const CsFraming kZlibFraming = {
    .format = CsFormat::Zlib,
    .readHeader = cs_read_zlib_header,
    .endStream = cs_end_zlib_stream,
    .foldCheck = cs_fold_adler,
    .openWriting = cs_header_due,
    .putHeader = cs_put_zlib_header,
    .putTrailer = cs_put_adler,
};
