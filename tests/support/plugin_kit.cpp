#include "plugin_kit.h"

#include <set>

void load_plugin_once(const std::string &name)
{
    static std::set<std::string> loaded;
    if (loaded.count(name) == 0) {
        plughost::host().load(plughost::plugin_path(name));
        loaded.insert(name);
    }
}

plughost::Plugin &load_fresh_plugin(const std::string &name)
{
    return plughost::host().load(plughost::plugin_path(name), true);
}
