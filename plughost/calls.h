// The typed half of the host: how C++ values cross the ABI as results and
// arguments, typed routines, and the template members of Object and Host. Included
// at the end of host.h.
#pragma once

#include <new>
#include <string>
#include <type_traits>
#include <utility>

namespace plughost {

// How a value crosses the ABI: its form there and the kind declarations name.
template <class A, Kind K>
struct Crossing {
    using Abi = A;
    static constexpr Kind kind = K;
};

template <class T>
struct Result;
template <>
struct Result<void> : Crossing<void, Kind::None> {
};
template <>
struct Result<int32_t> : Crossing<PluginInteger, Kind::Integer> {
    static int32_t take(Abi v) { return v; }
};
template <>
struct Result<bool> : Crossing<PluginBoolean, Kind::Boolean> {
    static bool take(Abi v)
    {
        if (v > 1)
            host().violation("a Boolean result other than 0 or 1: " + std::to_string(v));
        return v != 0;
    }
};
template <>
struct Result<String> : Crossing<HostString, Kind::String> {
    static String take(Abi v)
    {
        if (v == nullptr || host().is_live(v))
            return String::adopt(v);
        host().violation("a String result that is not alive");
        return String();
    }
};
template <>
struct Result<Object> : Crossing<HostObject, Kind::Object> {
    static Object take(Abi v) { return Object::adopt(v); }
};

// Arguments: C++ types and the value forms that cross the ABI.
template <class T>
struct Arg;
template <>
struct Arg<int32_t> : Crossing<PluginInteger, Kind::Integer> {
    static Abi pass(int32_t v) { return v; }
};
template <>
struct Arg<bool> : Crossing<PluginBoolean, Kind::Boolean> {
    static Abi pass(bool v) { return v ? 1 : 0; }
};
// Strings and objects cross as their raw handles, whether borrowed or held.
template <class H, Kind K>
struct HandleArg : Crossing<H, K> {
    using Abi = H;
    static Abi pass(H v) { return v; }
    static Abi pass(const Handle<H> &v) { return v.get(); }
};
template <>
struct Arg<HostString> : HandleArg<HostString, Kind::String> {
};
template <>
struct Arg<String> : HandleArg<HostString, Kind::String> {
};
template <>
struct Arg<HostObject> : HandleArg<HostObject, Kind::Object> {
};
template <>
struct Arg<Object> : HandleArg<HostObject, Kind::Object> {
};

// The routine of a plug-in method as compiled host code calls it, with the result
// and argument types C++ code uses: routine<void, HostString>(array,
// "Append(item as String)") is a void (*)(HostObject, HostString), its kinds checked
// against the declaration (CallError otherwise).
template <class R, class... A>
using RoutineOf = typename Result<R>::Abi (*)(HostObject, typename Arg<A>::Abi...);

template <class R, class... A>
RoutineOf<R, A...> routine(const Object &object, std::string_view declaration)
{
    PluginRoutine found = host().find_method(object.get(), declaration, Result<R>::kind, {Arg<A>::kind...});
    return reinterpret_cast<RoutineOf<R, A...>>(found);
}

template <class T>
T *Object::as() const
{
    return object_cast<T>(get());
}

template <class R, class... A>
R Object::call(std::string_view declaration, const A &...args) const
{
    RoutineOf<R, A...> fn = routine<R, A...>(*this, declaration);
    if constexpr (std::is_void_v<R>)
        fn(get(), Arg<A>::pass(args)...);
    else
        return Result<R>::take(fn(get(), Arg<A>::pass(args)...));
}

template <class V, class... A>
void Object::assign(std::string_view declaration, const V &value, const A &...args) const
{
    PluginRoutine routine = host().find_method(get(), declaration, Arg<V>::kind, {Arg<A>::kind...}, true);
    auto fn = reinterpret_cast<void (*)(HostObject, typename Arg<A>::Abi..., typename Arg<V>::Abi)>(routine);
    fn(get(), Arg<A>::pass(args)..., Arg<V>::pass(value));
}

template <class T>
T Object::get(std::string_view property) const
{
    PluginRoutine routine = host().find_property(get(), property, Result<T>::kind, false);
    return Result<T>::take(reinterpret_cast<typename Result<T>::Abi (*)(HostObject)>(routine)(get()));
}

template <class V>
void Object::set(std::string_view property, const V &value) const
{
    PluginRoutine routine = host().find_property(get(), property, Arg<V>::kind, true);
    reinterpret_cast<void (*)(HostObject, PluginWord, typename Arg<V>::Abi)>(routine)(get(), 0, Arg<V>::pass(value));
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
