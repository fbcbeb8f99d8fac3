#include "accounting.h"

namespace plughost {

namespace {

const char *kind_name(HandleKind kind) { return kind == HandleKind::String ? "string" : "object"; }
const char *a_kind(HandleKind kind) { return kind == HandleKind::String ? "a string" : "an object"; }

} // namespace

Accounting::Accounting(Dispose disposeString, Dispose disposeObject) : dispose_{disposeString, disposeObject} {}

void Accounting::enter(PluginWord *words, HandleKind kind)
{
    words[kRefs] = 1;
    words[kHostHeld] = 0;
    if (!kAccounting)
        return;
    std::vector<PluginWord *> &roster = roster_[index(kind)];
    words[kLink] = static_cast<PluginWord>(roster.size());
    roster.push_back(words);
    reseal(words, kind);
}

bool Accounting::refuse(const PluginWord *words, HandleKind kind, const char *service)
{
    HandleState now = state(words, kind);
    std::string what = std::string(service) + " of ";
    switch (now) {
    case HandleState::Live:
        violation(std::string(service) + " below zero: the " + kind_name(kind) + " is being released");
        return false;
    case HandleState::Released:
        violation(what + a_kind(kind) + " already released");
        return false;
    case HandleState::OtherKind:
        violation(what + "something that is not " + a_kind(kind));
        return false;
    case HandleState::Damaged:
        violation(what + a_kind(kind) + " whose host words were overwritten");
        return false;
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

void Accounting::leave_roster(PluginWord *words, HandleKind kind)
{
    std::vector<PluginWord *> &roster = roster_[index(kind)];
    auto at = static_cast<size_t>(words[kLink]);
    PluginWord *last = roster.back();
    roster[at] = last;
    last[kLink] = static_cast<PluginWord>(at);
    roster.pop_back();
}

void Accounting::retire(PluginWord *words, HandleKind kind)
{
    if (!kAccounting) {
        dispose_[index(kind)](words);
        return;
    }
    leave_roster(words, kind);
    words[kRefs] = 0;
    words[kHostHeld] = 0;
    words[kSeal] = seal(words, kind, true);
    words[kLink] = 0;
    if (quarantineTail_ != nullptr)
        quarantineTail_[kLink] = reinterpret_cast<PluginWord>(words);
    else
        quarantineHead_ = words;
    quarantineTail_ = words;
    if (++quarantined_ <= kQuarantine)
        return;
    // The oldest has now seen kQuarantine later releases: its memory may go.
    PluginWord *oldest = quarantineHead_;
    quarantineHead_ = reinterpret_cast<PluginWord *>(oldest[kLink]);
    --quarantined_;
    bool isString = (oldest[kSeal] ^ oldest[kRefs]) == seal(oldest, HandleKind::String, true);
    dispose_[index(isString ? HandleKind::String : HandleKind::Object)](oldest);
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

void Accounting::forget()
{
    for (HandleKind kind : {HandleKind::String, HandleKind::Object}) {
        for (PluginWord *words : roster_[index(kind)]) {
            words[kRefs] = 0;
            words[kSeal] = seal(words, kind, true);
        }
        roster_[index(kind)].clear();
    }
    violations_.clear();
}

} // namespace plughost
