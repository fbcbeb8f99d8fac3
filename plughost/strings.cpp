// Host strings. Each lives in a fixed-size slot of a pool:
//
//   words 0..3   the four-word record (word 1 the storage address, word 3 the length)
//   words 4, 5   the accounting's (accounting.h)
//   word 6       capacity, the most text the storage holds
//   then         the storage, when the text fits; longer text has storage of its own
//
//   storage[0]             guard byte, never touched by a plug-in
//   storage[1 .. cap]      text (the plug-in may shorten `length`, never lengthen it)
//   storage[cap + 1]       zero, so path texts can go to fopen
//   storage[cap + 2]       canary, catches writes past the text
//
// A released slot keeps its sealed words in quarantine; separate storage is freed
// at once. Slots are never given back to the C heap, only reused.
#include <cstdlib>
#include <cstring>

#include "host.h"

namespace plughost {

namespace {

constexpr unsigned char kGuard = 0xA5;
constexpr unsigned char kCanary = 0x5A;
constexpr size_t kCapacity = kHandleWords;
constexpr size_t kSlotWords = kHandleWords + 1;
constexpr size_t kSlotBytes = 96;
constexpr size_t kInlineStorage = kSlotBytes - kSlotWords * sizeof(PluginWord);
constexpr size_t kStorageExtra = 3; // guard, zero, canary
constexpr size_t kSlotsPerChunk = 4096;

static_assert(kInlineStorage > kStorageExtra, "a slot holds short text");
static_assert(kSlotBytes % alignof(PluginWord) == 0, "slots stay aligned");

PluginWord *words_of(HostString s) { return reinterpret_cast<PluginWord *>(s); }
unsigned char *storage_of(const PluginWord *w) { return reinterpret_cast<unsigned char *>(w[kPayload]); }
unsigned char *inline_storage(PluginWord *w) { return reinterpret_cast<unsigned char *>(w + kSlotWords); }

// Fixed-size slots carved from chunks; a free slot's link word points at the next.
class SlotPool {
public:
    PluginWord *take()
    {
        if (free_ == nullptr)
            grow();
        if (free_ == nullptr)
            return nullptr;
        PluginWord *slot = free_;
        free_ = reinterpret_cast<PluginWord *>(slot[kLink]);
        return slot;
    }
    void give(PluginWord *slot)
    {
        slot[kLink] = reinterpret_cast<PluginWord>(free_);
        free_ = slot;
    }

private:
    void grow()
    {
        auto *chunk = static_cast<unsigned char *>(malloc(kSlotsPerChunk * kSlotBytes));
        if (chunk == nullptr)
            return;
        for (size_t i = kSlotsPerChunk; i-- > 0;)
            give(reinterpret_cast<PluginWord *>(chunk + i * kSlotBytes));
    }
    PluginWord *free_ = nullptr;
};

SlotPool &pool()
{
    static SlotPool *slots = new SlotPool(); // never destroyed: plug-ins may call in at exit
    return *slots;
}

bool has_own_storage(PluginWord *w) { return storage_of(w) != inline_storage(w); }

// The storage leaves with the release; the slot stays, sealed, until it is reused.
void free_storage(PluginWord *w)
{
    if (has_own_storage(w))
        free(storage_of(w));
    w[kPayload] = 0;
}


std::string damage(PluginWord *w)
{
    const unsigned char *storage = storage_of(w);
    PluginWord capacity = w[kCapacity];
    PluginWord length = w[kWord3];
    if (storage[0] != kGuard)
        return "the byte at its storage address was written";
    if (length < 0 || length > capacity)
        return "its length " + std::to_string(length) + " lies outside 0.." + std::to_string(capacity);
    if (storage[capacity + 1] != 0 || storage[capacity + 2] != kCanary)
        return "bytes past its text were written";
    return {};
}

} // namespace

void Host::dispose_string(PluginWord *words) { pool().give(words); }

std::string_view text_of(HostString s)
{
    if (s == nullptr)
        return {};
    if (!host().is_live(s)) {
        host().violation("a string that is not alive was read");
        return {};
    }
    auto length = static_cast<size_t>(s->length < 0 ? 0 : s->length);
    return {reinterpret_cast<const char *>(s->storage + 1), length};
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
    PluginWord *w = pool().take();
    if (w == nullptr)
        return nullptr;
    unsigned char *storage = inline_storage(w);
    if (capacity + kStorageExtra > kInlineStorage) {
        storage = static_cast<unsigned char *>(malloc(capacity + kStorageExtra));
        if (storage == nullptr) {
            pool().give(w);
            return nullptr;
        }
    }
    w[kPayload] = reinterpret_cast<PluginWord>(storage);
    w[kWord3] = length;
    w[kCapacity] = static_cast<PluginWord>(capacity);
    storage[0] = kGuard;
    if (bytes != nullptr && capacity != 0)
        memcpy(storage + 1, bytes, capacity);
    else
        memset(storage + 1, 0, capacity);
    storage[capacity + 1] = 0;
    storage[capacity + 2] = kCanary;
    accounting_.enter(w, HandleKind::String);
    return reinterpret_cast<HostString>(w);
}

bool Host::is_live(HostString s) const { return s != nullptr && accounting_.is_live(words_of(s), HandleKind::String); }

int Host::references(HostString s) const
{
    return s == nullptr ? 0 : accounting_.references(words_of(s), HandleKind::String);
}

void Host::lock(HostString s)
{
    if (s != nullptr)
        accounting_.lock(words_of(s), HandleKind::String, service_name::REALLockString);
}

void Host::release(HostString s)
{
    PluginWord *w = words_of(s);
    if (kAccounting) {
        std::string fault = damage(w);
        if (!fault.empty())
            violation("a released string: " + fault);
    }
    free_storage(w);
    accounting_.retire(w, HandleKind::String);
}

void Host::unlock(HostString s)
{
    if (s != nullptr && accounting_.unlock(words_of(s), HandleKind::String, service_name::REALUnlockString, false))
        release(s);
}

void Host::plugin_unlock(HostString s)
{
    if (s != nullptr && accounting_.unlock(words_of(s), HandleKind::String, service_name::REALUnlockString, true))
        release(s);
}

int32_t Host::compare(HostString a, HostString b, int32_t mode)
{
    ++services_.comparisons;
    if (mode != kCompareBytewise)
        violation("StringStrCompare with a mode other than 1");
    if (kAccounting && ((a != nullptr && !is_live(a)) || (b != nullptr && !is_live(b)))) {
        violation("StringStrCompare of a string that is not alive");
        return 0;
    }
    if (compareOverride)
        return compareOverride(a, b);
    auto length = [](HostString s) { return s == nullptr || s->length < 0 ? size_t(0) : size_t(s->length); };
    auto text = [](HostString s) { return s == nullptr ? "" : reinterpret_cast<const char *>(s->storage + 1); };
    size_t n = length(a), m = length(b);
    int c = memcmp(text(a), text(b), n < m ? n : m);
    if (c == 0)
        return n < m ? -1 : n > m ? 1 : 0;
    return c < 0 ? -1 : 1;
}

String String::adopt(HostString s)
{
    if (s != nullptr)
        host().accounting_.hold(words_of(s), HandleKind::String);
    return String(s);
}

String::String(const String &other) : handle_(other.handle_)
{
    host().lock(handle_);
    if (handle_ != nullptr)
        host().accounting_.hold(words_of(handle_), HandleKind::String);
}

String &String::operator=(String other) noexcept
{
    std::swap(handle_, other.handle_);
    return *this;
}

HostString String::release()
{
    HostString h = handle_;
    if (h != nullptr)
        host().accounting_.let_go(words_of(h), HandleKind::String);
    handle_ = nullptr;
    return h;
}

String::~String()
{
    if (handle_ != nullptr)
        host().accounting_.let_go(words_of(handle_), HandleKind::String);
    host().unlock(handle_);
}

} // namespace plughost
