// Writing: gathering small writes, deflating into the output buffer, draining it,
// seeking forward with zeros, and closing with the format's trailer.
#include <cstdlib>
#include <cstring>

#include "engine_internal.h"

namespace {

// Writes shorter than this wait in the gather buffer, so that deflate and the
// CRC-32 take large pieces.
constexpr uint32_t kGatherBelow = 4096;

// Hands the first `count` bytes of the output buffer to the write channel, after
// the format's header when it waited for the first deflate output; a short write
// fails the stream.
bool cs_emit(CompressedStream *stream, uint32_t count)
{
    if (stream->headerDue) {
        stream->headerDue = 0;
        stream->framing->putHeader(stream);
        if (cs_failed(stream))
            return false; // without its header the stream cannot be whole
    }
    if (stream->writeChannel(stream, stream->outputBuffer, count) == static_cast<int32_t>(count))
        return true;
    stream->status = Z_ERRNO;
    return false;
}

// Deflates count bytes; a full output block goes to the channel only when deflate
// needs room. The CRC-32 covers exactly what deflate took: answers how much.
uint32_t cs_deflate(CompressedStream *stream, const unsigned char *bytes, uint32_t count)
{
    z_stream &z = stream->zstream;
    z.next_in = bytes;
    z.avail_in = count;
    while (z.avail_in != 0) {
        if (z.avail_out == 0) {
            z.next_out = stream->outputBuffer;
            if (!cs_emit(stream, kBufferSize))
                break;
            z.avail_out = kBufferSize;
        }
        stream->status = deflate(&z, Z_NO_FLUSH);
        if (stream->status != Z_OK)
            break;
    }
    const uint32_t taken = count - z.avail_in;
    cs_fold_crc(stream, bytes, bytes + taken);
    return taken;
}

// The gathered bytes go to deflate: false when it could not take them all, which
// are then lost with the sink or deflate that failed.
bool cs_deflate_gathered(CompressedStream *stream)
{
    const uint32_t count = stream->gathered;
    stream->gathered = 0;
    return count == 0 || cs_deflate(stream, stream->gatherBuffer, count) == count;
}

// Small writes wait in the gather buffer, made at the first of them; without it
// (memory was short) every write goes straight to deflate.
bool cs_gathers(CompressedStream *stream, uint32_t count)
{
    if (count == 0 || count >= kGatherBelow)
        return false;
    if (stream->gatherBuffer == nullptr)
        stream->gatherBuffer = static_cast<unsigned char *>(malloc(kBufferSize));
    return stream->gatherBuffer != nullptr;
}

} // namespace

// Deflates with `flush` until deflate has nothing more to give, handing every
// piece of output to the write channel; the gathered bytes go first.
int32_t cs_drain(CompressedStream *stream, int32_t flush)
{
    if (stream == nullptr || stream->mode != 'w')
        return Z_STREAM_ERROR;
    if (cs_failed(stream))
        return Z_ERRNO;
    if (!cs_deflate_gathered(stream))
        return stream->status;
    z_stream &z = stream->zstream;
    z.avail_in = 0;
    bool done = false;
    for (;;) {
        const uint32_t pending = kBufferSize - z.avail_out;
        if (pending != 0) {
            if (!cs_emit(stream, pending))
                return Z_ERRNO;
            z.next_out = stream->outputBuffer;
            z.avail_out = kBufferSize;
        }
        if (done)
            break;
        stream->status = deflate(&z, flush);
        if (pending == 0 && stream->status == Z_BUF_ERROR)
            stream->status = Z_OK; // a second flush in a row, nothing new to push
        done = z.avail_out != 0 || stream->status == Z_STREAM_END;
        if (stream->status != Z_OK && stream->status != Z_STREAM_END)
            break;
    }
    return stream->status == Z_STREAM_END ? Z_OK : stream->status;
}

int32_t cs_write(CompressedStream *stream, const void *bytes, uint32_t count)
{
    if (stream == nullptr || stream->mode != 'w')
        return Z_STREAM_ERROR;
    if (cs_failed(stream))
        return 0;
    const auto *first = static_cast<const unsigned char *>(bytes);
    const bool gathers = cs_gathers(stream, count);
    if ((!gathers || count > kBufferSize - stream->gathered) && !cs_deflate_gathered(stream))
        return 0;
    uint32_t taken = count;
    if (gathers) {
        memcpy(stream->gatherBuffer + stream->gathered, first, count);
        stream->gathered += count;
    } else {
        taken = cs_deflate(stream, first, count);
    }
    stream->position += taken;
    return static_cast<int32_t>(taken);
}

uint32_t cs_crc(const CompressedStream *stream)
{
    if (stream->mode == 'r' && stream->buffered != 0) {
        const auto taken = static_cast<uInt>(stream->nextBuffered - stream->outputBuffer);
        return static_cast<uint32_t>(crc32(stream->crcBeforeBuffered, stream->outputBuffer, taken));
    }
    if (stream->gathered == 0)
        return stream->crc;
    return static_cast<uint32_t>(crc32(stream->crc, stream->gatherBuffer, stream->gathered));
}

// A writing stream's file is unbuffered (cs_open), so what the drain hands over
// has reached the system.
int32_t cs_flush(CompressedStream *stream, int32_t flush) { return cs_drain(stream, flush); }

namespace {

// Deflate has taken everything written so far into blocks once this answers Z_OK.
// With nothing new since the last flush deflate answers Z_BUF_ERROR: no failure.
int32_t cs_drain_block(CompressedStream *stream)
{
    const int32_t err = cs_drain(stream, Z_BLOCK);
    if (err != Z_BUF_ERROR)
        return err;
    stream->status = Z_OK;
    return Z_OK;
}

} // namespace

int32_t cs_set_level(CompressedStream *stream, int32_t level)
{
    if (stream == nullptr || stream->mode != 'w' || level < Z_DEFAULT_COMPRESSION || level > Z_BEST_COMPRESSION)
        return Z_STREAM_ERROR;
    if (cs_failed(stream))
        return Z_ERRNO;
    const int32_t wanted = level == Z_DEFAULT_COMPRESSION ? kDefaultLevel : level;
    if (wanted == stream->level)
        return Z_OK; // as deflateParams: no block ends for a level already in effect
    // deflateParams answers Z_BUF_ERROR while it could not finish the old level's
    // block in the room left; drained, it has all the room again, so a few rounds do.
    constexpr int kRounds = 8;
    int32_t err = cs_drain_block(stream);
    for (int round = 0; err == Z_OK; ++round) {
        err = deflateParams(&stream->zstream, wanted, stream->strategy);
        if (err != Z_BUF_ERROR || round == kRounds)
            break;
        err = cs_drain_block(stream);
    }
    if (err == Z_OK)
        stream->level = wanted;
    return err;
}

int32_t cs_level(const CompressedStream *stream)
{
    return stream != nullptr && stream->mode == 'w' ? stream->level : kDefaultLevel;
}

// Forward only, by writing zero bytes.
int32_t cs_move_write(CompressedStream *stream, int64_t target)
{
    if (static_cast<uint64_t>(target) < stream->position)
        return -1;
    uint64_t distance = static_cast<uint64_t>(target) - stream->position;
    if (stream->inputBuffer == nullptr) {
        stream->inputBuffer = static_cast<unsigned char *>(calloc(kBufferSize, 1));
        if (stream->inputBuffer == nullptr)
            return -1;
    }
    while (distance > 0) {
        const uint32_t piece = distance < kBufferSize ? static_cast<uint32_t>(distance) : kBufferSize;
        const int32_t n = cs_write(stream, stream->inputBuffer, piece);
        if (n == 0)
            return -1;
        distance -= static_cast<uint32_t>(n);
    }
    return 0;
}

int32_t cs_close(CompressedStream *stream, uint32_t *uncompressedSize, uint32_t *compressedSize, uint32_t *crc)
{
    if (stream == nullptr)
        return Z_STREAM_ERROR;
    if (stream->mode == 'w') {
        if (cs_drain(stream, Z_FINISH) != Z_OK)
            return cs_destroy(stream);
        *uncompressedSize = cs_uncompressed_size(stream);
        *compressedSize = cs_compressed_size(stream);
        *crc = stream->crc;
        stream->framing->putTrailer(stream);
    }
    return cs_destroy(stream);
}
