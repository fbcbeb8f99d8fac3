// Seeking and telling, for both directions. Positions are uncompressed bytes,
// decided in 64 bits and shown in 32; seeking from the end is not possible, and a
// stream that failed does not move. Telling also gives the compressed size and
// the format.
#include "engine_internal.h"
#include "index.h"

int32_t cs_move(CompressedStream *stream, int32_t offset, int32_t whence)
{
    if (stream == nullptr || whence == SEEK_END || cs_failed(stream))
        return -1;
    // The position stays far below 2^63, so the sum cannot overflow.
    const int64_t from = whence == SEEK_CUR ? static_cast<int64_t>(stream->position) : 0;
    const int64_t target = from + offset;
    if (target < 0)
        return -1;
    if (stream->mode == 'w')
        return cs_move_write(stream, target);
    cs_index_jump(stream, static_cast<uint64_t>(target)); // to an access point, when one serves
    return cs_move_read(stream, target);
}

namespace {

// The position in 32 bits: modulo 2^32 while writing; -1 while reading once the
// remainder is 2^31 or more.
int32_t cs_shown_position(const CompressedStream *stream)
{
    const uint32_t shown = static_cast<uint32_t>(stream->position); // modulo 2^32
    if (stream->mode == 'r' && shown > INT32_MAX)
        return -1;
    return static_cast<int32_t>(shown);
}

} // namespace

int32_t cs_seek(CompressedStream *stream, int32_t offset, int32_t whence)
{
    if (cs_move(stream, offset, whence) != 0)
        return -1;
    return cs_shown_position(stream);
}

// Telling moves nothing: the look-ahead and the input's place stay as they are.
int32_t cs_tell(CompressedStream *stream)
{
    if (stream == nullptr || cs_failed(stream))
        return -1;
    return cs_shown_position(stream);
}

uint32_t cs_compressed_size(const CompressedStream *stream)
{
    if (stream->mode == 'w')
        return static_cast<uint32_t>(stream->zstream.total_out);
    return static_cast<uint32_t>(stream->inputOffset - stream->zstream.avail_in);
}

CsFormat cs_format(const CompressedStream *stream) { return stream->framing->format; }
