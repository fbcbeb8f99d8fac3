/*
 * Cuts each read from the borrowed bytes; a negative count or exhausted data gives an empty
 * string.
 */
#include "bench_channels.h"

#include <algorithm>

namespace bench {

HostString MemoryReader::read(int32_t count)
{
    size_t n = std::min(static_cast<size_t>(std::max(count, 0)), data.size() - position);
    HostString s = plughost::host().build_string(data.substr(position, n));
    position += n;
    return s;
}

} // namespace bench
