/*
 * Lays out, tracks and retires the memory behind host objects. reserve makes one zeroed block for
 * the accounting's words, a plug-in object's instance record with its guard, and the C++ body;
 * admit links words and body and enters them in the accounting. When an unlock gives back the last
 * reference, release finalizes and destroys the body and passes the words on for later disposal.
 * body_of leads from a live handle to its body, through which plug-in objects answer method and
 * interface lookups from their registered tables.
 */
#include <cstdlib>
#include <cstring>
#include <new>

#include "plugin_object.h"

namespace plughost {

namespace {
// Differs from the zero fill of the block, so that zeros written past the record show as well.
constexpr unsigned char kInstanceGuard = 0xC3;
constexpr size_t kInstanceGuardBytes = 8;
constexpr unsigned char kPoison = 0xDD;
} // namespace

// ---- ObjectBase ----

ObjectBase::ObjectBase(std::string className, std::vector<std::string> interfaces)
    : interfaces_(std::move(interfaces)), className_(std::move(className))
{
}

ObjectBase::~ObjectBase() = default;

bool ObjectBase::implements(std::string_view interfaceName) const
{
    for (const std::string &i : interfaces_)
        if (i == interfaceName)
            return true;
    return false;
}

PluginRoutine ObjectBase::interface_routine(std::string_view, std::string_view) { return nullptr; }
PluginRoutine ObjectBase::method(std::string_view) { return nullptr; }

// ---- Plug-in objects ----

static std::vector<std::string> split_interfaces(const char *list)
{
    std::vector<std::string> names;
    std::string_view rest = list ? list : "";
    while (!rest.empty()) {
        size_t comma = rest.find(',');
        names.emplace_back(rest.substr(0, comma));
        // For "A,B" the first pass takes "A" and leaves "B"; the second finds no comma, takes all
        // of "B" and ends the loop. Names are kept byte for byte.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return names;
}

// The index is not checked here: callers stay below methodCount. The flag selects the record type
// and with it the stride, so it must be the one stored when the class was registered.
MethodView method_at(const ClassDescription &d, bool shortMethods, PluginWord index)
{
    if (shortMethods) {
        const auto &m = static_cast<const ShortMethodDescription *>(d.methods)[index];
        return {m.handler, m.setter, m.declaration};
    }
    const auto &m = static_cast<const MethodDescription *>(d.methods)[index];
    return {m.handler, m.setter, m.declaration};
}

// The name and interfaces are copied, but the description is kept as a pointer, so the record must
// outlive the object.
PluginObject::PluginObject(const RegisteredClass &cls)
    : ObjectBase(cls.description->className, split_interfaces(cls.description->interfaces)),
      description_(cls.description), shortMethods_(cls.shortMethods)
{
}

// The destructor entry runs at zero references, while the object is still known,
// so that any use of it then shows; the guard after the instance record is read
// once the plug-in can no longer write it.
void PluginObject::finalize()
{
    if (description_->destructor)
        description_->destructor(handle());
    auto *guard = static_cast<unsigned char *>(instance()) + description_->instanceSize;
    for (size_t i = 0; i < kInstanceGuardBytes; ++i)
        if (guard[i] != kInstanceGuard) {
            host().violation(class_name() + ": bytes past the end of its instance record were written");
            // One violation per object is enough, however many guard bytes changed.
            break;
        }
    // Covers the record and its guard but stops short of the body, which is still in use: release
    // has yet to run its destructor.
    memset(instance(), kPoison, static_cast<size_t>(description_->instanceSize) + kInstanceGuardBytes);
}

// An entry with a null handler is still returned, which lets find_method tell a missing method
// from one without a handler.
std::optional<PluginObject::Entry> PluginObject::find(std::string_view declaration) const
{
    for (PluginWord i = 0; i < description_->methodCount; ++i) {
        MethodView m = method_at(*description_, shortMethods_, i);
        if (m.declaration && declaration == m.declaration)
            return Entry{m.handler, m.setter};
    }
    return std::nullopt;
}

const PropertyDescription *PluginObject::find_property(std::string_view name) const
{
    for (PluginWord i = 0; i < description_->propertyCount; ++i)
        if (description_->properties[i].propertyName && name == description_->properties[i].propertyName)
            return &description_->properties[i];
    return nullptr;
}

PluginRoutine PluginObject::method(std::string_view declaration)
{
    auto entry = find(declaration);
    return entry ? entry->handler : nullptr;
}

// A plug-in object serves an interface it lists through its own handler of that name.
PluginRoutine PluginObject::interface_routine(std::string_view interfaceName, std::string_view routineName)
{
    if (!implements(interfaceName))
        return nullptr;
    for (PluginWord i = 0; i < description_->methodCount; ++i) {
        MethodView m = method_at(*description_, shortMethods_, i);
        // Only the name is compared, not the parameters, so the first record of that name in table
        // order answers.
        if (m.declaration && Declaration::parse(m.declaration).name == routineName)
            return m.handler;
    }
    return nullptr;
}

namespace {
PluginWord *words_of(HostObject o) { return reinterpret_cast<PluginWord *>(o); }
} // namespace

// ---- Object memory and accounting ----

namespace {

size_t round_up(size_t n, size_t align) { return (n + align - 1) / align * align; }

// The live objects, each knowing its place in word 3, for the rare walks over all.
std::vector<PluginWord *> &live_list()
{
    static auto *objects = new std::vector<PluginWord *>(); // never destroyed, as the host
    return *objects;
}

void join_list(PluginWord *w)
{
    w[kWord3] = static_cast<PluginWord>(live_list().size());
    live_list().push_back(w);
}

// The last object takes the vacated place and its word 3 is updated to match. Removing A from A,
// B, C leaves C, B, so the list does not keep creation order. Removing the last one just rewrites
// its own place before the pop.
void leave_list(PluginWord *w)
{
    std::vector<PluginWord *> &objects = live_list();
    auto at = static_cast<size_t>(w[kWord3]);
    objects[at] = objects.back();
    objects[at][kWord3] = static_cast<PluginWord>(at);
    objects.pop_back();
}

} // namespace

// The bodies are neither finalized nor destroyed here, so no plug-in destructor runs.
void Host::forget_objects()
{
    for (PluginWord *w : live_list())
        accounting_.forget(w, HandleKind::Object);
    live_list().clear();
}

// Returns a copy, so releasing objects while walking the result does not disturb the walk.
std::vector<HostObject> Host::live_object_handles() const
{
    std::vector<HostObject> objects;
    for (PluginWord *w : live_list())
        objects.push_back(reinterpret_cast<HostObject>(w));
    return objects;
}

static_assert(kHandleWords * sizeof(PluginWord) <= Host::kInstanceOffset, "the words fit before the instance");

Host::Placement Host::reserve(size_t bodySize, size_t bodyAlign, const ClassDescription *plugin)
{
    size_t front = kHandleWords * sizeof(PluginWord);
    if (plugin != nullptr)
        front = static_cast<size_t>(kInstanceOffset + plugin->instanceSize) + kInstanceGuardBytes;
    // An instance of 20 bytes gives a front of 128 + 20 + 8 = 156, and the body starts at 160 for
    // an alignment of 8 or 16.
    size_t bodyAt = round_up(front, bodyAlign);
    auto *memory = static_cast<unsigned char *>(calloc(1, bodyAt + bodySize));
    if (memory == nullptr)
        throw std::bad_alloc();
    if (plugin != nullptr)
        memset(memory + kInstanceOffset + plugin->instanceSize, kInstanceGuard, kInstanceGuardBytes);
    return {reinterpret_cast<PluginWord *>(memory), memory + bodyAt};
}

// The words are the start of the block, so freeing them frees the body's memory too; the body's
// destructor is not run.
void Host::unreserve(Placement p) { free(p.words); }

Object Host::admit(Placement p, ObjectBase *body)
{
    body->handle_ = reinterpret_cast<HostObject>(p.words);
    // Set before the accounting knows the words, because body_of reads the payload of any handle
    // reported live.
    p.words[kPayload] = reinterpret_cast<PluginWord>(body);
    accounting_.enter(p.words, HandleKind::Object);
    // Must match the condition in release: leave_list relies on the place that join_list wrote to
    // word 3.
    if (kAccounting)
        join_list(p.words);
    return Object::adopt(body->handle_);
}

ObjectBase *body_of(HostObject o)
{
    return host().is_live(o) ? reinterpret_cast<ObjectBase *>(words_of(o)[kPayload]) : nullptr;
}

bool Host::is_live(HostObject o) const { return o != nullptr && accounting_.is_live(words_of(o), HandleKind::Object); }

int Host::references(HostObject o) const
{
    return o == nullptr ? 0 : accounting_.references(words_of(o), HandleKind::Object);
}

void Host::lock(HostObject o)
{
    if (o != nullptr)
        accounting_.lock(words_of(o), HandleKind::Object, service_name::REALLockObject);
}

void Host::unlock(HostObject o)
{
    if (o != nullptr && accounting_.unlock(words_of(o), HandleKind::Object, service_name::REALUnlockObject, false))
        release(o);
}

// Unlike unlock, passes true as the last argument, marking the call as a plug-in's, which may not
// use up references held by host handles.
void Host::plugin_unlock(HostObject o)
{
    if (o != nullptr && accounting_.unlock(words_of(o), HandleKind::Object, service_name::REALUnlockObject, true))
        release(o);
}

// The last reference went: the body is finalized and destroyed, and the words stay
// in quarantine until dispose_object frees the memory.
void Host::release(HostObject o)
{
    PluginWord *w = words_of(o);
    auto *body = reinterpret_cast<ObjectBase *>(w[kPayload]);
    body->finalize();
    // The body was built by placement new inside the block, so it is destroyed by an explicit call
    // and not by delete. The virtual destructor reaches the derived class.
    body->~ObjectBase();
    w[kPayload] = 0;
    // Leaves the list while word 3 still holds its place, before the words go to the accounting.
    if (kAccounting)
        leave_list(w);
    accounting_.retire(w, HandleKind::Object);
}

void Host::dispose_object(PluginWord *words) { free(words); }

Object Host::instantiate(std::string_view className)
{
    const RegisteredClass *cls = find_class(className);
    if (cls == nullptr)
        throw CallError("no class registered as " + std::string(className));
    Placement p = reserve(sizeof(PluginObject), alignof(PluginObject), cls->description);
    Object object = admit(p, new (p.body) PluginObject(*cls));
    // Runs after admit, since the class constructor receives the handle and may use it in service
    // calls, which need a live object.
    if (cls->description->constructor)
        cls->description->constructor(object.get());
    return object;
}

String Host::string(std::string_view text)
{
    // build_string answers nil for a text this long; throwing first keeps a nil string from
    // passing as a result.
    if (!integer_count(text.size()))
        throw std::length_error("a host string of " + std::to_string(text.size()) + " bytes");
    return String::adopt(build_string(text));
}

} // namespace plughost
