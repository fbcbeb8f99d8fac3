// Host strings: one block holding the four-word record and its storage.
//
//   storage[0]             guard byte, never touched by a plug-in
//   storage[1 .. cap]      text (the plug-in may shorten `length`, never lengthen it)
//   storage[cap + 1]       zero, so path texts can go to fopen
//   storage[cap + 2]       canary, catches writes past the text
// Word 0 holds a tag and word 2 the capacity: both are the host's own.
#include <cstdlib>
#include <cstring>

#include "host.h"

namespace plughost {

namespace {
constexpr unsigned char kGuard = 0xA5;
constexpr unsigned char kCanary = 0x5A;
constexpr PluginWord kStringTag = 0x5354524B;

unsigned char *storage_of(HostString s) { return reinterpret_cast<unsigned char *>(s->storage); }
PluginWord capacity_of(HostString s) { return s->hostWord2; }
} // namespace

std::string_view text_of(HostString s)
{
    if (s == nullptr)
        return {};
    auto length = static_cast<size_t>(s->length < 0 ? 0 : s->length);
    return {reinterpret_cast<const char *>(storage_of(s) + 1), length};
}

HostString Host::build_string(const void *bytes, int32_t length)
{
    if (length < 0) {
        violation("REALBuildString with a negative length");
        return nullptr;
    }
    if (failBuildString && failBuildString(length))
        return nullptr;
    auto capacity = static_cast<size_t>(length);
    void *block = malloc(sizeof(HostStringRecord) + capacity + 3);
    if (block == nullptr)
        return nullptr;
    auto *record = static_cast<HostStringRecord *>(block);
    auto *storage = static_cast<unsigned char *>(block) + sizeof(HostStringRecord);
    record->hostWord0 = kStringTag;
    record->storage = reinterpret_cast<PluginWord>(storage);
    record->hostWord2 = static_cast<PluginWord>(capacity);
    record->length = length;
    storage[0] = kGuard;
    if (bytes != nullptr && capacity != 0)
        memcpy(storage + 1, bytes, capacity);
    else
        memset(storage + 1, 0, capacity);
    storage[capacity + 1] = 0;
    storage[capacity + 2] = kCanary;
    strings_[record] = 1;
    return record;
}

static std::string damage(HostString s)
{
    const unsigned char *storage = storage_of(s);
    PluginWord capacity = capacity_of(s);
    if (s->hostWord0 != kStringTag)
        return "its record's host word 0 was overwritten";
    if (storage[0] != kGuard)
        return "the byte at its storage address was written";
    if (s->length < 0 || s->length > capacity)
        return "its length " + std::to_string(s->length) + " lies outside 0.." + std::to_string(capacity);
    if (storage[capacity + 1] != 0 || storage[capacity + 2] != kCanary)
        return "bytes past its text were written";
    return {};
}

void Host::lock(HostString s)
{
    if (s == nullptr)
        return;
    auto it = strings_.find(s);
    if (it == strings_.end() || it->second <= 0) {
        violation("REALLockString of a string that is not alive");
        return;
    }
    ++it->second;
}

void Host::unlock(HostString s)
{
    if (s == nullptr)
        return;
    auto it = strings_.find(s);
    if (it == strings_.end() || it->second <= 0) {
        violation("REALUnlockString below zero: the string is not alive");
        return;
    }
    if (--it->second > 0)
        return;
    strings_.erase(it);
    std::string fault = damage(s);
    if (!fault.empty())
        violation("a released string: " + fault);
    free(s);
}

int Host::references(HostString s) const
{
    auto it = strings_.find(s);
    return it == strings_.end() ? 0 : it->second;
}

int32_t Host::compare(HostString a, HostString b, int32_t mode)
{
    ++comparisons_;
    if (mode != 1)
        violation("StringStrCompare with a mode other than 1");
    if (compareOverride)
        return compareOverride(a, b);
    std::string_view x = text_of(a), y = text_of(b);
    int c = x.compare(y);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

String::String(const String &other) : handle_(other.handle_) { host().lock(handle_); }

String &String::operator=(String other) noexcept
{
    std::swap(handle_, other.handle_);
    return *this;
}

String::~String() { host().unlock(handle_); }

} // namespace plughost
