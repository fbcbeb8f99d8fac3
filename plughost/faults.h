// The fault switches the host services obey, all off in a new host.
#pragma once

#include <cstdint>
#include <functional>

#include "plugin_abi.h"

namespace plughost {

struct Faults {
    // REALBuildString / newMemoryBlock answer nil while the predicate says so.
    std::function<bool(int32_t length)> failBuildString;
    std::function<bool(int32_t size)> failNewMemoryBlock;
    // StringStrCompare answers this instead of the bytewise order while set (for
    // comparisons that contradict themselves).
    std::function<int32_t(HostString a, HostString b)> compareOverride;
};

} // namespace plughost
