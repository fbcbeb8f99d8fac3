// Loading plug-in libraries: dlopen on Linux, LoadLibrary on Windows.
#include <atomic>
#include <cstdint>
#include <filesystem>

#include "host.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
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

uint32_t process_id()
{
#if defined(_WIN32)
    return GetCurrentProcessId();
#else
    return static_cast<uint32_t>(getpid());
#endif
}

std::string private_copy(const std::string &path)
{
    static std::atomic<int> serial{0};
    fs::path from(path);
    fs::path to = fs::temp_directory_path() / ("kp-" + std::to_string(process_id()) + "-" + std::to_string(++serial) +
                                               "-" + from.filename().string());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    return to.string();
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
    if (plugin->handle == nullptr)
        throw std::runtime_error("cannot load " + path + ": " + error);
    EntryPoint entry = entry_point(plugin->handle);
    if (entry == nullptr)
        throw std::runtime_error(path + " does not export REALPluginMain");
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
    close_library(plugin.handle);
    if (plugin.privateCopy) {
        std::error_code ignored;
        fs::remove(plugin.path, ignored);
    }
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
