/*
 * Loads a plug-in, turning any std::exception thrown on the way into a stderr line and false.
 */
#include "bench_host.h"

#include <cstdio>
#include <exception>

namespace bench {

bool load_plugin(const std::string &name)
{
    try {
        load_plugin_once(name);
        return true;
    } catch (const std::exception &e) {
        fprintf(stderr, "cannot load %s: %s\n", name.c_str(), e.what());
        return false;
    }
}

} // namespace bench
