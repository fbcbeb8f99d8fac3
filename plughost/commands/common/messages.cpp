#include "messages.h"

#include <cstdio>
#include <cstring>

#include "plughost_version.h"

namespace command {

namespace {
const char *gVerb = "";
bool gQuiet = false;
} // namespace

void set_verb(const char *verb) { gVerb = verb; }
const char *verb() { return gVerb; }
void set_quiet(bool quiet) { gQuiet = quiet; }

void report(const std::string &file, const std::string &reason)
{
    fprintf(stderr, "plughost %s: %s: %s\n", gVerb, file.c_str(), reason.c_str());
}

void warn(const std::string &file, const std::string &reason)
{
    if (!gQuiet)
        report(file, reason);
}

void say(const std::string &what) { fprintf(stderr, "plughost %s: %s\n", gVerb, what.c_str()); }

std::string system_reason(int error) { return strerror(error); }

int usage_error(const std::string &what, int status)
{
    say(what);
    fprintf(stderr, "Try 'plughost %s --help' for more information.\n", gVerb);
    return status;
}

void print_help(const char *text) { fputs(text, stdout); }

void print_version()
{
    if (*gVerb)
        printf("plughost %s %s\n", gVerb, PLUGHOST_VERSION);
    else
        printf("plughost %s\n", PLUGHOST_VERSION);
}

} // namespace command
