/*
 * Compares the host's own count of references and live objects with what an input should have
 * left, and fails the input on a difference.
 */
#include "fuzz_check.h"

void require_balanced()
{
    if (!plughost::host().balanced())
        fuzz_fail("host references unbalanced after the input:\n" + plughost::host().report());
}

void require_references(const std::unordered_map<HostString, int> &references, size_t objects)
{
    for (const auto &[s, n] : references)
        require(plughost::host().references(s) == n, "a string holds another number of references than its holders");
    // The listed strings were matched above, so a larger total means an unlisted one.
    require(plughost::host().live_strings() == references.size(), "a string is alive that nothing holds");
    require(plughost::host().live_objects() == objects, "an object is alive that nothing holds");
    require(plughost::host().violations().empty(), "the host recorded a violation");
}
