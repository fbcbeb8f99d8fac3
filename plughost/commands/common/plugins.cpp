#include "plugins.h"

#include <cstdlib>
#include <exception>
#include <filesystem>

#include "host.h"
#include "messages.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace command {

namespace {

std::string gOption;

fs::path program_folder()
{
#if defined(_WIN32)
    char buffer[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    return fs::path(std::string(buffer, n)).parent_path();
#else
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error).parent_path();
#endif
}

std::string default_folder()
{
    const fs::path bin = program_folder();
    const fs::path candidates[] = {bin / ".." / "plugins", bin / KP_PLUGINDIR_FROM_BINDIR};
    for (const fs::path &folder : candidates) {
        std::error_code error;
        if (fs::is_directory(folder, error))
            return folder.lexically_normal().string();
    }
    return candidates[0].lexically_normal().string();
}

// The library file of a plug-in on this system: "KpZStream" -> "KpZStream.so".
std::string library_file_name(const std::string &name)
{
#if defined(_WIN32)
    return name + ".dll";
#else
    return name + ".so";
#endif
}

// Loads the library at `path`; answers how many classes it registered, or -1 after a message.
long load(const std::string &path)
{
    const size_t before = plughost::host().classes().size();
    try {
        plughost::host().load(path);
    } catch (const std::exception &e) {
        say(e.what());
        return -1;
    }
    return static_cast<long>(plughost::host().classes().size() - before);
}

} // namespace

void set_plugin_option(const std::string &folder) { gOption = folder; }

std::string plugin_folder()
{
    if (!gOption.empty())
        return gOption;
    const char *variable = getenv("PLUGHOST_PLUGINS");
    if (variable != nullptr && *variable != '\0')
        return variable;
    return default_folder();
}

bool load_plugin(const std::string &name)
{
    const std::string path = (fs::path(plugin_folder()) / library_file_name(name)).string();
    const long registered = load(path);
    if (registered == 0)
        report(path, "registered no class");
    return registered > 0;
}

std::string load_plugin_argument(const std::string &argument)
{
    fs::path path(argument);
    if (!path.has_parent_path()) {
        path = fs::path(plugin_folder()) / argument;
        if (!path.has_extension())
            path = fs::path(plugin_folder()) / library_file_name(argument);
    }
    if (load(path.string()) < 0)
        return std::string();
    return path.stem().string();
}

} // namespace command
