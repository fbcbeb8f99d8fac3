#include "bench_host.h"

#include <cstdio>
#include <exception>

namespace bench {

bool load_plugin(const std::string &name)
{
    try {
        plughost::host().load(plughost::plugin_path(name));
        return true;
    } catch (const std::exception &e) {
        fprintf(stderr, "cannot load %s: %s\n", name.c_str(), e.what());
        return false;
    }
}

} // namespace bench
