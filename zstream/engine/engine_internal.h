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
int32_t cs_file_seek(CompressedStream *stream, int64_t offset);
int32_t cs_no_seek(CompressedStream *stream, int64_t offset);
// The file's offset, as the seek channel takes it.
int64_t cs_file_tell(CompressedStream *stream);
// The file's size, or -1; whether it is a regular file (one that an index can serve).
int64_t cs_file_size(CompressedStream *stream);
bool cs_file_is_regular(CompressedStream *stream);
// The input offset of the first input byte not yet consumed.
int64_t cs_input_offset(CompressedStream *stream);

// Framing.
void cs_write_header(CompressedStream *stream);
void cs_put_u32le(CompressedStream *stream, uint32_t value);
uint32_t cs_refill(CompressedStream *stream);
// The next input byte, or -1 once the input has ended (then for good, until a rewind).
int32_t cs_next_byte(CompressedStream *stream);
// Four input bytes as a little-endian number; input that ends inside it is a data
// error, or Z_ERRNO when the channel failed.
uint32_t cs_get_u32le(CompressedStream *stream);
// Consumes a gzip header, or decides that the input is not gzip: leaves status at
// Z_OK (data follows), Z_STREAM_END (no input), Z_DATA_ERROR (a header that is bad
// or cut short, a lone first magic byte among them) or Z_ERRNO (the channel
// failed), and sets passThrough for input without the magic.
void cs_read_header(CompressedStream *stream);
void cs_end_member(CompressedStream *stream);

// Folds the delivered bytes [from, to) into the stream's CRC-32.
void cs_fold_crc(CompressedStream *stream, const unsigned char *from, const unsigned char *to);

// Deflates with `flush` and hands all output to the write channel.
int32_t cs_drain(CompressedStream *stream, int32_t flush);

// The output buffer for small reads.
// Delivers up to room buffered bytes to `to`, or drops them when to is null, counting
// them into the position: answers how many. Delivering the last byte of a member
// meets its end.
uint32_t cs_take_buffered(CompressedStream *stream, unsigned char *to, uint32_t room);
// Makes bytes buffered when none are, reading as a read would: false when none can
// come now (the end, a failure, a cut, or no memory for the buffer: Z_MEM_ERROR).
bool cs_buffer_some(CompressedStream *stream);

// Reading and writing halves of cs_move, after its common checks: 0 or -1. The
// target is the position plus offset (SEEK_CUR) or offset itself, in 64 bits.
int32_t cs_move_read(CompressedStream *stream, int64_t target);
int32_t cs_move_write(CompressedStream *stream, int64_t target);
// Reads and discards skip bytes: false when the data ended or failed first.
bool cs_skip_forward(CompressedStream *stream, uint64_t skip);
// The input has moved: the look-ahead and the buffered bytes go, and reading may
// meet the end again.
void cs_drop_input(CompressedStream *stream);

// A channel object cannot move its input; only a file can.
inline bool cs_can_seek(const CompressedStream *stream) { return stream->seekChannel != cs_no_seek; }
