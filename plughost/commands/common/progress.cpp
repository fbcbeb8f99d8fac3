/*
 * Draws a progress line on standard error, each redraw starting with a carriage return to
 * overwrite the last. The constructor disables it by putting next_ out of reach, and the
 * destructor ends the line only if advance drew one.
 */
#include "progress.h"

#include <cstdio>

#include "files.h"
#include "messages.h"

namespace command {

// Inputs below this size finish too soon for a progress line to help.
constexpr uint64_t kLargeInput = 32ull << 20;

Progress::Progress(std::string name, uint64_t inputSize, uint64_t step)
    : name_(std::move(name)), step_(step), next_(step)
{
    if (inputSize < kLargeInput || quiet() || !is_terminal(stderr))
        next_ = UINT64_MAX;
}

void Progress::advance(uint64_t bytes, uint64_t total)
{
    if (bytes < next_)
        return;
    // Counted from the current position: with a step of 100, a call at 250 sets 350.
    next_ = bytes + step_;
    if (total != 0)
        fprintf(stderr, "\rplughost %s: %s %3u%%", verb(), name_.c_str(), static_cast<unsigned>(bytes * 100 / total));
    else
        fprintf(stderr, "\rplughost %s: %s %llu MiB", verb(), name_.c_str(),
                static_cast<unsigned long long>(bytes >> 20));
    fflush(stderr);
    shown_ = true;
}

Progress::~Progress()
{
    if (shown_)
        fputc('\n', stderr);
}

} // namespace command
