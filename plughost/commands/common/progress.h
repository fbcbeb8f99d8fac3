// A line on standard error that follows a long transfer, shown only when standard
// error is a terminal and the input is large, and never with -q. It is redrawn each time the count
// passes another `step` bytes, so its cost does not depend on the block size.
#pragma once

#include <cstdint>
#include <string>

namespace command {

class Progress {
public:
    Progress(std::string name, uint64_t inputSize, uint64_t step);
    ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;
    // `bytes` done so far of `total` (0: unknown).
    void advance(uint64_t bytes, uint64_t total);

private:
    std::string name_;
    uint64_t step_;
    uint64_t next_;
    bool shown_ = false;
};

} // namespace command
