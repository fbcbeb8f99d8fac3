// What a verb says on standard error, always in the form
// "plughost VERB: FILE: reason" or "plughost VERB: what happened".
#pragma once

#include <string>

namespace command {

// The verb that speaks ("gzip"), set once when it starts; -q silences warnings.
void set_verb(const char *verb);
const char *verb();
void set_quiet(bool quiet);
bool quiet();

// An error or a warning about a file (named "stdin" or "stdout" for the standard streams).
void report(const std::string &file, const std::string &reason);
void warn(const std::string &file, const std::string &reason);
void say(const std::string &what); // a line about no file in particular

// The system's words for an errno value.
std::string system_reason(int error);

// A usage error: what is wrong, then where help is; answers `status`.
int usage_error(const std::string &what, int status);

// --help, --version and --license.
void print_help(const char *text);
void print_version();
void print_license();

} // namespace command
