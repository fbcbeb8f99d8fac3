// The values C++ code holds of the host: owning handles of strings and objects, the
// kinds of host-language values, and declarations.
//
// Ownership: String and Object are owning handles, each holding one host reference
// that it gives back when destroyed. Raw HostString / HostObject values passed in
// are borrowed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin_abi.h"

namespace plughost {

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

// One owned reference to a host string or object: adopt takes over a reference, a
// copy takes one anew, release hands it on to the caller, the destructor gives it
// back. The host knows the references its handles hold, so that no plug-in can
// give them back.
template <class H>
class Handle {
public:
    Handle() = default;
    Handle(const Handle &other);
    Handle(Handle &&other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Handle &operator=(Handle other) noexcept
    {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~Handle();

    H get() const { return handle_; }
    H release();
    bool is_nil() const { return handle_ == nullptr; }

protected:
    explicit Handle(H h) : handle_(h) {}
    static H adopt_handle(H h); // takes over one reference

private:
    H handle_ = nullptr;
};

extern template class Handle<HostString>;
extern template class Handle<HostObject>;

class String : public Handle<HostString> {
public:
    String() = default;
    static String adopt(HostString s) { return String(adopt_handle(s)); }

    std::string_view view() const { return text_of(get()); }
    std::string str() const { return std::string(view()); }

private:
    explicit String(HostString s) : Handle(s) {}
};

// An object, with calls by declaration (defined in calls.h).
class Object : public Handle<HostObject> {
public:
    Object() = default;
    static Object adopt(HostObject o) { return Object(adopt_handle(o)); }

    template <class T>
    T *as() const;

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
    using Handle::get;
    template <class V>
    void set(std::string_view property, const V &value) const;

private:
    explicit Object(HostObject o) : Handle(o) {}
};

// Kinds of host-language values, as declarations name them.
enum class Kind { None, Integer, Boolean, String, Object };
Kind kind_of_type(std::string_view typeName); // "Integer", "Boolean", "String", else Object

struct Declaration {
    std::string name;                    // "Read"
    std::vector<std::string> paramTypes; // {"Integer"}
    std::string resultType;              // "String", empty for none
    static Declaration parse(std::string_view text);
};

} // namespace plughost
