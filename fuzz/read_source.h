// What the reading targets read: compressed data chosen by the input, and the
// sizes they pick for reads, seeks and buffers.
#pragma once

#include <cstdint>
#include <string>

#include "fuzz_input.h"

// Mostly small, sometimes at the edges of the engine's 16 KiB buffers.
int32_t pick_size(FuzzInput &in);

// The data a reader serves, and what reading it must give when it is intact.
struct Source {
    std::string bytes;
    std::string expected;
    bool intact = true; // expected is known
};

// Raw bytes (passed through unless they start like gzip), or one to three gzip
// members with optional header fields, maybe followed by other bytes, maybe
// damaged or cut short.
Source make_source(FuzzInput &in);
