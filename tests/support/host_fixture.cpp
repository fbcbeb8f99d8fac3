/*
 * Loads plug-ins into the shared host; a set of names makes a repeated load_plugin_once skip the
 * load.
 */
#include "host_fixture.h"

#include <set>

void load_plugin_once(const std::string &name)
{
    static std::set<std::string> loaded;
    if (loaded.insert(name).second)
        plughost::host().load(plughost::plugin_path(name));
}

plughost::Plugin &load_fresh_plugin(const std::string &name)
{
    return plughost::host().load(plughost::plugin_path(name), true);
}
