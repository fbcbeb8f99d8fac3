// Reference accounting, one mechanism for strings and objects.
//
// Every handle the host hands out begins with words the accounting keeps in the
// handle's own memory, so a lock or unlock costs a few loads and stores:
//
//   word 0  seal: the handle's address and kind mixed with its count; a plug-in
//           that writes word 0 or 2, or hands in a handle of the other kind,
//           breaks it
//   word 1  the handle's payload (a string's storage, an object's C++ body)
//   word 2  references
//   word 3  a string's length; unused by objects
//   word 4  references held by the host's own String and Object handles: no
//           plug-in unlock may take the count below them
//   word 5  position in the roster of live handles; after release, the next
//           handle in quarantine
//
// Words 0 to 3 are a string's four-word record. A released handle keeps its words,
// sealed as released, while its storage is freed; its memory is reused only after
// kQuarantine later releases, so a recently released handle is still recognised.
//
// Built with PLUGHOST_ACCOUNTING=0 (a benchmark build) only the bare count remains:
// no seals, rosters, quarantine or checks.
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

// Indices of the accounting's words in a handle.
enum HandleWord : size_t { kSeal, kPayload, kRefs, kWord3, kHostHeld, kLink, kHandleWords };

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

    explicit Accounting(Dispose disposeString, Dispose disposeObject);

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

    // After the last reference: out of the roster, sealed as released, into quarantine.
    void retire(PluginWord *words, HandleKind kind);

    int references(const PluginWord *words, HandleKind kind) const;
    size_t live(HandleKind kind) const { return roster_[index(kind)].size(); }
    const std::vector<PluginWord *> &roster(HandleKind kind) const { return roster_[index(kind)]; }

    void violation(std::string what) { violations_.push_back({std::move(what)}); }
    const std::vector<Violation> &violations() const { return violations_; }
    std::vector<Violation> take_violations();

    // Forgets every live handle (they read as released from now on, their memory is
    // not freed) and every violation.
    void forget();

private:
    static size_t index(HandleKind kind) { return static_cast<size_t>(kind); }
    static PluginWord seal(const PluginWord *words, HandleKind kind, bool released);
    void reseal(PluginWord *words, HandleKind kind) const;
    // A handle a service may count on: alive, of its kind, with a reference to take
    // or give back. Anything else is recorded (refuse) and the service does nothing.
    bool usable(const PluginWord *words, HandleKind kind, const char *service)
    {
        return (state(words, kind) == HandleState::Live && words[kRefs] > 0) || refuse(words, kind, service);
    }
    bool refuse(const PluginWord *words, HandleKind kind, const char *service);
    void leave_roster(PluginWord *words, HandleKind kind);

    std::vector<PluginWord *> roster_[2];
    std::vector<Violation> violations_;
    Dispose dispose_[2];
    PluginWord *quarantineHead_ = nullptr; // oldest released handle
    PluginWord *quarantineTail_ = nullptr;
    size_t quarantined_ = 0;
};

// ---- Inline: the paths every lock and unlock takes ----

inline PluginWord Accounting::seal(const PluginWord *words, HandleKind kind, bool released)
{
    // An odd multiplier spreads the address over the word; the kind and the released
    // mark flip bits that no count reaches.
    auto mixed = reinterpret_cast<uintptr_t>(words) * static_cast<uintptr_t>(0x9E3779B97F4A7C15ull);
    uintptr_t marks = (uintptr_t(1) << (sizeof(uintptr_t) * 8 - 2)) * (static_cast<uintptr_t>(kind) + 1) +
                      (released ? uintptr_t(0x5A5A) : 0);
    return static_cast<PluginWord>(mixed ^ marks);
}

inline void Accounting::reseal(PluginWord *words, HandleKind kind) const
{
    words[kSeal] = seal(words, kind, false) ^ words[kRefs];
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
