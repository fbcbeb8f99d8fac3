// Gzip member framing: the header and trailer as written, the byte source through
// which headers and trailers of every format are read, the header check, the end of
// a member, and the running checks.
#include <cstring>

#include "engine_internal.h"

namespace {

constexpr unsigned char kMagic1 = 0x1f;
constexpr unsigned char kMagic2 = 0x8b;
constexpr int kMethodDeflate = 8;
constexpr int kOsCode = 0x0b;

constexpr int kFlagHeaderCrc = 0x02;
constexpr int kFlagExtra = 0x04;
constexpr int kFlagName = 0x08;
constexpr int kFlagComment = 0x10;
constexpr int kFlagsReserved = 0xe0;

void cs_skip_bytes(CompressedStream *stream, int count)
{
    for (int i = 0; i < count && cs_next_byte(stream) != -1; ++i) {
    }
}

void cs_clear_fields(CsHeaderFields *fields)
{
    fields->modificationTime = 0;
    fields->name.length = 0;
    fields->comment.length = 0;
}

// Reads a zero-terminated field to its end, keeping what fits.
void cs_keep_zero_terminated(CompressedStream *stream, CsHeaderText *text)
{
    for (int c = cs_next_byte(stream); c != 0 && c != -1; c = cs_next_byte(stream))
        if (text->length < kHeaderTextRoom)
            text->bytes[text->length++] = static_cast<char>(c);
}

// The magic test. Bytes that are not the magic stay unread for pass-through
// delivery. Answers true when the magic was there and has been consumed. Input
// that ends after a first magic byte is a header cut short. A failed channel keeps
// its Z_ERRNO: a failure is never taken for the end of input.
bool cs_read_magic(CompressedStream *stream)
{
    z_stream &z = stream->zstream;
    if (cs_look_ahead(stream, 1) != 0 && z.next_in[0] == kMagic1)
        cs_look_ahead(stream, 2);
    const uint32_t available = z.avail_in;
    if (available >= 2 && z.next_in[0] == kMagic1 && z.next_in[1] == kMagic2) {
        z.next_in += 2;
        z.avail_in -= 2;
        return true;
    }
    if (available == 0) {
        if (stream->status != Z_ERRNO)
            stream->status = Z_STREAM_END; // -> ended
    } else if (available == 1 && z.next_in[0] == kMagic1) {
        cs_framing_cut(stream); // -> failed
    } else {
        stream->passThrough = 1; // -> passing
        stream->status = Z_OK;
    }
    return false;
}

void cs_write_header(CompressedStream *stream)
{
    static const unsigned char header[10] = {kMagic1, kMagic2, kMethodDeflate, 0, 0, 0, 0, 0, 0, kOsCode};
    cs_put_framing(stream, header, sizeof header);
}

void cs_write_trailer(CompressedStream *stream)
{
    cs_put_u32le(stream, stream->crc);
    cs_put_u32le(stream, cs_uncompressed_size(stream));
}

// The CRC-32 of the bytes since the member began, from the running one: crc32 is
// linear, so the CRC of what came before, moved past the member's bytes, is what
// the running CRC holds beyond the member's own. Moved in pieces that any z_off_t
// can count.
uint32_t cs_member_crc(const CompressedStream *stream)
{
    constexpr uint64_t kPiece = 1u << 30;
    uLong before = stream->memberStartCrc;
    for (uint64_t length = stream->crcLength - stream->memberStart; length != 0;) {
        const uint64_t piece = length < kPiece ? length : kPiece;
        before = crc32_combine(before, 0, static_cast<z_off_t>(piece));
        length -= piece;
    }
    return stream->crc ^ static_cast<uint32_t>(before);
}

void cs_start_member(CompressedStream *stream)
{
    stream->memberStartCrc = stream->crc;
    stream->memberStart = stream->crcLength;
}

// Run when inflate has finished a member: check its trailer (the CRC-32, and the
// length modulo 2^32, which inflate counts from the member's start), then look for
// what follows. Input that ends inside the trailer is a data error, not an end.
void cs_end_member(CompressedStream *stream, const unsigned char *unfolded)
{
    cs_fold_crc(stream, unfolded, stream->zstream.next_out);
    const uint32_t storedCrc = cs_get_u32le(stream);
    const uint32_t storedLength = cs_get_u32le(stream);
    if (cs_failed(stream))
        return; // cut inside the trailer, or the channel failed
    if (storedCrc != cs_member_crc(stream) || storedLength != static_cast<uint32_t>(stream->zstream.total_out)) {
        stream->status = Z_DATA_ERROR; // -> failed
        return;
    }
    stream->memberOffset = cs_input_offset(stream);
    cs_read_header(stream);
    if (stream->status == Z_OK) { // a next member, or bytes passed through, follow
        inflateReset(&stream->zstream);
        cs_start_member(stream);
    }
}

} // namespace

const CsFraming kGzipFraming = {
    .format = CsFormat::Gzip,
    .readHeader = cs_read_header,
    .endStream = cs_end_member,
    .foldCheck = cs_fold_nothing,
    .openWriting = cs_write_header,
    .putHeader = cs_frame_nothing,
    .putTrailer = cs_write_trailer,
};

void cs_frame_nothing(CompressedStream *) {}

void cs_fold_nothing(CompressedStream *, const unsigned char *, uInt) {}

// A short write fails the stream: the member cannot be whole, whatever follows.
void cs_put_framing(CompressedStream *stream, const unsigned char *bytes, uint32_t count)
{
    if (stream->writeChannel(stream, bytes, count) != static_cast<int32_t>(count))
        stream->status = Z_ERRNO;
}

void cs_framing_cut(CompressedStream *stream)
{
    if (stream->status != Z_ERRNO)
        stream->status = Z_DATA_ERROR; // -> failed
}

// A byte the magic test has looked at is still there to be delivered.
uint32_t cs_look_ahead(CompressedStream *stream, uint32_t wanted)
{
    while (stream->zstream.avail_in < wanted && !stream->inputEnded)
        cs_refill(stream);
    return stream->zstream.avail_in;
}

void cs_put_u32le(CompressedStream *stream, uint32_t value)
{
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value & 0xff),
        static_cast<unsigned char>((value >> 8) & 0xff),
        static_cast<unsigned char>((value >> 16) & 0xff),
        static_cast<unsigned char>(value >> 24),
    };
    cs_put_framing(stream, bytes, sizeof bytes);
}

// Reads more input after the unread bytes, which move to the start of the buffer
// first. A refill that delivers nothing ends the input; when the channel also
// reports an error, status becomes Z_ERRNO. Answers the count delivered.
uint32_t cs_refill(CompressedStream *stream)
{
    z_stream &z = stream->zstream;
    if (z.avail_in != 0 && z.next_in != stream->inputBuffer)
        memmove(stream->inputBuffer, z.next_in, z.avail_in);
    z.next_in = stream->inputBuffer;
    uint32_t count = kBufferSize - z.avail_in;
    const uint16_t error = stream->readChannel(stream, stream->inputBuffer + z.avail_in, &count);
    if (count == 0) {
        stream->inputEnded = 1;
        if (error != 0)
            stream->status = Z_ERRNO; // -> failed
    }
    z.avail_in += count;
    return count;
}

int32_t cs_next_byte(CompressedStream *stream)
{
    if (stream->inputEnded)
        return -1;
    if (stream->zstream.avail_in == 0 && cs_refill(stream) == 0)
        return -1;
    stream->zstream.avail_in--;
    return *stream->zstream.next_in++;
}

uint32_t cs_get_u32le(CompressedStream *stream)
{
    uint32_t value = 0;
    int32_t byte = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        byte = cs_next_byte(stream);
        value += static_cast<uint32_t>(byte) << shift;
    }
    if (byte == -1)
        cs_framing_cut(stream); // the input ended inside the value
    return value;
}

void cs_read_header(CompressedStream *stream)
{
    if (!cs_read_magic(stream))
        return; // not a member: the fields of the last one stay
    CsHeaderFields &fields = stream->header;
    cs_clear_fields(&fields);
    const int method = cs_next_byte(stream);
    const int flags = cs_next_byte(stream);
    if (method != kMethodDeflate || (flags & kFlagsReserved) != 0) {
        cs_framing_cut(stream);
        return;
    }
    fields.modificationTime = cs_get_u32le(stream);
    cs_skip_bytes(stream, 2); // extra flags, operating system
    if (flags & kFlagExtra) {
        const int low = cs_next_byte(stream);
        const int length = low + 256 * cs_next_byte(stream);
        cs_skip_bytes(stream, length);
    }
    if (flags & kFlagName)
        cs_keep_zero_terminated(stream, &fields.name);
    if (flags & kFlagComment)
        cs_keep_zero_terminated(stream, &fields.comment);
    if (flags & kFlagHeaderCrc)
        cs_skip_bytes(stream, 2);
    if (stream->inputEnded) {
        cs_framing_cut(stream);   // ended inside the header
        cs_clear_fields(&fields); // a header cut short leaves nothing of itself
    } else {
        stream->status = Z_OK; // -> inflating
    }
}

void cs_fold_crc(CompressedStream *stream, const unsigned char *from, const unsigned char *to)
{
    if (to == from)
        return;
    const auto count = static_cast<uInt>(to - from);
    stream->crc = static_cast<uint32_t>(crc32(stream->crc, from, count));
    stream->crcLength += count;
    stream->framing->foldCheck(stream, from, count);
}

void cs_restart_checks(CompressedStream *stream)
{
    stream->crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
    stream->crcLength = 0;
    stream->adler = static_cast<uint32_t>(adler32(0, nullptr, 0));
    cs_start_member(stream);
}
