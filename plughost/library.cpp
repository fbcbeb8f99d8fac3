// Loading plug-in libraries: dlopen on Linux, LoadLibrary on Windows.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "host.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace fs = std::filesystem;

namespace plughost {

class Plugin {
public:
    std::string path;
    bool privateCopy = false;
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

// A new folder of its own in the temporary folder, made exclusively, so that no
// file already there can stand in for the copy.
fs::path private_folder()
{
#if defined(_WIN32)
    static std::atomic<unsigned> serial{0};
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = "kp-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount()) +
                                 "-" + std::to_string(++serial);
        const fs::path folder = base / name;
        if (CreateDirectoryA(folder.string().c_str(), nullptr))
            return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    throw std::runtime_error("cannot make a private folder in " + base.string());
#else
    std::string pattern = (fs::temp_directory_path() / "kp-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a private folder like " + pattern);
    return pattern;
#endif
}

std::string private_copy(const std::string &path)
{
    fs::path from(path);
    fs::path to = private_folder() / from.filename();
    try {
        fs::copy_file(from, to);
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(to.parent_path(), ignored);
        throw;
    }
    return to.string();
}

// Gives back what load took when it fails half-way, and what unload finishes.
void remove_private_copy(const Plugin &plugin)
{
    if (!plugin.privateCopy)
        return;
    std::error_code ignored;
    fs::remove_all(fs::path(plugin.path).parent_path(), ignored);
}

void close(const Plugin &plugin)
{
    if (plugin.handle != nullptr)
        close_library(plugin.handle);
    remove_private_copy(plugin);
}

} // namespace

Registry::Registry() = default;
Registry::~Registry() = default;

Plugin &Registry::load(const std::string &path, bool privateCopy, HostResolver resolver)
{
    auto plugin = std::make_unique<Plugin>();
    plugin->privateCopy = privateCopy;
    plugin->path = privateCopy ? private_copy(path) : path;
    std::string error;
    plugin->handle = open_library(plugin->path, error);
    EntryPoint entry = plugin->handle != nullptr ? entry_point(plugin->handle) : nullptr;
    if (entry == nullptr) {
        close(*plugin);
        throw std::runtime_error(plugin->handle == nullptr ? "cannot load " + path + ": " + error
                                                           : path + " does not export REALPluginMain");
    }
    loadingPlugin_ = plugin->path;
    entry(resolver);
    loadingPlugin_.clear();
    plugins_.push_back(std::move(plugin));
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
    std::erase_if(classes_, [&](const RegisteredClass &c) { return c.plugin == plugin.path; });
    close(plugin);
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
    return fs::read_symlink("/proc/self/exe", error).parent_path().string();
#endif
}

std::string plugin_dir() { return (fs::path(program_folder()).parent_path() / "plugins").string(); }

std::string plugin_file_name(const std::string &name)
{
#if defined(_WIN32)
    return name + ".dll";
#else
    return name + ".so";
#endif
}

std::string plugin_path(const std::string &name) { return (fs::path(plugin_dir()) / plugin_file_name(name)).string(); }

} // namespace plughost
