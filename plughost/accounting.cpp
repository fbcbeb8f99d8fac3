#include "accounting.h"

namespace plughost {

namespace {

// How many releases ahead the memory of a handle leaving quarantine is fetched:
// enough for the fetch to arrive before a new handle takes it.
constexpr size_t kFetchAhead = 8;

const char *a_kind(HandleKind kind) { return kind == HandleKind::String ? "a string" : "an object"; }

} // namespace

Accounting::Accounting(Dispose disposeString, Dispose disposeObject) : dispose_{disposeString, disposeObject} {}

void Accounting::enter(PluginWord *words, HandleKind kind)
{
    words[kRefs] = 1;
    words[kHostHeld] = 0;
    if (!kAccounting)
        return;
    ++live_[index(kind)];
    reseal(words, kind);
}

bool Accounting::refuse(const PluginWord *words, HandleKind kind, const char *service)
{
    std::string what = std::string(service) + " of ";
    switch (state(words, kind)) {
    case HandleState::Live: violation(what + a_kind(kind) + " that is being released"); return false;
    case HandleState::Released: violation(what + a_kind(kind) + " already released"); return false;
    case HandleState::OtherKind: violation(what + "something that is not " + a_kind(kind)); return false;
    case HandleState::Damaged: violation(what + a_kind(kind) + " whose host words were overwritten"); return false;
    }
    return false;
}

void Accounting::hold(PluginWord *words, HandleKind kind)
{
    if (kAccounting && state(words, kind) == HandleState::Live)
        ++words[kHostHeld];
}

void Accounting::let_go(PluginWord *words, HandleKind kind)
{
    if (kAccounting && state(words, kind) == HandleState::Live && words[kHostHeld] > 0)
        --words[kHostHeld];
}

void Accounting::forget(PluginWord *words, HandleKind kind)
{
    words[kRefs] = 0;
    words[kSeal] = seal(words, kind, true);
    --live_[index(kind)];
}

void Accounting::retire(PluginWord *words, HandleKind kind)
{
    if (!kAccounting) {
        dispose_[index(kind)](words);
        return;
    }
    forget(words, kind);
    uintptr_t entry = reinterpret_cast<uintptr_t>(words) | index(kind);
    if (quarantine_.size() < kQuarantine) {
        quarantine_.push_back(entry);
        return;
    }
    // The oldest has now seen kQuarantine later releases: its memory may go. The
    // handle that goes a few releases from now is fetched into the cache already,
    // for the new handle that will most likely reuse its memory.
    uintptr_t oldest = quarantine_[next_];
    quarantine_[next_] = entry;
    next_ = (next_ + 1) % kQuarantine;
    __builtin_prefetch(reinterpret_cast<const void *>(quarantine_[(next_ + kFetchAhead) % kQuarantine] & ~uintptr_t(1)),
                       1);
    dispose_[oldest & 1](reinterpret_cast<PluginWord *>(oldest & ~uintptr_t(1)));
}

int Accounting::references(const PluginWord *words, HandleKind kind) const
{
    return state(words, kind) == HandleState::Live ? static_cast<int>(words[kRefs]) : 0;
}

std::vector<Violation> Accounting::take_violations()
{
    std::vector<Violation> taken;
    taken.swap(violations_);
    return taken;
}

} // namespace plughost
