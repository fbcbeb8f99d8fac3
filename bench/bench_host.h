// How a benchmark program loads a plug-in into plughost: a missing plug-in is a
// message and a failed run, not an exception out of main.
#pragma once

#include <string>

#include "plugin_kit.h"

namespace bench {

// Loads this build's plug-in ("KpZStream", "KpStringArray"); false (with a message)
// when it is missing.
bool load_plugin(const std::string &name);

} // namespace bench
