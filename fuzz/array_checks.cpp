/*
 * Checks a Sort in two independent parts: the handles are the same as before, and neighbouring
 * texts follow the asked direction.
 */
#include "array_checks.h"

#include <algorithm>

#include "fuzz_check.h"

void require_reordered(const std::vector<HostString> &before, const std::vector<HostString> &after)
{
    std::vector<HostString> a = before, b = after;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    require(a == b, "Sort changed the set of items");
}

void require_ordered(const std::vector<HostString> &items, bool ascending)
{
    // Starts at 1, so an empty or one-item array passes.
    for (size_t i = 1; i < items.size(); ++i) {
        int c = plughost::text_of(items[i - 1]).compare(plughost::text_of(items[i]));
        require(ascending ? c <= 0 : c >= 0, "Sort left items out of order");
    }
}
