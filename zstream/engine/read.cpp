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
//
// Reads of less than 4 KiB are served from the output buffer: inflate fills all
// 16 KiB of it at once, which is where inflate is fast, and the CRC-32 takes each
// fill whole. While bytes are buffered the stream is inflating; the status their
// fill ended with waits in statusAfterBuffered. The end of a stream (a gzip
// member) is met with the delivery of its last byte, as a read straight into the
// caller's storage meets it; a failure or a cut only by the read that asks beyond
// the last good byte.
#include <cstdlib>
#include <cstring>

#include "engine_internal.h"
#include "index.h"

namespace {

// The least room a read inflates into straight.
constexpr uint32_t kStraightFrom = 4096;

// Delivers input unchanged into the room at z.next_out: the look-ahead first, then
// straight from the read channel. Positions count input bytes one for one, and the
// CRC-32 takes them too.
uint32_t cs_pass_through(CompressedStream *stream, uint32_t room)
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
    if (z.avail_out == room)
        stream->inputEnded = 1;
    cs_fold_crc(stream, z.next_out - (room - z.avail_out), z.next_out);
    return room - z.avail_out;
}

// Inflates into the room at z.next_out until it is full, the member's data ends
// (Z_STREAM_END, its trailer not yet read), inflate fails, or the input fails or
// ends. The CRC-32 takes what was produced.
void cs_inflate_room(CompressedStream *stream)
{
    z_stream &z = stream->zstream;
    const unsigned char *room = z.next_out; // at the position: nothing is buffered
    const unsigned char *unfolded = room;
    while (z.avail_out != 0) {
        if (z.avail_in == 0 && !stream->inputEnded && cs_refill(stream) == 0 && stream->status == Z_ERRNO)
            break; // -> failed, by the refill
        // -> cut short (Z_BUF_ERROR) or failed (Z_DATA_ERROR)
        stream->status = cs_index_inflate(stream, stream->position + static_cast<uint64_t>(z.next_out - room),
                                          &unfolded);
        if (stream->status == Z_OK && stream->inputEnded && z.avail_in == 0 && z.avail_out != 0)
            stream->status = Z_BUF_ERROR; // -> cut short: inflate wants input that will not come
        if (stream->status != Z_OK || stream->inputEnded)
            break;
    }
    cs_fold_crc(stream, unfolded, z.next_out);
}

// Sets the stream to the room [to, to + room) for inflate or pass-through.
void cs_aim(CompressedStream *stream, unsigned char *to, uint32_t room)
{
    stream->zstream.next_out = to;
    stream->zstream.avail_out = room;
}

// Counts the bytes a read delivered into the position.
uint32_t cs_delivered(CompressedStream *stream, uint32_t count)
{
    stream->position += count;
    return count;
}

// Inflate has finished the data of a stream, whose bytes are all in the CRC-32:
// its format checks its end and what follows.
void cs_end_stream(CompressedStream *stream)
{
    const unsigned char *allFolded = stream->zstream.next_out;
    stream->framing->endStream(stream, allFolded); // -> inflating, passing, ended or failed
}

// The buffered bytes are all delivered: the stream takes the status their fill
// ended with.
void cs_settle(CompressedStream *stream)
{
    stream->status = stream->statusAfterBuffered;
    stream->statusAfterBuffered = Z_OK;
    if (stream->status == Z_STREAM_END)
        cs_end_stream(stream);
}

// Fills the output buffer from inflate, or from the input passed through, once;
// the status the fill ended with waits until its bytes are delivered.
void cs_fill_buffer(CompressedStream *stream)
{
    stream->crcBeforeBuffered = stream->crc;
    cs_aim(stream, stream->outputBuffer, kBufferSize);
    if (stream->passThrough)
        cs_pass_through(stream, kBufferSize);
    else
        cs_inflate_room(stream);
    stream->nextBuffered = stream->outputBuffer;
    stream->buffered = kBufferSize - stream->zstream.avail_out;
    stream->statusAfterBuffered = stream->status;
    stream->status = Z_OK;
    if (stream->buffered == 0)
        cs_settle(stream);
}

// The output buffer is made at the first read that needs it; without it (memory
// was short) every read goes straight to the caller's storage.
bool cs_have_output_buffer(CompressedStream *stream)
{
    if (stream->outputBuffer == nullptr)
        stream->outputBuffer = static_cast<unsigned char *>(malloc(kBufferSize));
    return stream->outputBuffer != nullptr;
}

// A read with this much room left is served from the output buffer, not straight.
// From 4 KiB of room on, inflate runs its fast loop in the caller's storage and the
// CRC-32 takes large pieces there too, and straight saves a copy.
bool cs_served_from_buffer(CompressedStream *stream, uint32_t room)
{
    return room < kStraightFrom && cs_have_output_buffer(stream);
}

// Inflates straight into the caller's room, meeting the end of a member there.
uint32_t cs_inflate_straight(CompressedStream *stream, unsigned char *to, uint32_t room)
{
    cs_aim(stream, to, room);
    cs_inflate_room(stream);
    if (stream->status == Z_STREAM_END)
        cs_end_stream(stream);
    return cs_delivered(stream, room - stream->zstream.avail_out);
}

uint32_t cs_pass_through_straight(CompressedStream *stream, unsigned char *to, uint32_t room)
{
    cs_aim(stream, to, room);
    return cs_delivered(stream, cs_pass_through(stream, room));
}

// What a read with `room` left may take from the output buffer: the buffered
// bytes, up to the room.
uint32_t cs_buffered_share(const CompressedStream *stream, uint64_t room)
{
    return room < stream->buffered ? static_cast<uint32_t>(room) : stream->buffered;
}

// Drops up to skip buffered bytes, as a read would take them: answers how many.
uint64_t cs_skip_buffered(CompressedStream *stream, uint64_t skip)
{
    return cs_take_buffered(stream, nullptr, cs_buffered_share(stream, skip));
}

} // namespace

void cs_drop_input(CompressedStream *stream)
{
    stream->zstream.avail_in = 0;
    stream->zstream.next_in = stream->inputBuffer;
    stream->inputEnded = 0;
    stream->buffered = 0;
    stream->statusAfterBuffered = Z_OK;
}

// Through the output buffer: a forward seek within the buffered bytes moves inside
// the buffer.
bool cs_skip_forward(CompressedStream *stream, uint64_t skip)
{
    for (skip -= cs_skip_buffered(stream, skip); skip > 0; skip -= cs_skip_buffered(stream, skip))
        if (!cs_buffer_some(stream))
            return false;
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
    // Forward, the buffered bytes are taken first, and the input goes on after them.
    const bool back = target < stream->position;
    const uint64_t from = back ? 0 : stream->position + stream->buffered;
    if (!cs_can_seek(stream) || stream->seekChannel(stream, static_cast<int64_t>(from)) < 0)
        return -1;
    const uint32_t buffered = stream->buffered;
    cs_drop_input(stream);
    if (back) {
        cs_restart_checks(stream);
        stream->position = 0;
    } else {
        stream->buffered = buffered;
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

uint32_t cs_take_buffered(CompressedStream *stream, unsigned char *to, uint32_t room)
{
    const uint32_t n = cs_buffered_share(stream, room);
    if (n == 0)
        return 0;
    if (to != nullptr)
        memcpy(to, stream->nextBuffered, n);
    const uint32_t left = stream->buffered - n; // tested from here, not reloaded
    stream->nextBuffered += n;
    stream->buffered = left;
    if (left == 0 && stream->statusAfterBuffered == Z_STREAM_END)
        cs_settle(stream);
    return cs_delivered(stream, n);
}

bool cs_buffer_some(CompressedStream *stream)
{
    if (stream->buffered == 0 && stream->statusAfterBuffered != Z_OK)
        cs_settle(stream);
    if (!cs_have_output_buffer(stream)) {
        stream->status = Z_MEM_ERROR; // -> out of memory
        return false;
    }
    for (bool asked = false; stream->buffered == 0; asked = true) {
        if (stream->status == Z_STREAM_END || cs_failed(stream))
            return false;
        if (asked && (stream->status != Z_OK || stream->inputEnded))
            return false;
        cs_fill_buffer(stream);
    }
    return true;
}

// The buffered bytes first; then, while the read has room, fills of the buffer for
// a small remainder, or inflate straight into the caller's storage for a larger one.
int32_t cs_read(CompressedStream *stream, void *destination, uint32_t count)
{
    if (stream == nullptr || stream->mode != 'r')
        return Z_STREAM_ERROR;
    if (cs_failed(stream))
        return -1;
    auto *to = static_cast<unsigned char *>(destination);
    const bool passingAtStart = stream->passThrough != 0;
    uint32_t got = cs_take_buffered(stream, to, count);
    for (bool asked = false; got < count; asked = true) {
        if (stream->statusAfterBuffered != Z_OK)
            cs_settle(stream); // the read asks beyond the buffered bytes
        if (stream->status == Z_STREAM_END || cs_failed(stream))
            break;
        if (asked && (stream->status != Z_OK || stream->inputEnded))
            break;
        const uint32_t room = count - got;
        if (stream->passThrough) {
            // Bytes passed through after a member come in a read of their own, so
            // that a caller can tell where they start.
            if (got == 0 || passingAtStart)
                got += cs_pass_through_straight(stream, to + got, room);
            break;
        }
        if (cs_served_from_buffer(stream, room)) {
            cs_fill_buffer(stream);
            got += cs_take_buffered(stream, to + got, room);
        } else {
            got += cs_inflate_straight(stream, to + got, room);
        }
    }
    return static_cast<int32_t>(got);
}

// The data has ended (gzip members once the input has run dry, a zlib or bare
// deflate stream at its own end), or input passed through has run dry; a stream
// that failed or was cut short has ended too, so a loop on EOF stops there.
int32_t cs_eof(CompressedStream *stream)
{
    if (stream == nullptr || stream->mode != 'r' || stream->buffered != 0)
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
    cs_drop_input(stream);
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
