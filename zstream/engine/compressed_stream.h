// The compressed stream beneath the stream classes.
//
// A CompressedStream either reads compressed data from a source and delivers
// uncompressed bytes, or takes uncompressed bytes and emits one gzip member, one zlib
// stream or bare deflate data to a sink. All I/O goes through three channel routines
// chosen once by cs_open, over a C file or over host reader and writer objects, and
// the framing of its container format is chosen there too.
//
// Ownership: the stream owns its buffers, its zlib state and its file. It borrows
// the reader and writer objects and their routines; the caller keeps a host
// reference on each object for as long as the stream lives. Host strings made by
// the channels are released before the channel returns.
//
// Counts are 32-bit. The position is counted in 64 bits on every platform, since
// zlib's totals are only as wide as a long; the interface shows it in 32 bits
// (cs_tell). Results are zlib codes (Z_OK, Z_STREAM_END, Z_ERRNO, ...), counts, or -1.
#pragma once

#include <cstdint>
#include <cstdio>

#include <zlib.h>

#include "plugin_abi.h"

struct CompressedStream;
struct CsFraming;
struct CsIndex;

// The container formats, numbered as the stream classes take them. Detect reads
// gzip or zlib, whichever the input starts with, and passes other input through.
enum class CsFormat : int32_t { Gzip = 0, Zlib = 1, Deflate = 2, Detect = 3 };

// (stream, bytes, count) -> number of bytes written.
typedef int32_t (*CsWriteChannel)(CompressedStream *stream, const unsigned char *bytes, uint32_t count);
// (stream, absolute input offset) -> 0 on success, negative on failure.
typedef int32_t (*CsSeekChannel)(CompressedStream *stream, int64_t offset);
// (stream, destination, count wanted in / delivered out) -> error code, 0 for none.
typedef uint16_t (*CsReadChannel)(CompressedStream *stream, unsigned char *destination, uint32_t *count);

// The level deflate uses when none is asked for.
constexpr int32_t kDefaultLevel = 6;

// A text field of a gzip header, without its zero byte. Only the first
// kHeaderTextRoom bytes are kept, so a hostile header cannot take memory.
constexpr uint32_t kHeaderTextRoom = 4096;
struct CsHeaderText {
    uint32_t length;
    char bytes[kHeaderTextRoom];
};

// What a gzip header stores beyond the framing: all empty or 0 when not stored.
struct CsHeaderFields {
    uint32_t modificationTime; // seconds since 1970-01-01 UTC
    CsHeaderText name;         // ISO 8859-1 as stored, not converted
    CsHeaderText comment;
};

struct CompressedStream {
    z_stream zstream;            // deflate (writing) or inflate (reading) state
    int32_t status;              // zlib code of the last engine step
    int32_t inputEnded;          // reading: the read channel has run dry
    FILE *file;                  // the file opened when no channel object is used
    unsigned char *inputBuffer;  // reading: look-ahead input; writing: zero fill for seeks
    unsigned char *outputBuffer; // writing: output for the channel; reading: inflated bytes for small reads
    uint32_t crc;                // CRC-32 of every uncompressed byte so far, delivered or taken
    int32_t passThrough;         // reading: bytes are delivered unchanged
    char mode;                   // 'r' or 'w'
    int64_t startOffset;         // reading: input offset of the first member's deflate data
    HostObject writer;           // borrowed
    HostObject reader;           // borrowed
    CsWriteChannel writeChannel;
    CsSeekChannel seekChannel;
    CsReadChannel readChannel;
    WriteRoutine writeRoutine;
    ReadRoutine readRoutine;
    LastErrorRoutine lastErrorRoutine;
    uint64_t inputOffset; // reading: input offset of the next byte the read channel delivers
    // A channel routine, or the bound writer's WriteBlock, is running: the stream
    // object refuses calls made from within it.
    uint8_t inCallback;
    // Reading: the input was passed through from its first byte, so positions are
    // input offsets and seeking moves the seek channel. Input that began with a
    // gzip member keeps uncompressed positions even once later bytes pass through.
    int32_t passThroughFromStart;
    // The uncompressed position: bytes delivered (reading) or taken (writing). Input
    // passed through from its first byte counts input bytes one for one.
    uint64_t position;
    // Writing: the compression level and strategy in effect.
    int32_t level;
    int32_t strategy;
    // Reading: the fields of the most recent complete header, and those of the
    // first member's, which a rewind answers again.
    CsHeaderFields header;
    CsHeaderFields firstHeader;
    // Reading: the inflated bytes in outputBuffer that no read has taken yet.
    const unsigned char *nextBuffered; // the first of them
    uint32_t buffered;                 // how many
    int32_t statusAfterBuffered;       // the status inflate ended their fill with, taken once they are delivered
    uint32_t crcBeforeBuffered;        // crc before their fill, which crc covers
    // Reading: a line that runs across fills of the output buffer, gathered whole.
    unsigned char *lineBuffer; // owned; up to kLinePieceLimit bytes
    uint32_t lineRoom;         // bytes lineBuffer can hold
    // Writing: writes of less than 4 KiB, waiting for deflate.
    unsigned char *gatherBuffer; // owned; kBufferSize bytes, made at the first of them
    uint32_t gathered;           // bytes waiting in gatherBuffer

    // The container format's framing, chosen at the open (detection decides there).
    const CsFraming *framing;
    // Writing: the format's header goes out just before the first deflate output.
    uint8_t headerDue;
    // Reading: how many bytes crc covers, and crc and that count where the current
    // gzip member began, from which its own CRC-32 is derived at its end.
    uint64_t crcLength;
    uint32_t memberStartCrc;
    uint64_t memberStart;
    // Adler-32 of every uncompressed byte so far, kept for the zlib format only.
    uint32_t adler;

    // Reading: the input offset where the current member's header starts.
    int64_t memberOffset;
    // Reading a regular file: the access points seeks restart at (index.h), or null.
    CsIndex *index;
};

// A new stream, or null. path and mode must not be null; mode is an fopen mode
// ("rb", "wb") in which a digit sets the compression level and 'f' or 'h' the
// strategy. A writing stream uses `writer` with `writeRoutine` when writer is not
// nil, else the file at path; a reading stream uses `reader` with its "Read" and
// "LastError" routines under readerInterface when reader is not nil, else the
// file. The objects are borrowed. format: what is read or written; a gzip header
// reaches a file before cs_open returns; gzip reading passes other input through;
// Detect is for reading only, and a format that is not one of CsFormat's gives no
// stream.
CompressedStream *cs_open(const char *path, const char *mode, HostObject writer, HostObject reader,
                          const char *readerInterface, PluginRoutine writeRoutine, CsFormat format);

// True for a format a stream can be opened with in that direction.
inline bool cs_format_allowed(int32_t format, bool write)
{
    return format >= 0 && format <= static_cast<int32_t>(write ? CsFormat::Deflate : CsFormat::Detect);
}

// Frees the stream and everything it owns. Answers the stream's negative status,
// else Z_ERRNO when closing the file failed, else deflateEnd's or inflateEnd's result.
int32_t cs_destroy(CompressedStream *stream);

// A reading stream that failed (bad data, a CRC-32 mismatch, a failed channel)
// stays failed: it reads -1 and does not move. A writing stream fails (Z_ERRNO)
// once a write to its sink fell short: a member without all of its data and
// framing cannot be whole, so it writes nothing more and does not move.
inline bool cs_failed(const CompressedStream *stream)
{
    return stream->status == Z_DATA_ERROR || stream->status == Z_ERRNO;
}

// Reading.
// Delivers up to count uncompressed bytes into destination: the count delivered
// (0 at the end of the data), -1 once failed, Z_STREAM_ERROR for a null or writing
// stream. A read that has delivered bytes stops at the end of a member that input
// other than gzip follows, so that passThrough turns on between two reads.
int32_t cs_read(CompressedStream *stream, void *destination, uint32_t count);
// The longest piece of a line cs_read_line delivers at once: a longer line comes in
// pieces of this length.
constexpr uint32_t kLinePieceLimit = 16777216;
// The next line without its end (LF, CR LF, or a lone CR; a CR LF across two
// pieces of input is one end): *bytes and *length show it until the next call on
// the stream, and Position counts the line and its end. Answers 1 with a line (an
// empty one included), 0 when there is none: the end, or a failure (the status
// says which); a failure after some bytes of the line answers them. When nothing
// is left buffered after the line, the next bytes are read ahead, so that cs_eof
// is true right after the last line. Z_STREAM_ERROR for a null or writing stream.
int32_t cs_read_line(CompressedStream *stream, const unsigned char **bytes, uint32_t *length);
// Non-zero when another line follows: reads ahead as cs_read_line does when
// nothing is buffered; 0 for a null or writing stream.
int32_t cs_has_line(CompressedStream *stream);
// Non-zero once every later read answers nothing: the input has run dry and
// inflate holds nothing more, or the stream failed or was cut short (its status is
// negative); 0 for a null or writing stream. A seek that moves the input clears it.
int32_t cs_eof(CompressedStream *stream);
// Back to the first byte, failure forgotten: 0, or the seek channel's negative
// answer, when nothing changes; -1 for a null or writing stream.
int32_t cs_rewind(CompressedStream *stream);

// Both directions. whence: SEEK_SET (offset is the target) or SEEK_CUR (the target
// is the position plus offset); a target below the position is backward, which a
// reading stream does by rewinding over a file and refuses, changing nothing,
// over a reader object or a pipe, and a writing stream refuses. Moving forward
// reads (reading) or writes zeros (writing). cs_move answers 0 when the stream
// got to the target, -1 when the seek was refused or failed.
int32_t cs_move(CompressedStream *stream, int32_t offset, int32_t whence);
// cs_move, then the new position as cs_tell shows it, or -1 when it failed.
int32_t cs_seek(CompressedStream *stream, int32_t offset, int32_t whence);
// The position in 32 bits, or -1 once failed; moves nothing. A writing stream
// shows it modulo 2^32 as a signed figure; a reading stream shows -1 while that
// remainder is 2^31 or more.
int32_t cs_tell(CompressedStream *stream);

// Writing.
// Takes count bytes: the count taken (less only when the sink or deflate failed,
// 0 once the stream has failed), Z_STREAM_ERROR for a null or reading stream.
// Fewer than 4 KiB are gathered before deflate takes them, which it does before
// any drain (flush, level change, close) and any larger write; a failure of
// deflate or the sink while it takes them shows in the write, drain or close that
// sent them.
int32_t cs_write(CompressedStream *stream, const void *bytes, uint32_t count);
// The CRC-32 of every byte delivered (reading: not the bytes still buffered) or
// taken (writing: the gathered bytes included).
uint32_t cs_crc(const CompressedStream *stream);
// Hands everything deflate holds to the sink with the zlib flush mode: Z_OK or a
// negative zlib code (Z_ERRNO when the sink could not take it).
int32_t cs_flush(CompressedStream *stream, int32_t flush);
// From the next byte written on, deflates at level (0 to 9, or -1 for the
// default); what was written before keeps the level it was taken with, and the
// level in effect changes nothing. Z_OK, a failure of the sink or deflate (Z_ERRNO
// once the stream has failed), or Z_STREAM_ERROR for a null or reading stream or a
// level out of range (the level is then kept).
int32_t cs_set_level(CompressedStream *stream, int32_t level);
// The level in effect on a writing stream; the default for a null or reading one.
int32_t cs_level(const CompressedStream *stream);
// The bytes a writing stream has taken, modulo 2^32, as the gzip trailer records them.
inline uint32_t cs_uncompressed_size(const CompressedStream *stream) { return static_cast<uint32_t>(stream->position); }

// Both directions, modulo 2^32. Writing: the deflate data emitted, framing left out.
// Reading: the input used, framing included: what inflate and the framing have
// taken, not the look-ahead; once a zlib or bare deflate stream has ended, exactly
// its length.
uint32_t cs_compressed_size(const CompressedStream *stream);
// What is read or written: gzip (also for input passed through), zlib or bare deflate.
CsFormat cs_format(const CompressedStream *stream);

// Finishes a writing stream (its statistics go to the out-values and its trailer to
// the sink), then destroys the stream, which must not be used afterwards.
int32_t cs_close(CompressedStream *stream, uint32_t *uncompressedSize, uint32_t *compressedSize, uint32_t *crc);
