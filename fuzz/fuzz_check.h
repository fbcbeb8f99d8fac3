// What a fuzz target does when an input breaks a rule: under libFuzzer the process
// aborts, so the input is kept as a finding; in a corpus replay the input is
// counted as failed and the replay goes on.
#pragma once

#include <string>
#include <unordered_map>

#include "fuzz_input.h"
#include "host.h"
#include "plugin_kit.h"

[[noreturn]] void fuzz_fail(const std::string &what);

inline void require(bool ok, const char *what)
{
    if (!ok)
        fuzz_fail(what);
}

// Every host reference an input took has been given back.
void require_balanced();

// Each string of `references` holds exactly its count of host references, no other
// string and no more than `objects` objects are alive, and the host saw no
// violation.
void require_references(const std::unordered_map<HostString, int> &references, size_t objects);

// One input, as every target takes it: the plug-in loaded once per process, `script`
// run over the input (whatever it owns is gone when it returns), the host's string
// refusals it may have set cleared, and every host reference given back.
template <class Script>
int run_input(const char *plugin, const uint8_t *data, size_t size, Script &&script)
{
    load_plugin_once(plugin);
    {
        FuzzInput in(data, size);
        script(in);
    }
    plughost::host().faults.failBuildString = nullptr;
    require_balanced();
    return 0;
}
