// plughost: a host for the plug-ins, playing the development environment.
//
// It loads plug-ins, answers their resolver, provides every host service with strict
// reference accounting, reads the class records they register, and lets C++ code
// create and drive plug-in objects by class name and declaration.
//
// The services are plain C routines without a context argument, so the host is one
// process-wide instance: host(). Ownership of handles: handles.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "accounting.h"
#include "faults.h"
#include "handles.h"
#include "object_base.h"
#include "plugin_abi.h"
#include "registry.h"
#include "services.h"

namespace plughost {

// ---- The host ----------------------------------------------------------------

// The host is its parts: the accounting of every handle, the services with their
// settings (version, lacking and late services, logs), the fault switches they
// obey, and the registry of loaded plug-ins and their classes.
class Host {
public:
    Faults faults; // all off in a new host and after reset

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

    // Loads a plug-in library and runs its entry point; a library that does not
    // open or lacks the entry point is closed again and reported (runtime_error).
    Plugin &load(const std::string &path) { return registry_.load(path, resolver()); }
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

    // The routine of a plug-in object's method, checked against the kinds the caller
    // uses (CallError otherwise); routine<R, A...> in calls.h types it.
    PluginRoutine find_method(HostObject object, std::string_view declaration, Kind result,
                              const std::vector<Kind> &params, bool setter = false);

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
    template <class H>
    friend class Handle;
    friend class Object;
    friend struct ServiceRoutines;
    friend ObjectBase *body_of(HostObject o);
    Host();
    ~Host();

    PluginRoutine find_property(HostObject object, std::string_view property, Kind kind, bool setter);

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
    int32_t compare_checked(HostString a, HostString b, int32_t mode);
    bool readable(HostString s) const;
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

std::string program_folder();                          // the folder of the running program
std::string plugin_file_name(const std::string &name); // "KpZStream" -> KpZStream.so or .dll

} // namespace plughost

#include "calls.h"
