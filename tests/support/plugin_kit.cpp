/*
 * Finds plug-ins in a folder beside the running program's own and loads them into the shared host,
 * directly or as private copies. A private copy gets a new folder, which is remembered under the
 * plug-in's address so that unloading can find and delete it. A plug-in loaded any other way has
 * no such entry.
 */
#include "plugin_kit.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace fs = std::filesystem;

std::string plugin_dir() { return (fs::path(plughost::program_folder()).parent_path() / "plugins").string(); }

std::string plugin_path(const std::string &name)
{
    return (fs::path(plugin_dir()) / plughost::plugin_file_name(name)).string();
}

void load_plugin_once(const std::string &name)
{
    static std::set<std::string> loaded;
    // The name is recorded only after load returns, so a load that throws is tried again on the
    // next call.
    if (loaded.count(name) == 0) {
        plughost::host().load(plugin_path(name));
        loaded.insert(name);
    }
}

namespace {

// A new folder of its own in the temporary folder, made exclusively, so that no
// file already there can stand in for the copy.
fs::path private_folder()
{
#if defined(_WIN32)
    static unsigned serial = 0;
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = "kp-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount()) +
                                 "-" + std::to_string(++serial);
        const fs::path folder = base / name;
        if (CreateDirectoryA(folder.string().c_str(), nullptr))
            return folder;
        // Only a name already taken is worth another attempt with the next serial; any other error
        // would just repeat.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    throw std::runtime_error("cannot make a private folder in " + base.string());
#else
    std::string pattern = (fs::temp_directory_path() / "kp-XXXXXX").string();
    // mkdtemp creates the folder and writes its final name over the X characters in place, so
    // pattern is then the real path.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a private folder like " + pattern);
    return pattern;
#endif
}

// The folder of each private copy loaded.
std::map<const plughost::Plugin *, fs::path> &copies()
{
    static std::map<const plughost::Plugin *, fs::path> folders;
    return folders;
}

void remove_folder(const fs::path &folder)
{
    // With an error code remove_all reports failure without throwing, so the catch block below can
    // still rethrow the error that brought it there.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace

plughost::Plugin &load_private_copy(const std::string &path)
{
    const fs::path folder = private_folder();
    try {
        const fs::path copy = folder / fs::path(path).filename();
        fs::copy_file(path, copy);
        plughost::Plugin &plugin = plughost::host().load(copy.string());
        copies()[&plugin] = folder;
        return plugin;
    } catch (...) {
        remove_folder(folder);
        throw;
    }
}

void unload_private_copy(plughost::Plugin &plugin)
{
    // Unloading comes before deletion because Windows refuses to delete a library file that is
    // still loaded.
    plughost::host().unload(plugin);
    auto copy = copies().find(&plugin);
    if (copy == copies().end())
        return;
    remove_folder(copy->second);
    copies().erase(copy);
}
