#include <cstdlib>
#include <new>

#include "plugin_object.h"

namespace plughost {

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
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return names;
}

MethodView method_at(const ClassDescription &d, bool shortMethods, PluginWord index)
{
    if (shortMethods) {
        const auto &m = static_cast<const ShortMethodDescription *>(d.methods)[index];
        return {m.handler, m.setter, m.declaration};
    }
    const auto &m = static_cast<const MethodDescription *>(d.methods)[index];
    return {m.handler, m.setter, m.declaration};
}

static_assert(sizeof(PluginObject) <= Host::kInstanceOffset, "the header fits before the instance");

PluginObject::PluginObject(const RegisteredClass &cls)
    : ObjectBase(cls.description->className, split_interfaces(cls.description->interfaces)),
      description_(cls.description), shortMethods_(cls.shortMethods)
{
}

PluginObject *PluginObject::create(const RegisteredClass &cls)
{
    size_t size = static_cast<size_t>(Host::kInstanceOffset + cls.description->instanceSize);
    void *memory = calloc(1, size);
    if (memory == nullptr)
        throw std::bad_alloc();
    return new (memory) PluginObject(cls);
}

void PluginObject::finalize()
{
    if (description_->destructor)
        description_->destructor(handle());
}

void PluginObject::dispose()
{
    this->~PluginObject();
    free(this);
}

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
        if (m.declaration && Declaration::parse(m.declaration).name == routineName)
            return m.handler;
    }
    return nullptr;
}

// ---- Owned object handles ----

Object::Object(const Object &other) : handle_(other.handle_) { host().lock(handle_); }

Object &Object::operator=(Object other) noexcept
{
    std::swap(handle_, other.handle_);
    return *this;
}

Object::~Object() { host().unlock(handle_); }

// ---- Accounting ----

Object Host::adopt_object(ObjectBase *object)
{
    objects_[object->handle()] = 1;
    return Object::adopt(object->handle());
}

void Host::lock(HostObject o)
{
    if (o == nullptr)
        return;
    auto it = objects_.find(o);
    if (it == objects_.end() || it->second <= 0) {
        violation("REALLockObject of an object that is not alive");
        return;
    }
    ++it->second;
}

void Host::unlock(HostObject o)
{
    if (o == nullptr)
        return;
    auto it = objects_.find(o);
    if (it == objects_.end() || it->second <= 0) {
        violation("REALUnlockObject below zero: the object is not alive");
        return;
    }
    if (--it->second == 0)
        release_object(o);
}

// The last reference went: the object is finalized while still known (at zero
// references, so that any use of it then shows), and then freed.
void Host::release_object(HostObject o)
{
    auto *object = reinterpret_cast<ObjectBase *>(o);
    object->finalize();
    objects_.erase(o);
    object->dispose();
}

int Host::references(HostObject o) const
{
    auto it = objects_.find(o);
    return it == objects_.end() ? 0 : it->second;
}

Object Host::instantiate(std::string_view className)
{
    const RegisteredClass *cls = find_class(className);
    if (cls == nullptr)
        throw CallError("no class registered as " + std::string(className));
    Object object = adopt_object(PluginObject::create(*cls));
    if (cls->description->constructor)
        cls->description->constructor(object.get());
    return object;
}

String Host::string(std::string_view text)
{
    return String::adopt(build_string(text.data(), static_cast<int32_t>(text.size())));
}

} // namespace plughost
