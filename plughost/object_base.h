// The C++ body of every object the host hands out.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "plugin_abi.h"

namespace plughost {

// A HostObject is the address of the accounting's words in front of its body
// (accounting.h); plug-in objects keep their instance record at
// Host::kInstanceOffset from there.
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

} // namespace plughost
