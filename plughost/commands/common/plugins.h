// Where the verbs find their plug-ins: --plugins DIR, else the environment
// variable PLUGHOST_PLUGINS, else the default folder, the first that exists of
// <program folder>/../plugins (a build tree or an unpacked bundle) and the
// install layout's plug-in folder seen from the program's folder.
#pragma once

#include <string>

namespace command {

// The folder --plugins named (empty: none).
void set_plugin_option(const std::string &folder);
std::string plugin_folder();

// Loads a plug-in of the folder by its library name ("KpZStream"); false after a message.
bool load_plugin(const std::string &name);

// Loads what describe is given: a path, or a bare file name ("KpZStream.so", or
// "KpZStream" without the suffix) of the plug-in folder. Answers the plug-in's
// name ("KpZStream"), or empty after a message.
std::string load_plugin_argument(const std::string &argument);

} // namespace command
