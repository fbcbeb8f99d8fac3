// Seeking and telling, for both directions. Positions are uncompressed bytes;
// seeking from the end is not possible, and a stream that failed does not move.
#include "engine_internal.h"

int32_t cs_seek(CompressedStream *stream, int32_t offset, int32_t whence)
{
    if (stream == nullptr || whence == SEEK_END || stream->status == Z_ERRNO || stream->status == Z_DATA_ERROR)
        return -1;
    return stream->mode == 'w' ? cs_seek_write(stream, offset, whence) : cs_seek_read(stream, offset, whence);
}

int32_t cs_tell(CompressedStream *stream)
{
    return cs_seek(stream, 0, SEEK_CUR);
}
