// Reading by lines, through the output buffer for small reads. A line is shown
// where it lies in the buffer when it lies there whole, and is gathered in the
// line buffer when it runs across fills.
#include <cstdlib>
#include <cstring>

#include "engine_internal.h"

namespace {

// A line as far as it has been read: in the output buffer while `gathered` is
// false, else at the start of the line buffer.
struct Line {
    const unsigned char *bytes;
    uint32_t length;
    bool gathered;
};

// The first LF or CR among count bytes, or null.
const unsigned char *cs_find_line_end(const unsigned char *from, uint32_t count)
{
    const auto *lf = static_cast<const unsigned char *>(memchr(from, '\n', count));
    const uint32_t before = lf != nullptr ? static_cast<uint32_t>(lf - from) : count;
    const auto *cr = static_cast<const unsigned char *>(memchr(from, '\r', before));
    return cr != nullptr ? cr : lf;
}

// Room for `needed` bytes in the line buffer, which grows by doubling up to the
// longest piece: false when memory is short.
bool cs_line_room(CompressedStream *stream, uint32_t needed)
{
    if (needed <= stream->lineRoom)
        return true;
    uint32_t room = stream->lineRoom != 0 ? stream->lineRoom : kBufferSize;
    while (room < needed)
        room = room < kLinePieceLimit / 2 ? room * 2 : kLinePieceLimit;
    auto *grown = static_cast<unsigned char *>(realloc(stream->lineBuffer, room));
    if (grown == nullptr)
        return false;
    stream->lineBuffer = grown;
    stream->lineRoom = room;
    return true;
}

// Moves a line shown in the output buffer to the line buffer before the output
// buffer is filled again. Memory that is short leaves it where it is: false, with
// the stream out of memory.
bool cs_keep_line(CompressedStream *stream, Line *line)
{
    if (line->gathered || line->length == 0)
        return true;
    if (!cs_line_room(stream, line->length)) {
        stream->status = Z_MEM_ERROR; // -> out of memory
        return false;
    }
    memcpy(stream->lineBuffer, line->bytes, line->length);
    line->bytes = stream->lineBuffer;
    line->gathered = true;
    return true;
}

// Bytes buffered once the line is kept safe from the fill that may bring them.
bool cs_buffer_after(CompressedStream *stream, Line *line)
{
    if (stream->buffered != 0)
        return true;
    return cs_keep_line(stream, line) && cs_buffer_some(stream);
}

// Takes count bytes of the line from the output buffer.
bool cs_add_to_line(CompressedStream *stream, Line *line, uint32_t count)
{
    if (line->length == 0 && !line->gathered) {
        line->bytes = stream->nextBuffered;
    } else {
        if (!cs_line_room(stream, line->length + count)) {
            stream->status = Z_MEM_ERROR; // -> out of memory
            return false;
        }
        memcpy(stream->lineBuffer + line->length, stream->nextBuffered, count);
        line->bytes = stream->lineBuffer; // it may have moved as it grew
    }
    line->length += count;
    cs_take_buffered(stream, nullptr, count);
    return true;
}

// Reads the line's bytes up to its end, which it takes too: answers the end
// (LF or CR), or 0 when the line stops at the end of the data, at a failure, or
// as a piece of the longest length.
int cs_read_to_line_end(CompressedStream *stream, Line *line)
{
    while (cs_buffer_after(stream, line)) {
        const unsigned char *end = cs_find_line_end(stream->nextBuffered, stream->buffered);
        uint32_t count = end != nullptr ? static_cast<uint32_t>(end - stream->nextBuffered) : stream->buffered;
        if (line->length == kLinePieceLimit && count != 0)
            return 0; // a full piece: the rest of the line comes next
        const bool ends = count <= kLinePieceLimit - line->length && end != nullptr;
        if (count > kLinePieceLimit - line->length)
            count = kLinePieceLimit - line->length;
        if (!cs_add_to_line(stream, line, count))
            return 0;
        if (ends) {
            const int endByte = *end;
            cs_take_buffered(stream, nullptr, 1);
            return endByte;
        }
    }
    return 0;
}

} // namespace

int32_t cs_read_line(CompressedStream *stream, const unsigned char **bytes, uint32_t *length)
{
    if (stream == nullptr || stream->mode != 'r')
        return Z_STREAM_ERROR;
    Line line = {nullptr, 0, false};
    const bool any = !cs_failed(stream) && cs_buffer_after(stream, &line);
    const int end = any ? cs_read_to_line_end(stream, &line) : 0;
    // A CR's LF may lie in the next piece of input; then the look-ahead, so that
    // the end of the data shows right after the last line.
    if (end == '\r' && cs_buffer_after(stream, &line) && *stream->nextBuffered == '\n')
        cs_take_buffered(stream, nullptr, 1);
    cs_buffer_after(stream, &line);
    *bytes = line.bytes;
    *length = line.length;
    return end != 0 || line.length != 0 ? 1 : 0;
}

int32_t cs_has_line(CompressedStream *stream)
{
    if (stream == nullptr || stream->mode != 'r' || cs_failed(stream))
        return 0;
    return stream->buffered != 0 || cs_buffer_some(stream);
}
