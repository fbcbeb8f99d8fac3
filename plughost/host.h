// plughost: a host for the plug-ins, playing the development environment.
//
// It loads plug-ins, answers their resolver, provides every host service with strict
// reference accounting, reads the class records they register, and lets C++ code
// create and drive plug-in objects by class name and declaration.
//
// The services are plain C routines without a context argument, so the host is one
// process-wide instance: host().
//
// Ownership in this API: String and Object are owning handles, each holding one
// host reference that it gives back when destroyed. Raw HostString / HostObject
// values passed in are borrowed.
#pragma once

#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "accounting.h"
#include "plugin_abi.h"
#include "registry.h"
#include "services.h"

namespace plughost {

// ---- Handles ---------------------------------------------------------------

constexpr HostString kNilString = nullptr;
constexpr HostObject kNilObject = nullptr;

// `n` as the 32-bit Integer the ABI counts in; none when it does not fit.
constexpr std::optional<int32_t> integer_count(size_t n)
{
    if (n > static_cast<size_t>(INT32_MAX))
        return std::nullopt;
    return static_cast<int32_t>(n);
}

// The text of a host string (nil, and a string not alive, read as empty; reading
// one not alive is a violation).
std::string_view text_of(HostString s);

// One owned reference to a host string.
class String {
public:
    String() = default;
    static String adopt(HostString s); // takes over one reference
    String(const String &other);
    String(String &&other) noexcept : handle_(other.release()) {}
    String &operator=(String other) noexcept;
    ~String();

    HostString get() const { return handle_; }
    HostString release(); // hands the reference on to the caller
    bool is_nil() const { return handle_ == nullptr; }
    std::string_view view() const { return text_of(handle_); }
    std::string str() const { return std::string(view()); }

private:
    explicit String(HostString s) : handle_(s) {}
    HostString handle_ = nullptr;
};

class Object;

// Kinds of host-language values, as declarations name them.
enum class Kind { None, Integer, Boolean, String, Object };
Kind kind_of_type(std::string_view typeName); // "Integer", "Boolean", "String", else Object

struct Declaration {
    std::string name;                    // "Read"
    std::vector<std::string> paramTypes; // {"Integer"}
    std::string resultType;              // "String", empty for none
    static Declaration parse(std::string_view text);
};

// ---- Objects -----------------------------------------------------------------

// The C++ body of every object the host hands out. A HostObject is the address of
// the accounting's words in front of it (accounting.h); plug-in objects keep their
// instance record at kInstanceOffset from there.
class ObjectBase {
public:
    explicit ObjectBase(std::string className, std::vector<std::string> interfaces = {});
    virtual ~ObjectBase();
    ObjectBase(const ObjectBase &) = delete;
    ObjectBase &operator=(const ObjectBase &) = delete;

    const std::string &class_name() const { return className_; }
    bool implements(std::string_view interfaceName) const;

    // What GetInterfaceRoutine and REALLoadObjectMethod answer for this object.
    virtual PluginRoutine interface_routine(std::string_view interfaceName, std::string_view routineName);
    virtual PluginRoutine method(std::string_view declaration);

    HostObject handle() const { return handle_; }

protected:
    std::vector<std::string> interfaces_;

private:
    friend class Host;
    // Called once when the last reference goes, before the body is destroyed.
    virtual void finalize() {}
    std::string className_;
    HostObject handle_ = nullptr;
};

// The body of a live object, or null.
ObjectBase *body_of(HostObject o);

template <class T>
T *object_cast(HostObject o)
{
    return dynamic_cast<T *>(body_of(o));
}

// Thrown when C++ code calls a declaration the class lacks or with the wrong types.
struct CallError : std::logic_error {
    using std::logic_error::logic_error;
};

// One owned reference to a host object, with calls by declaration.
class Object {
public:
    Object() = default;
    static Object adopt(HostObject o); // takes over one reference
    Object(const Object &other);
    Object(Object &&other) noexcept : handle_(other.release()) {}
    Object &operator=(Object other) noexcept;
    ~Object();

    HostObject get() const { return handle_; }
    HostObject release(); // hands the reference on to the caller
    bool is_nil() const { return handle_ == nullptr; }
    template <class T>
    T *as() const
    {
        return object_cast<T>(handle_);
    }

    // Calls the method registered under exactly `declaration`. R is void, int32_t,
    // bool, String or Object; arguments are int32_t, bool, String/HostString and
    // Object/HostObject, checked against the declaration.
    template <class R = void, class... A>
    R call(std::string_view declaration, const A &...args) const;

    // Assignment to a method that has a setter: setter(object, args..., value).
    template <class V, class... A>
    void assign(std::string_view declaration, const V &value, const A &...args) const;

    template <class T>
    T get(std::string_view property) const;
    template <class V>
    void set(std::string_view property, const V &value) const;

private:
    explicit Object(HostObject o) : handle_(o) {}
    HostObject handle_ = nullptr;
};

// ---- The host ----------------------------------------------------------------

// The fault hooks the services obey, all off in a new host.
struct Faults {
    // REALBuildString / newMemoryBlock answer nil while the predicate says so.
    std::function<bool(int32_t length)> failBuildString;
    std::function<bool(int32_t size)> failNewMemoryBlock;
    // StringStrCompare answers this instead of the bytewise order while set (for
    // comparisons that contradict themselves).
    std::function<int32_t(HostString a, HostString b)> compareOverride;
};

// The host is its three parts: the accounting of every handle, the services with
// their settings (version, lacking and late services, logs, the Faults it is), and
// the registry of loaded plug-ins and their classes.
class Host : public Faults {
public:
    // Back to a new host: every service present, version kDefaultVersion, no fault,
    // empty logs, counters and accounting (what an earlier failure left is
    // forgotten, not freed). Loaded plug-ins and their classes stay.
    void reset();

    static constexpr double kDefaultVersion = ServiceSettings::kDefaultVersion;
    void set_version(double version) { services_.version = version; }
    void remove_version_service() { remove_service(service_name::REALGetRBVersion); }
    void remove_service(const std::string &name) { services_.lacking.insert(name); }
    void restore_service(const std::string &name) { services_.lacking.erase(name); }
    double version() const { return services_.version; }

    // Every name the resolver was asked for, in order.
    const std::vector<std::string> &resolver_log() const { return services_.resolverLog; }
    void clear_resolver_log() { services_.resolverLog.clear(); }
    const std::vector<int32_t> &registered_versions() const { return services_.pluginVersions; }

    // Loads a plug-in library and runs its entry point. With privateCopy the file is
    // first copied to a new name, so the library starts with fresh static data.
    Plugin &load(const std::string &path, bool privateCopy = false)
    {
        return registry_.load(path, privateCopy, resolver());
    }
    void unload(Plugin &plugin) { registry_.unload(plugin); }

    const std::vector<RegisteredClass> &classes() const { return registry_.classes(); }
    const RegisteredClass *find_class(std::string_view name) const { return registry_.find_class(name); }

    // The same offset in every plug-in object.
    static constexpr intptr_t kInstanceOffset = 128;

    // New plug-in object: zero-filled instance, class constructor, then the
    // host-language constructor named by `declaration`.
    template <class... A>
    Object create(std::string_view className, std::string_view declaration, const A &...args);
    Object instantiate(std::string_view className); // class constructor only

    // Host-made values, each with one reference for the caller.
    String string(std::string_view text);
    Object folder_item(const std::string &path);
    Object memory_block(int32_t size);
    template <class T, class... A>
    Object make(A &&...args);
    HostString build_string(const void *bytes, int32_t length);
    HostString build_string(std::string_view bytes); // nil when longer than an Integer counts

    // The routine of a plug-in object's method or property, checked against the
    // kinds the caller uses (CallError otherwise).
    PluginRoutine find_method(HostObject object, std::string_view declaration, Kind result,
                              const std::vector<Kind> &params, bool setter = false);
    PluginRoutine find_property(HostObject object, std::string_view property, Kind kind, bool setter);

    // Accounting.
    bool balanced() const;      // no violation, no live string or object
    std::string report() const; // what is alive and what went wrong
    const std::vector<Violation> &violations() const { return accounting_.violations(); }
    std::vector<Violation> take_violations() { return accounting_.take_violations(); }
    void violation(std::string what) { accounting_.violation(std::move(what)); }
    size_t live_strings() const { return accounting_.live(HandleKind::String); }
    size_t live_objects() const { return accounting_.live(HandleKind::Object); }
    int references(HostString s) const;
    int references(HostObject o) const;
    bool is_live(HostString s) const;
    bool is_live(HostObject o) const;
    uint64_t comparisons() const { return services_.comparisons; }
    void clear_comparisons() { services_.comparisons = 0; }

    // A reference taken or given back by host code, as a plug-in would.
    void lock(HostString s);
    void unlock(HostString s);
    void lock(HostObject o);
    void unlock(HostObject o);

private:
    friend Host &host();
    friend class String;
    friend class Object;
    friend struct ServiceRoutines;
    friend std::string_view text_of(HostString s);
    friend ObjectBase *body_of(HostObject o);
    Host();
    ~Host();

    // Memory for an object: the accounting's words, then the body; for a plug-in
    // object also its instance record and the guard after it.
    struct Placement {
        PluginWord *words;
        void *body;
    };
    static Placement reserve(size_t bodySize, size_t bodyAlign, const ClassDescription *plugin = nullptr);
    static void unreserve(Placement p);
    Object admit(Placement p, ObjectBase *body);

    // What the services do beyond the host's own calls: a plug-in's unlock may not
    // give back references that the host's handles hold.
    void plugin_unlock(HostString s);
    void plugin_unlock(HostObject o);
    void release(HostString s);
    void release(HostObject o);
    int32_t compare(HostString a, HostString b, int32_t mode);
    bool readable(HostString s) const;
    size_t readable_length(HostString s); // of a live string
    void register_class(ClassDescription *description);
    // The references the host's own handles hold: taken over (hold), taken anew
    // (share), handed on to the caller (let_go), given back (drop).
    template <class H>
    static constexpr HandleKind kind_of = std::is_same_v<H, HostString> ? HandleKind::String : HandleKind::Object;
    template <class H>
    void hold(H h)
    {
        if (h != nullptr)
            accounting_.hold(reinterpret_cast<PluginWord *>(h), kind_of<H>);
    }
    template <class H>
    void let_go(H h)
    {
        if (h != nullptr)
            accounting_.let_go(reinterpret_cast<PluginWord *>(h), kind_of<H>);
    }
    template <class H>
    void share(H h)
    {
        lock(h);
        hold(h);
    }
    template <class H>
    void drop(H h)
    {
        let_go(h);
        unlock(h);
    }

    static void dispose_string(PluginWord *words);
    static void dispose_object(PluginWord *words);
    // The live handles of each kind, and forgetting them (reset).
    std::vector<HostString> live_string_handles() const;
    std::vector<HostObject> live_object_handles() const;
    void forget_strings();
    void forget_objects();

    Accounting accounting_;
    ServiceSettings services_;
    Registry registry_;
};

Host &host();

std::string program_folder(); // the folder of the running program
// The folder that holds this build's plug-ins: <folder of the running program>/../plugins.
std::string plugin_dir();
std::string plugin_file_name(const std::string &name); // "KpZStream" -> KpZStream.so or .dll
std::string plugin_path(const std::string &name);      // the same in plugin_dir()

// ---- Template definitions --------------------------------------------------

template <class T>
struct Result;
template <>
struct Result<void> {
    using Abi = void;
    static constexpr Kind kind = Kind::None;
};
template <>
struct Result<int32_t> {
    using Abi = PluginInteger;
    static constexpr Kind kind = Kind::Integer;
    static int32_t take(Abi v) { return v; }
};
template <>
struct Result<bool> {
    using Abi = PluginBoolean;
    static constexpr Kind kind = Kind::Boolean;
    static bool take(Abi v)
    {
        if (v > 1)
            host().violation("a Boolean result other than 0 or 1: " + std::to_string(v));
        return v != 0;
    }
};
template <>
struct Result<String> {
    using Abi = HostString;
    static constexpr Kind kind = Kind::String;
    static String take(Abi v)
    {
        if (v == nullptr || host().is_live(v))
            return String::adopt(v);
        host().violation("a String result that is not alive");
        return String();
    }
};
template <>
struct Result<Object> {
    using Abi = HostObject;
    static constexpr Kind kind = Kind::Object;
    static Object take(Abi v) { return Object::adopt(v); }
};

// Arguments: C++ types and the value forms that cross the ABI.
template <class T>
struct Arg;
template <>
struct Arg<int32_t> {
    using Abi = PluginInteger;
    static constexpr Kind kind = Kind::Integer;
    static Abi pass(int32_t v) { return v; }
};
template <>
struct Arg<bool> {
    using Abi = PluginBoolean;
    static constexpr Kind kind = Kind::Boolean;
    static Abi pass(bool v) { return v ? 1 : 0; }
};
template <>
struct Arg<HostString> {
    using Abi = HostString;
    static constexpr Kind kind = Kind::String;
    static Abi pass(HostString v) { return v; }
};
template <>
struct Arg<String> {
    using Abi = HostString;
    static constexpr Kind kind = Kind::String;
    static Abi pass(const String &v) { return v.get(); }
};
template <>
struct Arg<HostObject> {
    using Abi = HostObject;
    static constexpr Kind kind = Kind::Object;
    static Abi pass(HostObject v) { return v; }
};
template <>
struct Arg<Object> {
    using Abi = HostObject;
    static constexpr Kind kind = Kind::Object;
    static Abi pass(const Object &v) { return v.get(); }
};

template <class R, class... A>
R Object::call(std::string_view declaration, const A &...args) const
{
    PluginRoutine routine = host().find_method(handle_, declaration, Result<R>::kind, {Arg<A>::kind...});
    auto fn = reinterpret_cast<typename Result<R>::Abi (*)(HostObject, typename Arg<A>::Abi...)>(routine);
    if constexpr (std::is_void_v<R>)
        fn(handle_, Arg<A>::pass(args)...);
    else
        return Result<R>::take(fn(handle_, Arg<A>::pass(args)...));
}

template <class V, class... A>
void Object::assign(std::string_view declaration, const V &value, const A &...args) const
{
    PluginRoutine routine = host().find_method(handle_, declaration, Arg<V>::kind, {Arg<A>::kind...}, true);
    auto fn = reinterpret_cast<void (*)(HostObject, typename Arg<A>::Abi..., typename Arg<V>::Abi)>(routine);
    fn(handle_, Arg<A>::pass(args)..., Arg<V>::pass(value));
}

template <class T>
T Object::get(std::string_view property) const
{
    PluginRoutine routine = host().find_property(handle_, property, Result<T>::kind, false);
    return Result<T>::take(reinterpret_cast<typename Result<T>::Abi (*)(HostObject)>(routine)(handle_));
}

template <class V>
void Object::set(std::string_view property, const V &value) const
{
    PluginRoutine routine = host().find_property(handle_, property, Arg<V>::kind, true);
    reinterpret_cast<void (*)(HostObject, PluginWord, typename Arg<V>::Abi)>(routine)(handle_, 0, Arg<V>::pass(value));
}

template <class T, class... A>
Object Host::make(A &&...args)
{
    Placement p = reserve(sizeof(T), alignof(T));
    ObjectBase *body;
    try {
        body = new (p.body) T(std::forward<A>(args)...);
    } catch (...) {
        unreserve(p);
        throw;
    }
    return admit(p, body);
}

template <class... A>
Object Host::create(std::string_view className, std::string_view declaration, const A &...args)
{
    Object object = instantiate(className);
    object.call<void>(declaration, args...);
    return object;
}

} // namespace plughost
