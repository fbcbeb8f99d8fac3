// What the engine's files share beyond the public operations: the buffer size, the
// channel routines, gzip member framing, and position helpers.
#pragma once

#include "compressed_stream.h"

// Size of each engine buffer, of every input refill and of every full output block.
constexpr uint32_t kBufferSize = 16384;

// Channels (chosen by cs_open).
uint16_t cs_file_read(CompressedStream *stream, unsigned char *destination, uint32_t *count);
uint16_t cs_object_read(CompressedStream *stream, unsigned char *destination, uint32_t *count);
int32_t cs_file_write(CompressedStream *stream, const unsigned char *bytes, uint32_t count);
int32_t cs_object_write(CompressedStream *stream, const unsigned char *bytes, uint32_t count);
int32_t cs_file_seek(CompressedStream *stream, int32_t offset);
int32_t cs_no_seek(CompressedStream *stream, int32_t offset);

// Framing.
void cs_write_header(CompressedStream *stream);
void cs_put_u32le(CompressedStream *stream, uint32_t value);
uint32_t cs_refill(CompressedStream *stream);
int32_t cs_next_byte(CompressedStream *stream);
uint32_t cs_get_u32le(CompressedStream *stream);
void cs_read_header(CompressedStream *stream);
void cs_end_member(CompressedStream *stream, const unsigned char *unfolded);

// Folds the delivered bytes [from, to) into the stream's CRC-32.
void cs_fold_crc(CompressedStream *stream, const unsigned char *from, const unsigned char *to);

// Deflates with `flush` and hands all output to the write channel.
int32_t cs_drain(CompressedStream *stream, int32_t flush);

// Reading and writing halves of cs_seek, after its common checks.
int32_t cs_seek_read(CompressedStream *stream, int32_t offset, int32_t whence);
int32_t cs_seek_write(CompressedStream *stream, int32_t offset, int32_t whence);

// The uncompressed position: bytes delivered (reading) or taken (writing), as the
// 32-bit figure the interface gives. zlib keeps the totals as uLong.
inline int32_t cs_read_position(const CompressedStream *stream)
{
    return static_cast<int32_t>(static_cast<uint32_t>(stream->zstream.total_out));
}
inline int32_t cs_write_position(const CompressedStream *stream)
{
    return static_cast<int32_t>(static_cast<uint32_t>(stream->zstream.total_in));
}

// A channel object cannot move its input; only a file can.
inline bool cs_can_seek(const CompressedStream *stream)
{
    return stream->seekChannel != cs_no_seek;
}
