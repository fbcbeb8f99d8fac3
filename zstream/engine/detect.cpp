// Telling zlib input from anything else when the program does not say which it is.
// About 1 in 1,500 two-byte openings of text pass the zlib header check, so the
// header alone is not enough: a trial inflate of the first block must find no
// error in the deflate data too. Bare deflate is never guessed.
#include "engine_internal.h"

namespace {

constexpr uint32_t kZlibHeaderSize = 2;
constexpr uint32_t kTrialOutputRoom = 4096; // the trial's output is thrown away

// Inflates the look-ahead after the header without consuming it, reading more
// while it needs more: until one complete block is inflated, the deflate data ends
// or an error shows, or the look-ahead holds kBufferSize bytes. Input that ends
// first (or a channel that fails, whose failure the stream keeps) is no error.
// The refills only append to the look-ahead, which starts at the buffer's start.
bool cs_trial_inflate_succeeds(CompressedStream *stream)
{
    z_stream trial = {};
    if (inflateInit2(&trial, -MAX_WBITS) != Z_OK)
        return false;
    unsigned char discarded[kTrialOutputRoom];
    const z_stream &z = stream->zstream;
    uint32_t taken = kZlibHeaderSize;
    bool clean = true;
    for (;;) {
        trial.next_in = z.next_in + taken;
        trial.avail_in = z.avail_in - taken;
        trial.next_out = discarded;
        trial.avail_out = sizeof discarded;
        const int err = inflate(&trial, Z_BLOCK);
        taken = static_cast<uint32_t>(trial.next_in - z.next_in);
        if (err == Z_STREAM_END || (trial.data_type & 128) != 0) // a block's end
            break;
        if (err != Z_OK && err != Z_BUF_ERROR) {
            clean = false;
            break;
        }
        if (trial.avail_out == 0)
            continue; // the block goes on beyond the room for its output
        if (z.avail_in == kBufferSize || stream->inputEnded)
            break;
        cs_refill(stream);
    }
    inflateEnd(&trial);
    return clean;
}

} // namespace

const CsFraming *cs_detect_framing(CompressedStream *stream)
{
    const z_stream &z = stream->zstream;
    if (cs_look_ahead(stream, kZlibHeaderSize) >= kZlibHeaderSize &&
        cs_zlib_header_detected(z.next_in[0], z.next_in[1]) && cs_trial_inflate_succeeds(stream))
        return &kZlibFraming;
    // As if detection had not looked: a single byte it read to the input's end must
    // still be delivered before the end counts.
    stream->inputEnded = 0;
    return &kGzipFraming;
}
