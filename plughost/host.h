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
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plugin_abi.h"

namespace plughost {

// ---- Handles ---------------------------------------------------------------

constexpr HostString kNilString = nullptr;
constexpr HostObject kNilObject = nullptr;

// The text of a host string (nil reads as empty).
std::string_view text_of(HostString s);

// One owned reference to a host string.
class String {
public:
    String() = default;
    static String adopt(HostString s) { return String(s); } // takes over one reference
    String(const String &other);
    String(String &&other) noexcept : handle_(other.release()) {}
    String &operator=(String other) noexcept;
    ~String();

    HostString get() const { return handle_; }
    HostString release() { HostString h = handle_; handle_ = nullptr; return h; }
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

// Every object the host hands out starts with this header; a HostObject is its
// address. Plug-in objects keep their instance record at kInstanceOffset.
class ObjectBase {
public:
    explicit ObjectBase(std::string className, std::vector<std::string> interfaces = {});
    virtual ~ObjectBase();
    ObjectBase(const ObjectBase &) = delete;
    ObjectBase &operator=(const ObjectBase &) = delete;

    const std::string &class_name() const { return className_; }
    bool implements(std::string_view interfaceName) const;

    // What GetInterfaceRoutine and REALLoadObjectMethod answer for this object.
    virtual PluginRoutine interface_routine(std::string_view interfaceName,
                                            std::string_view routineName);
    virtual PluginRoutine method(std::string_view declaration);

    HostObject handle() { return reinterpret_cast<HostObject>(this); }

protected:
    std::vector<std::string> interfaces_;

private:
    friend class Host;
    // Called once when the last reference goes, before the object is freed.
    virtual void finalize() {}
    // Frees the object; plug-in objects live in memory of their own shape.
    virtual void dispose() { delete this; }
    std::string className_;
};

template <class T>
T *object_cast(HostObject o) { return dynamic_cast<T *>(reinterpret_cast<ObjectBase *>(o)); }

// Thrown when C++ code calls a declaration the class lacks or with the wrong types.
struct CallError : std::logic_error { using std::logic_error::logic_error; };

// One owned reference to a host object, with calls by declaration.
class Object {
public:
    Object() = default;
    static Object adopt(HostObject o) { return Object(o); } // takes over one reference
    Object(const Object &other);
    Object(Object &&other) noexcept : handle_(other.release()) {}
    Object &operator=(Object other) noexcept;
    ~Object();

    HostObject get() const { return handle_; }
    HostObject release() { HostObject h = handle_; handle_ = nullptr; return h; }
    bool is_nil() const { return handle_ == nullptr; }
    template <class T> T *as() const { return object_cast<T>(handle_); }

    // Calls the method registered under exactly `declaration`. R is void, int32_t,
    // bool, String or Object; arguments are int32_t, bool, String/HostString and
    // Object/HostObject, checked against the declaration.
    template <class R = void, class... A>
    R call(std::string_view declaration, const A &...args) const;

    // Assignment to a method that has a setter: setter(object, args..., value).
    template <class V, class... A>
    void assign(std::string_view declaration, const V &value, const A &...args) const;

    template <class T> T get(std::string_view property) const;
    template <class V> void set(std::string_view property, const V &value) const;

private:
    explicit Object(HostObject o) : handle_(o) {}
    HostObject handle_ = nullptr;
};

// ---- The host ----------------------------------------------------------------

struct RegisteredClass {
    ClassDescription *description;
    bool shortMethods; // the host read a 12-byte method table
    std::string plugin;
};

struct Violation {
    std::string what;
};

class Plugin; // a loaded library

class Host {
public:
    // Back to a new host: every service present, version kDefaultVersion, no fault,
    // empty logs, counters and accounting (what an earlier failure left is
    // forgotten, not freed). Loaded plug-ins and their classes stay.
    void reset();

    static constexpr double kDefaultVersion = 2019.0;
    void set_version(double version) { version_ = version; }
    void remove_version_service() { lacking_.insert("REALGetRBVersion"); }
    void remove_service(const std::string &name) { lacking_.insert(name); }
    void restore_service(const std::string &name) { lacking_.erase(name); }
    double version() const { return version_; }

    // Every name the resolver was asked for, in order.
    const std::vector<std::string> &resolver_log() const { return resolverLog_; }
    void clear_resolver_log() { resolverLog_.clear(); }
    const std::vector<int32_t> &registered_versions() const { return pluginVersions_; }

    // Loads a plug-in library and runs its entry point. With privateCopy the file is
    // first copied to a new name, so the library starts with fresh static data.
    Plugin &load(const std::string &path, bool privateCopy = false);
    void unload(Plugin &plugin);

    const std::vector<RegisteredClass> &classes() const { return classes_; }
    const RegisteredClass *find_class(std::string_view name) const;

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
    Object make(A &&...args) { return adopt_object(new T(std::forward<A>(args)...)); }
    Object adopt_object(ObjectBase *object);

    // Accounting.
    bool balanced() const;     // no violation, no live string or object
    std::string report() const; // what is alive and what went wrong
    const std::vector<Violation> &violations() const { return violations_; }
    size_t live_strings() const { return strings_.size(); }
    size_t live_objects() const { return objects_.size(); }
    int references(HostString s) const;
    int references(HostObject o) const;
    uint64_t comparisons() const { return comparisons_; }
    void clear_comparisons() { comparisons_ = 0; }
    void violation(std::string what);

    // Faults: REALBuildString / newMemoryBlock answer nil while the predicate says so.
    std::function<bool(int32_t length)> failBuildString;
    std::function<bool(int32_t size)> failNewMemoryBlock;
    // StringStrCompare answers this instead of the bytewise order while set (for
    // comparisons that contradict themselves).
    std::function<int32_t(HostString a, HostString b)> compareOverride;

    // Internals used by the handles and the service routines.
    bool is_live(HostObject o) const { return objects_.count(o) != 0; }
    bool is_live(HostString s) const { return strings_.count(s) != 0; }
    void lock(HostString s);
    void unlock(HostString s);
    void lock(HostObject o);
    void unlock(HostObject o);
    HostString build_string(const void *bytes, int32_t length);
    PluginRoutine find_method(HostObject object, std::string_view declaration, Kind result,
                              const std::vector<Kind> &params, bool setter = false);
    PluginRoutine find_property(HostObject object, std::string_view property, Kind kind,
                                bool setter);
    void *resolve(const char *name);
    void register_class(ClassDescription *description);
    int32_t compare(HostString a, HostString b, int32_t mode);
    void record_plugin_version(int32_t v) { pluginVersions_.push_back(v); }

private:
    friend Host &host();
    Host();
    ~Host();
    void release_object(HostObject o);

    double version_ = kDefaultVersion;
    std::set<std::string> lacking_;
    std::vector<std::string> resolverLog_;
    std::vector<int32_t> pluginVersions_;
    std::vector<RegisteredClass> classes_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
    std::vector<const void *> retiredMethodTables_;
    std::string loadingPlugin_;
    std::unordered_map<HostString, int> strings_;
    std::unordered_map<HostObject, int> objects_;
    std::vector<Violation> violations_;
    uint64_t comparisons_ = 0;
};

Host &host();
HostResolver resolver(); // the host's resolver, for code that binds plug-in sources directly

// The folder that holds this build's plug-ins: <folder of the running program>/../plugins.
std::string plugin_dir();
std::string plugin_path(const std::string &name); // "KpZStream" -> .../KpZStream.so or .dll

// ---- Template definitions --------------------------------------------------

template <class T> struct Result;
template <> struct Result<void> { using Abi = void; static constexpr Kind kind = Kind::None; };
template <> struct Result<int32_t> { using Abi = PluginInteger; static constexpr Kind kind = Kind::Integer; static int32_t take(Abi v) { return v; } };
template <> struct Result<bool> {
    using Abi = PluginBoolean;
    static constexpr Kind kind = Kind::Boolean;
    static bool take(Abi v)
    {
        if (v > 1)
            host().violation("a Boolean result other than 0 or 1: " + std::to_string(v));
        return v != 0;
    }
};
template <> struct Result<String> { using Abi = HostString; static constexpr Kind kind = Kind::String; static String take(Abi v) { return String::adopt(v); } };
template <> struct Result<Object> { using Abi = HostObject; static constexpr Kind kind = Kind::Object; static Object take(Abi v) { return Object::adopt(v); } };

// Arguments: C++ types and the value forms that cross the ABI.
template <class T> struct Arg;
template <> struct Arg<int32_t> { using Abi = PluginInteger; static constexpr Kind kind = Kind::Integer; static Abi pass(int32_t v) { return v; } };
template <> struct Arg<bool> { using Abi = PluginBoolean; static constexpr Kind kind = Kind::Boolean; static Abi pass(bool v) { return v ? 1 : 0; } };
template <> struct Arg<HostString> { using Abi = HostString; static constexpr Kind kind = Kind::String; static Abi pass(HostString v) { return v; } };
template <> struct Arg<String> { using Abi = HostString; static constexpr Kind kind = Kind::String; static Abi pass(const String &v) { return v.get(); } };
template <> struct Arg<HostObject> { using Abi = HostObject; static constexpr Kind kind = Kind::Object; static Abi pass(HostObject v) { return v; } };
template <> struct Arg<Object> { using Abi = HostObject; static constexpr Kind kind = Kind::Object; static Abi pass(const Object &v) { return v.get(); } };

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

template <class... A>
Object Host::create(std::string_view className, std::string_view declaration, const A &...args)
{
    Object object = instantiate(className);
    object.call<void>(declaration, args...);
    return object;
}

} // namespace plughost
