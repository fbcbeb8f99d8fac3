// The index of access points that makes a seek over a gzip file restart inflate
// near its target instead of at the first byte.
//
// A reading stream over a regular file keeps one (stream->index). Points are
// recorded as the stream reads: one where each member's header starts after the
// first (a member start, needing no window), and one about every `spacing` bytes
// of output inside a member, at a deflate block boundary, with the 32 KiB of
// output before it deflated at level 1 (or kept raw when that does not shrink it).
//
// Memory bound: at most kMaxPoints points inside members, each with a window of at
// most kWindowSize bytes; one more halves them and doubles the spacing. At most
// kMaxMemberStarts member starts (a few tens of bytes each); one more halves them.
// So an index never holds more than about 33 MiB of windows and 2 MiB of member
// starts, whatever the input.
//
// Ownership: the stream owns its index, the index its points' windows.
#pragma once

#include <cstdint>

#include "compressed_stream.h"

constexpr uint32_t kWindowSize = 32768;
constexpr uint32_t kMaxPoints = 1024;
constexpr uint32_t kMaxMemberStarts = 65536;
constexpr uint64_t kDefaultSpacing = 1048576;
constexpr uint64_t kMinSpacing = 65536;
constexpr uint64_t kMaxSpacing = uint64_t{1} << 30;

// Where inflate can start again inside a member.
struct CsAccessPoint {
    uint64_t position;     // uncompressed position of the stream at the point
    int64_t inputOffset;   // input offset of the first byte inflate had not begun
    uint32_t bits;         // bits of the byte before it still to be used (0 to 7)
    int64_t memberOffset;  // input offset of the member's header
    uint64_t memberLength; // the member's output up to the point, as inflate counts it
    uint32_t crc;          // the stream's CRC-32 of every byte up to the point
    uint32_t memberCrc;    // the stream's CRC-32 where the member began
    uint32_t windowLength; // bytes of output before the point the window holds
    uint32_t storedLength; // bytes of `window`: less than windowLength when deflated
    unsigned char *window; // owned
};

// Where a member's header starts.
struct CsMemberStart {
    uint64_t position;   // uncompressed position where the member begins
    int64_t inputOffset; // input offset of its header
    uint32_t crc;        // the stream's CRC-32 of every byte before it
};

struct CsIndex {
    uint64_t spacing;      // output between points inside members; 0: no index
    CsAccessPoint *points; // in order of position, pointCapacity allocated
    uint32_t pointCount;
    uint32_t pointCapacity;
    CsMemberStart *memberStarts; // in order of input offset, memberStartCapacity allocated
    uint32_t memberStartCount;
    uint32_t memberStartCapacity;
    int64_t inputSize;      // the input's size when the first point was recorded
    unsigned char *scratch; // a raw window and its deflated form, 2 * kWindowSize
    z_stream deflater;      // level 1, for windows; ready once scratch is there
};

// A new empty index for a stream reading a regular file, or null. Freed by cs_index_free.
CsIndex *cs_index_new();
void cs_index_free(CsIndex *index);
// Drops every point; the spacing stays.
void cs_index_clear(CsIndex *index);

// The read path's inflate step: inflate(Z_NO_FLUSH), or, when a point is due,
// inflate up to the next block boundary and record the point there. position is
// that of inflate's next output byte; the delivered bytes from *unfolded on are not
// yet in the CRC-32, and a point folds them in and moves *unfolded past them.
int cs_index_inflate(CompressedStream *stream, uint64_t position, const unsigned char **unfolded);

// Before a read seek to `target`: restarts at the access point nearest before it
// when that is behind the position or ahead of it. On a point that cannot be
// used the index is dropped and the stream rewinds. The caller then reads forward
// from wherever the stream is (or rewinds, when the target is behind it).
void cs_index_jump(CompressedStream *stream, uint64_t target);

// The spacing in effect, 0 without an index.
uint64_t cs_index_spacing(const CompressedStream *stream);
// 0 drops the index; kMinSpacing to kMaxSpacing sets the spacing and keeps the
// points. Z_OK, or Z_STREAM_ERROR for any other value or a stream without an index.
int32_t cs_index_set_spacing(CompressedStream *stream, int64_t spacing);
// Reads to the end of the input, recording every point, then goes back to the
// position: Z_OK, or the failure the read met (the stream stays there).
int32_t cs_index_build(CompressedStream *stream);
// The index in a file of its own. Z_OK; Z_ERRNO when the file cannot be made,
// opened, read or written; Z_DATA_ERROR for an index file that is damaged, cut
// short, beyond the bounds, or made from other input (the index is then unchanged);
// Z_STREAM_ERROR for a stream without an index.
int32_t cs_index_save(CompressedStream *stream, const char *path);
int32_t cs_index_load(CompressedStream *stream, const char *path);
