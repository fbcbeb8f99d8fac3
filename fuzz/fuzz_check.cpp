#include "fuzz_check.h"

#include <set>
#include <string>

void load_plugin(const char *name)
{
    static std::set<std::string> loaded;
    if (loaded.insert(name).second)
        plughost::host().load(plughost::plugin_path(name));
}

void require_balanced()
{
    if (!plughost::host().balanced())
        fuzz_fail("host references unbalanced after the input:\n" + plughost::host().report());
}
