// Reading: inflating gzip member after member (or one zlib or bare deflate stream),
// passing other input through, rewinding, and seeking by reading forward.
//
// A reading stream is in one of these states (status, passThrough); inputEnded
// says apart from them that the read channel has run dry. cs_eof is true in
// ended, cut short and failed, and while passing once the input has run dry.
//
//   state          status                  cs_read            cs_move
//   inflating      Z_OK                    inflates           forward reads, backward rewinds
//   passing        Z_OK, passThrough       copies the input   moves the file when passed
//                                                             through from the start
//   ended          Z_STREAM_END            answers 0          as inflating
//   cut short      Z_BUF_ERROR             asks inflate again as inflating
//   out of memory  Z_MEM_ERROR             asks inflate again as inflating
//   failed         Z_DATA_ERROR, Z_ERRNO   answers -1         refused
//
// Open and each end of a stream reach inflating, passing, ended or failed through
// the format's framing (its header and trailer checks); only cs_rewind leaves
// ended and failed. Each transition is marked "->" where it happens.
#include <cstdlib>
#include <cstring>

#include "engine_internal.h"
#include "index.h"

namespace {

// Delivers input unchanged: the look-ahead first, then straight from the read
// channel into the destination, which a read of count bytes began at. Positions
// count input bytes one for one.
void cs_pass_through(CompressedStream *stream, uint32_t count)
{
    z_stream &z = stream->zstream;
    const uint32_t n = z.avail_in < z.avail_out ? z.avail_in : z.avail_out;
    memcpy(z.next_out, z.next_in, n);
    z.next_in += n;
    z.next_out += n;
    z.avail_in -= n;
    z.avail_out -= n;

    uint32_t fetched = 0;
    if (z.avail_out != 0) {
        fetched = z.avail_out;
        const uint16_t error = stream->readChannel(stream, z.next_out, &fetched);
        if (fetched == 0 && error != 0)
            stream->status = Z_ERRNO; // -> failed
        z.next_out += fetched;
        z.avail_out -= fetched;
    }
    if (z.avail_out == count)
        stream->inputEnded = 1;
}

// Counts the bytes a read delivered into the position.
int32_t cs_delivered(CompressedStream *stream, uint32_t count)
{
    stream->position += count;
    return static_cast<int32_t>(count);
}

} // namespace

// In pieces through a scratch block kept for later.
bool cs_skip_forward(CompressedStream *stream, uint64_t skip)
{
    if (skip != 0 && stream->outputBuffer == nullptr) {
        stream->outputBuffer = static_cast<unsigned char *>(malloc(kBufferSize));
        if (stream->outputBuffer == nullptr)
            return false;
    }
    while (skip > 0) {
        const uint32_t piece = skip < kBufferSize ? static_cast<uint32_t>(skip) : kBufferSize;
        const int32_t n = cs_read(stream, stream->outputBuffer, piece);
        if (n <= 0)
            return false;
        skip -= static_cast<uint32_t>(n);
    }
    return true;
}

namespace {

// Input passed through from its first byte moves the file itself, also past its
// end. The bytes on the way there are read, from the position or, going back,
// from the first byte, so that the CRC-32 covers every byte up to the new
// position. A seek to the current position moves nothing, so the end stays as it
// was; input that cannot move (a channel object, a pipe) answers only that one.
int32_t cs_move_passed_input(CompressedStream *stream, uint64_t target)
{
    if (target == stream->position)
        return 0;
    const uint64_t from = target < stream->position ? 0 : stream->position;
    if (!cs_can_seek(stream) || stream->seekChannel(stream, static_cast<int64_t>(from)) < 0)
        return -1;
    stream->zstream.avail_in = 0;
    stream->zstream.next_in = stream->inputBuffer;
    stream->inputEnded = 0;
    if (from == 0) {
        cs_restart_checks(stream);
        stream->position = 0;
    }
    if (cs_skip_forward(stream, target - stream->position))
        return 0;
    // The input ended first: past its end there is nothing to fold.
    if (cs_failed(stream) || stream->seekChannel(stream, static_cast<int64_t>(target)) < 0)
        return -1;
    stream->inputEnded = 0; // reading may meet the end again
    stream->position = target;
    return 0;
}

} // namespace

int32_t cs_read(CompressedStream *stream, void *destination, uint32_t count)
{
    if (stream == nullptr || stream->mode != 'r')
        return Z_STREAM_ERROR;
    if (cs_failed(stream))
        return -1;
    if (stream->status == Z_STREAM_END)
        return 0;

    z_stream &z = stream->zstream;
    z.next_out = static_cast<unsigned char *>(destination);
    z.avail_out = count;
    const unsigned char *unfolded = z.next_out; // first delivered byte not yet in crc
    while (z.avail_out != 0) {
        if (stream->passThrough) {
            cs_pass_through(stream, count);
            break;
        }
        if (z.avail_in == 0 && !stream->inputEnded && cs_refill(stream) == 0 && stream->status == Z_ERRNO)
            break; // -> failed, by the refill
        // -> cut short (Z_BUF_ERROR) or failed (Z_DATA_ERROR)
        stream->status = cs_index_inflate(stream, stream->position + (count - z.avail_out), &unfolded);
        if (stream->status == Z_STREAM_END) {
            stream->framing->endStream(stream, unfolded); // -> inflating, passing, ended or failed
            unfolded = z.next_out;
        }
        // Bytes passed through after a member come in a read of their own, so
        // that a caller can tell where they start.
        if (stream->status != Z_OK || stream->inputEnded || (stream->passThrough && z.avail_out != count))
            break;
    }
    cs_fold_crc(stream, unfolded, z.next_out);
    return cs_delivered(stream, count - z.avail_out);
}

// The data has ended (gzip members once the input has run dry, a zlib or bare
// deflate stream at its own end), or input passed through has run dry; a stream
// that failed or was cut short has ended too, so a loop on EOF stops there.
int32_t cs_eof(CompressedStream *stream)
{
    if (stream == nullptr || stream->mode != 'r')
        return 0;
    if (stream->status < 0 || stream->status == Z_STREAM_END)
        return 1;
    return stream->inputEnded && stream->passThrough;
}

// The input goes back first: when it cannot (a pipe, a channel object) the stream
// stays as it was.
int32_t cs_rewind(CompressedStream *stream)
{
    if (stream == nullptr || stream->mode != 'r')
        return -1;
    const int32_t moved = stream->seekChannel(stream, stream->passThroughFromStart ? 0 : stream->startOffset);
    if (moved < 0)
        return moved;
    stream->status = Z_OK; // -> inflating, or passing when passed through from the start
    stream->inputEnded = 0;
    stream->zstream.avail_in = 0;
    stream->zstream.next_in = stream->inputBuffer;
    cs_restart_checks(stream);
    stream->passThrough = stream->passThroughFromStart;
    stream->header = stream->firstHeader;
    stream->position = 0;
    stream->memberOffset = 0;
    if (!stream->passThroughFromStart)
        inflateReset(&stream->zstream);
    return moved;
}

int32_t cs_move_read(CompressedStream *stream, int64_t target)
{
    if (stream->passThroughFromStart)
        return cs_move_passed_input(stream, static_cast<uint64_t>(target));

    const uint64_t to = static_cast<uint64_t>(target);
    uint64_t skip = to;
    if (to >= stream->position) {
        skip -= stream->position;
    } else if (cs_rewind(stream) < 0) {
        return -1; // input that cannot go back: refused before anything changes
    }
    return cs_skip_forward(stream, skip) ? 0 : -1;
}
