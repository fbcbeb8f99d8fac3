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

// Bytes a stream delivered at `position` must continue the expected data there
// (as far as it is known); they advance the position.
void require_continues(const Source &source, uint64_t &position, const unsigned char *bytes, int32_t n);

// Raw bytes (passed through unless they start like gzip), or one to three gzip
// members with optional header fields, maybe followed by other bytes, maybe
// damaged or cut short.
Source make_source(FuzzInput &in);

// Whether the open step left an open stream: it fails with 1 alone. A negative
// code is a failure its header check met; that stream has ended at once.
bool opened(const plughost::Object &stream);

// After a read that ran, a failure in LastError means EOF: a loop on EOF ends.
void require_failure_ends(const plughost::Object &stream);

// EOF, which a stream that is not open answers false.
void eof_step(const plughost::Object &stream, bool open);

// A new Buffer of a size picked, or nil for a default one.
void buffer_step(FuzzInput &in, const plughost::Object &stream);
