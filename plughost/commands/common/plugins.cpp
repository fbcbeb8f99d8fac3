/*
 * Turns a plug-in name or path into a library file and loads it into the shared plughost::host().
 * The folder is worked out afresh at each lookup from gOption, the environment and the defaults,
 * so set_plugin_option must run before the first load it is meant to affect. Both public loaders
 * go through load, which turns exceptions into a message and a negative result.
 */
#include "plugins.h"

#include <cstdlib>
#include <exception>
#include <filesystem>

#include "host.h"
#include "messages.h"

namespace fs = std::filesystem;

namespace command {

namespace {

std::string gOption;

std::string default_folder()
{
    const fs::path bin = plughost::program_folder();
    const fs::path candidates[] = {bin / ".." / "plugins", bin / KP_PLUGINDIR_FROM_BINDIR};
    for (const fs::path &folder : candidates) {
        std::error_code error;
        if (fs::is_directory(folder, error))
            return folder.lexically_normal().string();
    }
    // With neither folder present the first is returned anyway, and the failure shows when load
    // tries a file in it.
    return candidates[0].lexically_normal().string();
}

// Loads the library at `path`; answers how many classes it registered, or -1 after a message.
int load(const std::string &path)
{
    const size_t before = plughost::host().classes().size();
    try {
        plughost::host().load(path);
    } catch (const std::exception &e) {
        say(e.what());
        return -1;
    }
    return static_cast<int>(plughost::host().classes().size() - before);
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
    const std::string path = (fs::path(plugin_folder()) / plughost::plugin_file_name(name)).string();
    const int registered = load(path);
    // load has already given a message for -1, so only zero is reported here.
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
            path = fs::path(plugin_folder()) / plughost::plugin_file_name(argument);
    }
    // Zero classes still counts as loaded here; describe makes its own check for that.
    if (load(path.string()) < 0)
        return std::string();
    return path.stem().string();
}

} // namespace command
