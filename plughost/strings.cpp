// Host strings. A string is one allocation, a slot from a pool of its size, laid
// out as accounting.h shows: the four-word record (word 1 the storage address,
// word 3 the length) and the accounting's word, then the storage right after them.
// Only text longer than kPooledText has storage of its own, behind the smallest
// slot, so that a released string in quarantine holds little memory. The storage:
//
//   capacity, 4 bytes      the most text it holds
//   storage[0]             guard byte, never touched by a plug-in
//   storage[1 .. cap]      text (the plug-in may shorten `length`, never lengthen it)
//   storage[cap + 1]       zero, so path texts can go to fopen
//   storage[cap + 2]       canary, catches writes past the text
//
// Slots are never given back to the C heap, only reused after their quarantine.
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <malloc.h>
#elif defined(__linux__)
#include <sys/mman.h>
#endif

#include "host.h"

namespace plughost {

namespace {

constexpr unsigned char kGuard = 0xA5;
constexpr unsigned char kCanary = 0x5A;
constexpr size_t kRecordBytes = kInlineStorage * sizeof(PluginWord);
constexpr size_t kCapacityBytes = sizeof(uint32_t);
constexpr size_t kStorageExtra = kCapacityBytes + 3; // capacity, guard, zero, canary
constexpr size_t kSlotStep = 16;
constexpr size_t kPooledText = 224;
constexpr size_t kChunkBytes = 2 << 20;

// The slot sizes step by kSlotStep; class i holds slots of (i + 1) steps.
constexpr size_t slot_class(size_t capacity) { return (kRecordBytes + kStorageExtra + capacity - 1) / kSlotStep; }
constexpr size_t kClasses = slot_class(kPooledText) + 1;
// The slot of text with storage of its own.
constexpr size_t kSeparateClass = slot_class(0);

PluginWord *words_of(HostString s) { return reinterpret_cast<PluginWord *>(s); }
unsigned char *storage_of(const PluginWord *w) { return reinterpret_cast<unsigned char *>(w[kPayload]); }
unsigned char *inline_block(const PluginWord *w)
{
    return reinterpret_cast<unsigned char *>(const_cast<PluginWord *>(w + kInlineStorage));
}
unsigned char *block_of(const PluginWord *w) { return storage_of(w) - kCapacityBytes; }

// Zeroed chunks of 2 MiB, aligned to their size: the chunk of a slot is then its
// address rounded down, and Linux may back each with one huge page (a sort of a
// million strings misses far less in the translation buffers).
unsigned char *new_chunk()
{
#if defined(_WIN32)
    void *memory = _aligned_malloc(kChunkBytes, kChunkBytes);
    if (memory == nullptr)
        return nullptr;
#else
    void *memory = nullptr;
    if (posix_memalign(&memory, kChunkBytes, kChunkBytes) != 0)
        return nullptr;
#if defined(__linux__)
    madvise(memory, kChunkBytes, MADV_HUGEPAGE);
#endif
#endif
    memset(memory, 0, kChunkBytes);
    return static_cast<unsigned char *>(memory);
}

uintptr_t chunk_of(const void *slot) { return reinterpret_cast<uintptr_t>(slot) & ~uintptr_t(kChunkBytes - 1); }

PluginWord capacity_at(const unsigned char *block)
{
    uint32_t capacity;
    memcpy(&capacity, block, kCapacityBytes);
    return static_cast<PluginWord>(capacity);
}
PluginWord capacity_of(const PluginWord *w) { return capacity_at(block_of(w)); }

// Slots of one size carved from zeroed chunks. The first slot of each chunk is
// its header, which names the pool, so that a release finds its pool from the
// slot's address alone. The free ones are kept apart from their memory, so that
// reusing a slot long out of quarantine does not touch it.
class SlotPool {
public:
    SlotPool() = default;
    SlotPool(size_t slotClass, size_t slotBytes) : slotClass_(slotClass), slotBytes_(slotBytes) {}
    PluginWord *take()
    {
        if (free_.empty())
            grow();
        if (free_.empty())
            return nullptr;
        PluginWord *slot = free_.back();
        free_.pop_back();
        return slot;
    }
    void give(PluginWord *slot) { free_.push_back(slot); }
    // Every slot ever made, for the rare walks over all strings.
    template <class F>
    void each(F f) const
    {
        for (unsigned char *chunk : chunks_)
            for (size_t at = slotBytes_; at + slotBytes_ <= kChunkBytes; at += slotBytes_)
                f(reinterpret_cast<PluginWord *>(chunk + at));
    }
    // The pool of a slot, as its chunk's header names it.
    static size_t class_of(const PluginWord *slot)
    {
        size_t slotClass;
        memcpy(&slotClass, reinterpret_cast<const void *>(chunk_of(slot)), sizeof slotClass);
        return slotClass;
    }

private:
    void grow()
    {
        unsigned char *chunk = new_chunk();
        if (chunk == nullptr)
            return;
        memcpy(chunk, &slotClass_, sizeof slotClass_);
        chunks_.push_back(chunk);
        // Room for every slot on the free list, taken while the list is empty: a
        // release of many strings then never copies it to grow it.
        free_.reserve(chunks_.size() * (kChunkBytes / slotBytes_));
        for (size_t at = kChunkBytes / slotBytes_ * slotBytes_; at >= 2 * slotBytes_; at -= slotBytes_)
            give(reinterpret_cast<PluginWord *>(chunk + at - slotBytes_));
    }
    size_t slotClass_ = 0;
    size_t slotBytes_ = kSlotStep;
    std::vector<PluginWord *> free_;
    std::vector<unsigned char *> chunks_;
};

// A pool per slot size.
class Pools {
public:
    Pools()
    {
        for (size_t i = 0; i < kClasses; ++i)
            pools_[i] = SlotPool(i, (i + 1) * kSlotStep);
    }
    PluginWord *take(size_t slotClass) { return pools_[slotClass].take(); }
    void give(PluginWord *slot) { pools_[SlotPool::class_of(slot)].give(slot); }
    template <class F>
    void each(F f) const
    {
        for (const SlotPool &pool : pools_)
            pool.each(f);
    }

private:
    std::array<SlotPool, kClasses> pools_;
};

Pools &pools()
{
    static Pools *all = new Pools(); // never destroyed: plug-ins may call in at exit
    return *all;
}

// The storage leaves with the release: the record then reads as an empty text in
// storage of the host's, so a plug-in that still reads it reads nothing, and the
// slot stays, sealed, until it is reused.
void free_storage(PluginWord *w)
{
    static unsigned char releasedStorage[2];
    if (block_of(w) != inline_block(w))
        free(block_of(w));
    w[kPayload] = reinterpret_cast<PluginWord>(releasedStorage);
    w[kWord3] = 0;
}

// A length word beyond the storage is a plug-in's fault: recorded where it is first
// read and cut back to the capacity, so that neither this read nor a later one
// goes past the text.
[[gnu::noinline, gnu::cold]] PluginWord cut_to_capacity(PluginWord *w)
{
    PluginWord capacity = capacity_of(w);
    host().violation("a string whose length " + std::to_string(w[kWord3]) + " exceeds its storage of " +
                     std::to_string(capacity) + " was read");
    return w[kWord3] = capacity;
}

// The length of a live string's text as far as its storage holds it.
inline size_t readable_length(HostString s)
{
    PluginWord *w = words_of(s);
    PluginWord length = w[kWord3];
    if (length > capacity_of(w)) [[unlikely]]
        length = cut_to_capacity(w);
    return length < 0 ? 0 : static_cast<size_t>(length);
}

// A string whose storage is the one in its slot, and whose length lies within it:
// then its text is read at its fixed place.
inline bool holds_inline(const PluginWord *w)
{
    return reinterpret_cast<unsigned char *>(w[kPayload]) == inline_block(w) + kCapacityBytes && w[kWord3] >= 0 &&
           w[kWord3] <= capacity_at(inline_block(w));
}
inline const char *inline_text(const PluginWord *w)
{
    return reinterpret_cast<const char *>(inline_block(w)) + kCapacityBytes + 1;
}
inline size_t inline_length(const PluginWord *w) { return static_cast<size_t>(w[kWord3]); }

// -1, 0 or 1 as x sorts before, with or after y, bytewise, a prefix first. Eight
// bytes at a time while both texts have them, most significant byte first.
inline int32_t bytewise(const char *x, size_t n, const char *y, size_t m)
{
    size_t common = n < m ? n : m;
    size_t at = 0;
    for (; at + 8 <= common; at += 8) {
        uint64_t p, q;
        memcpy(&p, x + at, 8);
        memcpy(&q, y + at, 8);
        if (p != q) {
            if constexpr (std::endian::native == std::endian::little) {
                p = __builtin_bswap64(p);
                q = __builtin_bswap64(q);
            }
            return p < q ? -1 : 1;
        }
    }
    for (; at < common; ++at)
        if (x[at] != y[at])
            return static_cast<unsigned char>(x[at]) < static_cast<unsigned char>(y[at]) ? -1 : 1;
    return n < m ? -1 : n > m ? 1 : 0;
}

std::string damage(PluginWord *w)
{
    const unsigned char *storage = storage_of(w);
    PluginWord capacity = capacity_of(w);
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

void Host::dispose_string(PluginWord *words) { pools().give(words); }

std::vector<HostString> Host::live_string_handles() const
{
    std::vector<HostString> strings;
    if (kAccounting)
        pools().each([&](PluginWord *w) {
            if (accounting_.state(w, HandleKind::String) == HandleState::Live)
                strings.push_back(reinterpret_cast<HostString>(w));
        });
    return strings;
}

void Host::forget_strings()
{
    for (HostString s : live_string_handles())
        accounting_.forget(words_of(s), HandleKind::String);
}

std::string_view text_of(HostString s)
{
    if (s == nullptr)
        return {};
    if (!host().is_live(s)) {
        host().violation("a string that is not alive was read");
        return {};
    }
    return {reinterpret_cast<const char *>(s->storage + 1), readable_length(s)};
}

HostString Host::build_string(const void *bytes, int32_t length)
{
    if (length < 0) {
        violation("REALBuildString with a negative length");
        return nullptr;
    }
    if (faults.failBuildString && faults.failBuildString(length))
        return nullptr;
    auto capacity = static_cast<size_t>(length);
    const bool separate = capacity > kPooledText;
    PluginWord *w = pools().take(separate ? kSeparateClass : slot_class(capacity));
    if (w == nullptr)
        return nullptr;
    unsigned char *block = inline_block(w);
    if (separate) {
        block = static_cast<unsigned char *>(malloc(capacity + kStorageExtra));
        if (block == nullptr) {
            pools().give(w);
            return nullptr;
        }
    }
    auto storedCapacity = static_cast<uint32_t>(capacity);
    memcpy(block, &storedCapacity, kCapacityBytes);
    unsigned char *storage = block + kCapacityBytes;
    w[kPayload] = reinterpret_cast<PluginWord>(storage);
    w[kWord3] = length;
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

HostString Host::build_string(std::string_view bytes)
{
    std::optional<int32_t> length = integer_count(bytes.size());
    return length ? build_string(bytes.data(), *length) : nullptr;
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

// Nil, or a string alive: what a comparison may read.
bool Host::readable(HostString s) const { return s == nullptr || accounting_.is_live(words_of(s), HandleKind::String); }

// Every comparison a plug-in asks for, checked: a mode other than 1, a string not
// alive, or a set compareOverride takes this path.
[[gnu::noinline]] int32_t Host::compare_checked(HostString a, HostString b, int32_t mode)
{
    if (mode != kCompareBytewise)
        violation("StringStrCompare with a mode other than 1");
    if (kAccounting && !(readable(a) && readable(b))) {
        violation("StringStrCompare of a string that is not alive");
        return 0;
    }
    if (faults.compareOverride)
        return faults.compareOverride(a, b);
    auto length = [](HostString s) { return s == nullptr ? size_t(0) : readable_length(s); };
    auto text = [](HostString s) { return s == nullptr ? "" : reinterpret_cast<const char *>(s->storage + 1); };
    return bytewise(text(a), length(a), text(b), length(b));
}

int32_t Host::compare(HostString a, HostString b, int32_t mode)
{
    ++services_.comparisons;
    // The common case, two live strings with their text in their slots: the text and
    // capacity are read at their places in the slot, not through the storage word,
    // so that each string costs the one visit to its record.
    if (a != nullptr && b != nullptr && mode == kCompareBytewise && !faults.compareOverride) {
        const PluginWord *x = words_of(a), *y = words_of(b);
        if (accounting_.is_live(x, HandleKind::String) && accounting_.is_live(y, HandleKind::String) &&
            holds_inline(x) && holds_inline(y)) {
            return bytewise(inline_text(x), inline_length(x), inline_text(y), inline_length(y));
        }
    }
    return compare_checked(a, b, mode);
}

} // namespace plughost
