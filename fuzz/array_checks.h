// What the StringArray targets check beyond their scripts: the instance record an
// array keeps, and what a Sort may do to the items. A Sort only changes their
// order, and under the host's own comparison the texts end in order (nil reads as
// the empty text); which of several equal texts goes first is the sort's business.
#pragma once

#include <vector>

#include "host.h"
#include "string_array.h"

inline const StringArrayData &array_record(const plughost::Object &array)
{
    auto *bytes = static_cast<char *>(static_cast<void *>(array.get()));
    return *reinterpret_cast<const StringArrayData *>(bytes + plughost::Host::kInstanceOffset);
}

// The items after a Sort are the items before it, each handle as often.
void require_reordered(const std::vector<HostString> &before, const std::vector<HostString> &after);

// Each item's text is in the direction's order with the next one's.
void require_ordered(const std::vector<HostString> &items, bool ascending);
