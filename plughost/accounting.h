// Reference accounting, one mechanism for strings and objects.
//
// Every handle the host hands out starts with these words, and the accounting
// keeps what it knows in them, so a lock or unlock costs a few loads and
// stores in memory the plug-in is touching anyway:
//
//   word 0    seal: the handle's address and kind mixed with its count; a plug-in
//             that writes word 0 or 2, or hands in a handle of the other kind,
//             breaks it
//   word 1    the handle's payload (a string's storage, an object's C++ body)
//   word 2    references
//   word 3    a string's length; an object's place in the list of live objects
//   word 4    references held by the host's own String and Object handles: no
//             plug-in unlock may take the count below them
//   5 ..      a string's storage (strings.cpp); objects reserve up to kHandleWords
//
// Words 0 to 3 are a string's four-word record; its text follows them in the same
// slot. A released handle keeps its words, sealed as released, while
// storage of its own is freed; its memory is reused only after kQuarantine later
// releases, so a recently released handle is still recognised.
//
// Built with PLUGHOST_ACCOUNTING=0 (a benchmark build) only the bare count remains:
// no seals, quarantine or checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plugin_abi.h"

#ifndef PLUGHOST_ACCOUNTING
#define PLUGHOST_ACCOUNTING 1
#endif

namespace plughost {

constexpr bool kAccounting = PLUGHOST_ACCOUNTING != 0;

enum class HandleKind : unsigned { String, Object };

// Indices of the words in a handle.
enum HandleWord : size_t { kSeal, kPayload, kRefs, kWord3, kHostHeld, kInlineStorage, kHandleWords = 10 };

// What a handle's words say it is.
enum class HandleState { Live, Released, OtherKind, Damaged };

// How a plug-in misused a handle, as the accounting records it.
struct Violation {
    std::string what;
};

class Accounting {
public:
    // At least this many later releases pass before a released handle's memory is reused.
    static constexpr size_t kQuarantine = 65536;

    using Dispose = void (*)(PluginWord *words); // frees a handle's memory for good

    Accounting(Dispose disposeString, Dispose disposeObject);

    // A new handle with one reference, owned by the caller.
    void enter(PluginWord *words, HandleKind kind);

    HandleState state(const PluginWord *words, HandleKind kind) const;
    bool is_live(const PluginWord *words, HandleKind kind) const
    {
        return !kAccounting || state(words, kind) == HandleState::Live;
    }

    // `service` names the caller in violations. A plug-in's unlock (byPlugin) may not
    // take the count below the references the host's handles hold.
    void lock(PluginWord *words, HandleKind kind, const char *service);
    // True when the last reference went: the caller finishes the handle and retires it.
    bool unlock(PluginWord *words, HandleKind kind, const char *service, bool byPlugin);

    // The host's own handles take and give back references through these.
    void hold(PluginWord *words, HandleKind kind);
    void let_go(PluginWord *words, HandleKind kind);

    // After the last reference: sealed as released, into quarantine.
    void retire(PluginWord *words, HandleKind kind);
    // A live handle that reads as released from now on, its memory never freed.
    void forget(PluginWord *words, HandleKind kind);

    int references(const PluginWord *words, HandleKind kind) const;
    size_t live(HandleKind kind) const { return live_[index(kind)]; }

    void violation(std::string what) { violations_.push_back({std::move(what)}); }
    const std::vector<Violation> &violations() const { return violations_; }
    std::vector<Violation> take_violations();
    void clear_violations() { violations_.clear(); }

private:
    static size_t index(HandleKind kind) { return static_cast<size_t>(kind); }
    static PluginWord seal(const PluginWord *words, HandleKind kind, bool released);
    static void reseal(PluginWord *words, HandleKind kind) { words[kSeal] = seal(words, kind, false) ^ words[kRefs]; }

    // A handle a service may count on: alive, of its kind, with a reference to take
    // or give back. Anything else is recorded (refuse) and the service does nothing.
    bool usable(const PluginWord *words, HandleKind kind, const char *service)
    {
        return (state(words, kind) == HandleState::Live && words[kRefs] > 0) || refuse(words, kind, service);
    }
    bool refuse(const PluginWord *words, HandleKind kind, const char *service);

    size_t live_[2] = {0, 0};
    std::vector<Violation> violations_;
    Dispose dispose_[2];
    // Released handles, oldest at `next_` once the ring is full; the kind rides in
    // the low bit of each (word-aligned) address, so that freeing a handle long
    // released does not touch its memory.
    std::vector<uintptr_t> quarantine_;
    size_t next_ = 0;
};

// ---- Inline: the paths every lock and unlock takes ----

inline PluginWord Accounting::seal(const PluginWord *words, HandleKind kind, bool released)
{
    // The kind and the released mark flip high bits of the address, which no count
    // reaches; an exclusive or keeps the check as cheap as the comparison it guards.
    uintptr_t marks = (uintptr_t(1) << (sizeof(uintptr_t) * 8 - 2)) * (static_cast<uintptr_t>(kind) + 1) +
                      (released ? uintptr_t(1) << (sizeof(uintptr_t) * 8 - 4) : 0);
    return static_cast<PluginWord>(reinterpret_cast<uintptr_t>(words) ^ marks);
}

inline HandleState Accounting::state(const PluginWord *words, HandleKind kind) const
{
    PluginWord opened = words[kSeal] ^ words[kRefs];
    if (opened == seal(words, kind, false))
        return HandleState::Live;
    if (opened == seal(words, kind, true))
        return HandleState::Released;
    HandleKind other = kind == HandleKind::String ? HandleKind::Object : HandleKind::String;
    if (opened == seal(words, other, false) || opened == seal(words, other, true))
        return HandleState::OtherKind;
    return HandleState::Damaged;
}

inline void Accounting::lock(PluginWord *words, HandleKind kind, const char *service)
{
    if (kAccounting && !usable(words, kind, service))
        return;
    ++words[kRefs];
    if (kAccounting)
        reseal(words, kind);
}

inline bool Accounting::unlock(PluginWord *words, HandleKind kind, const char *service, bool byPlugin)
{
    if (kAccounting) {
        if (!usable(words, kind, service))
            return false;
        if (byPlugin && words[kRefs] <= words[kHostHeld]) {
            violation(std::string(service) + " released a reference that the host holds" +
                      " (a result handed back without its reference, or an argument it borrowed)");
            return false;
        }
    }
    --words[kRefs];
    if (kAccounting)
        reseal(words, kind);
    return words[kRefs] == 0;
}

} // namespace plughost
