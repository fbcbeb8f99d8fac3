// Loading plug-in libraries: dlopen on Linux, LoadLibrary on Windows.
#include <cstdint>
#include <filesystem>

#include "host.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace fs = std::filesystem;

namespace plughost {

// The path also ties class records to their library: load stamps it on them through
// loadingPlugin_, and unload finds them by it.
class Plugin {
public:
    std::string path;
    void *handle = nullptr;
};

namespace {

using EntryPoint = void (*)(HostResolver);

void *open_library(const std::string &path, std::string &error)
{
#if defined(_WIN32)
    HMODULE m = LoadLibraryA(path.c_str());
    if (m == nullptr)
        error = "error " + std::to_string(GetLastError());
    return reinterpret_cast<void *>(m);
#else
    // RTLD_NOW makes an unresolved symbol fail here instead of at some later call. RTLD_LOCAL
    // keeps each library's REALPluginMain and other exports out of the symbol lookup of libraries
    // loaded later.
    void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr)
        error = dlerror();
    return h;
#endif
}

EntryPoint entry_point(void *library)
{
#if defined(_WIN32)
    FARPROC entry = GetProcAddress(static_cast<HMODULE>(library), "REALPluginMain");
    return reinterpret_cast<EntryPoint>(reinterpret_cast<void (*)()>(entry));
#else
    return reinterpret_cast<EntryPoint>(dlsym(library, "REALPluginMain"));
#endif
}

void close_library(void *library)
{
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(library));
#else
    dlclose(library);
#endif
}

} // namespace

Registry::Registry() = default;
Registry::~Registry() = default;

Plugin &Registry::load(const std::string &path, HostResolver resolver)
{
    auto plugin = std::make_unique<Plugin>();
    plugin->path = path;
    std::string error;
    plugin->handle = open_library(plugin->path, error);
    EntryPoint entry = plugin->handle != nullptr ? entry_point(plugin->handle) : nullptr;
    // A library that did not open and one without the entry point both end up here. The handle is
    // not reset after closing, so that its null test can still choose the message.
    if (entry == nullptr) {
        if (plugin->handle != nullptr)
            close_library(plugin->handle);
        throw std::runtime_error(plugin->handle == nullptr ? "cannot load " + path + ": " + error
                                                           : path + " does not export REALPluginMain");
    }
    // Set before the entry point runs, because the classes it registers reach Registry::add, which
    // copies this path into their records.
    loadingPlugin_ = plugin->path;
    entry(resolver);
    loadingPlugin_.clear();
    plugins_.push_back(std::move(plugin));
    // The reference stays valid while plugins_ grows, since the vector moves only the owning
    // pointers.
    return *plugins_.back();
}

void Registry::unload(Plugin &plugin)
{
    // A short method table is the plug-in's heap block that it never frees: while
    // the plug-in is loaded its record points at it. Once the record is gone the
    // host keeps the address, so that the block is still accounted for.
    for (const RegisteredClass &c : classes_)
        if (c.plugin == plugin.path && c.shortMethods)
            retiredMethodTables_.push_back(c.description->methods);
    // The steps depend on their order: the loop above reads the descriptions before the library is
    // closed, and the Plugin, whose path and handle are used until then, is destroyed last. The
    // caller's reference is dead afterwards.
    std::erase_if(classes_, [&](const RegisteredClass &c) { return c.plugin == plugin.path; });
    close_library(plugin.handle);
    std::erase_if(plugins_, [&](const std::unique_ptr<Plugin> &p) { return p.get() == &plugin; });
}

std::string program_folder()
{
#if defined(_WIN32)
    char buffer[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    return fs::path(std::string(buffer, n)).parent_path().string();
#else
    std::error_code error;
    // With an error code given, a failed read yields an empty path, hence an empty string and no
    // exception.
    return fs::read_symlink("/proc/self/exe", error).parent_path().string();
#endif
}

std::string plugin_file_name(const std::string &name)
{
#if defined(_WIN32)
    return name + ".dll";
#else
    return name + ".so";
#endif
}

} // namespace plughost
