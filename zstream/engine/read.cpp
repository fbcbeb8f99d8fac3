// Reading: inflating member after member, passing non-gzip input through,
// rewinding, and seeking by reading forward.
#include <cstdlib>
#include <cstring>

#include "engine_internal.h"

namespace {

// Delivers input unchanged: the look-ahead first, then straight from the read
// channel into the destination. Positions count input bytes one for one.
int32_t cs_pass_through(CompressedStream *stream, uint32_t count)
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
            stream->status = Z_ERRNO;
        z.next_out += fetched;
        z.avail_out -= fetched;
    }
    z.total_in += n + fetched;
    z.total_out += n + fetched;
    if (z.avail_out == count)
        stream->inputEnded = 1;
    return static_cast<int32_t>(count - z.avail_out);
}

// Moves the seek channel to input offset target, dropping the look-ahead. A
// channel object cannot move, so there only the current position is answered and
// nothing is dropped.
int32_t cs_seek_input(CompressedStream *stream, int32_t target)
{
    if (!cs_can_seek(stream))
        return target == cs_read_position(stream) ? target : -1;
    stream->zstream.avail_in = 0;
    stream->zstream.next_in = stream->inputBuffer;
    if (stream->seekChannel(stream, target) < 0)
        return -1;
    stream->zstream.total_in = static_cast<uint32_t>(target);
    stream->zstream.total_out = static_cast<uint32_t>(target);
    return target;
}

// Reads and discards skip bytes in pieces through a scratch block kept for later.
bool cs_skip_forward(CompressedStream *stream, int32_t skip)
{
    if (skip != 0 && stream->outputBuffer == nullptr) {
        stream->outputBuffer = static_cast<unsigned char *>(malloc(kBufferSize));
        if (stream->outputBuffer == nullptr)
            return false;
    }
    while (skip > 0) {
        const uint32_t piece = static_cast<uint32_t>(skip) < kBufferSize ? static_cast<uint32_t>(skip) : kBufferSize;
        const int32_t n = cs_read(stream, stream->outputBuffer, piece);
        if (n <= 0)
            return false;
        skip -= n;
    }
    return true;
}

} // namespace

int32_t cs_read(CompressedStream *stream, void *destination, uint32_t count)
{
    if (stream == nullptr || stream->mode != 'r')
        return Z_STREAM_ERROR;
    if (stream->status == Z_DATA_ERROR || stream->status == Z_ERRNO)
        return -1;
    if (stream->status == Z_STREAM_END)
        return 0;

    z_stream &z = stream->zstream;
    z.next_out = static_cast<unsigned char *>(destination);
    z.avail_out = count;
    const unsigned char *unfolded = z.next_out; // first delivered byte not yet in crc
    while (z.avail_out != 0) {
        if (stream->passThrough)
            return cs_pass_through(stream, count);
        if (z.avail_in == 0 && !stream->inputEnded && cs_refill(stream) == 0 && stream->status == Z_ERRNO)
            break;
        stream->status = inflate(&z, Z_NO_FLUSH);
        if (stream->status == Z_STREAM_END) {
            cs_end_member(stream, unfolded);
            unfolded = z.next_out;
        }
        if (stream->status != Z_OK || stream->inputEnded)
            break;
    }
    cs_fold_crc(stream, unfolded, z.next_out);
    return static_cast<int32_t>(count - z.avail_out);
}

int32_t cs_eof(CompressedStream *stream)
{
    if (stream == nullptr || stream->mode != 'r')
        return 0;
    return stream->inputEnded;
}

int32_t cs_rewind(CompressedStream *stream)
{
    if (stream == nullptr || stream->mode != 'r')
        return -1;
    stream->status = Z_OK;
    stream->inputEnded = 0;
    stream->zstream.avail_in = 0;
    stream->zstream.next_in = stream->inputBuffer;
    stream->crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
    stream->passThrough = stream->passThroughFromStart;
    if (stream->startOffset == 0) {
        stream->seekChannel(stream, 0);
        return 0;
    }
    inflateReset(&stream->zstream);
    return stream->seekChannel(stream, stream->startOffset);
}

// After cs_seek's common checks.
int32_t cs_seek_read(CompressedStream *stream, int32_t offset, int32_t whence)
{
    const int32_t position = cs_read_position(stream);
    const int64_t target = static_cast<int64_t>(offset) + (whence == SEEK_CUR ? position : 0);
    if (target < 0 || target > INT32_MAX)
        return -1;
    if (stream->passThroughFromStart)
        return cs_seek_input(stream, static_cast<int32_t>(target));

    int32_t skip = static_cast<int32_t>(target);
    if (target >= position) {
        skip -= position;
    } else if (!cs_can_seek(stream) || cs_rewind(stream) < 0) {
        return -1; // a channel object cannot go back: refused before anything changes
    }
    if (!cs_skip_forward(stream, skip))
        return -1;
    return cs_read_position(stream);
}
