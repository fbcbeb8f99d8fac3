// What the reading targets share: the compressed data chosen by the input, the
// sizes they pick for reads, seeks and buffers, and the checks and steps that do
// not depend on where the data comes from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "host.h"

// Mostly small, sometimes at the edges of the engine's 16 KiB buffers.
int32_t pick_size(FuzzInput &in);

// The data a reader serves, and what reading it must give when it is intact.
struct Source {
    std::string bytes;
    std::string expected;
    bool intact = true; // expected is known
};

// After a read that ran, a failure in LastError means EOF: a loop on EOF ends.
void require_failure_ends(const plughost::Object &stream);

// What a reading script knows of the bytes a stream delivers: the data, and while
// it is tracking, the position in the expected data.
struct Delivery {
    Source source;
    uint64_t position = 0;
    bool tracking = true;

    // Bytes a read of `stream` delivered (the read ran, so a failure in LastError
    // must have ended the stream) must continue the expected data at the position
    // (as far as it is known); they advance the position.
    void delivered(const plughost::Object &stream, const unsigned char *bytes, int32_t n);
    void delivered(const plughost::Object &stream, const plughost::String &s);

    // A ReadLine, or a HasNext and then a GetNext: the line continues the data at
    // the position and holds no line end, the bytes Position moved past it are one
    // line end (LF, CR LF or CR), and a HasNext that answered true had a line. A
    // stream that is not open has no line.
    void read_line(FuzzInput &in, const plughost::Object &stream, bool open);

    // Reads 64 KiB at a time until two empty answers in a row, or `reads` calls,
    // each answer delivered; answers whether the two empty answers came.
    bool read_to_end(const plughost::Object &stream, size_t reads);
};

// Raw bytes (passed through unless they start like gzip), or one to three gzip
// members with optional header fields, maybe followed by other bytes, maybe
// damaged or cut short.
Source make_source(FuzzInput &in);

// Whether the open step left an open stream: it fails with 1 alone. A negative
// code is a failure its header check met; that stream has ended at once.
bool opened(const plughost::Object &stream);

// A Seek of both reading scripts, made: whether it is relative, its offset (mostly
// small, at the engine's buffer sizes, back by up to `back` bytes, or near the end of
// the data), the target it means from the delivery's position, and LastError after it.
// A seek that moves nothing, or one of a stream that is not open, must not fail; the
// script goes on with the others (`moves`).
struct SeekMade {
    bool relative;
    int32_t offset;
    int64_t target;
    int32_t error;
    bool moves;
};
SeekMade make_seek(FuzzInput &in, const plughost::Object &stream, bool open, uint32_t back, const Delivery &delivery);

// The steps of both reading scripts that do not depend on where the data comes
// from, by their number there: 4 EOF (false when the stream is not open), 5 Close,
// 6 LastError, 8 a new Buffer of a size picked or nil for a default one.
void stream_step(FuzzInput &in, uint32_t step, const plughost::Object &stream, bool &open);

// How many steps a reading script picks among when its own are `own`: one more,
// the last, for reading a line.
inline uint32_t steps_with_lines(uint32_t own) { return own + 1; }
