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
bool quiet() { return gQuiet; }

void report(const std::string &file, const std::string &reason) { say(file + ": " + reason); }

void warn(const std::string &file, const std::string &reason)
{
    if (!gQuiet)
        report(file, reason);
}

void say(const std::string &what) { fprintf(stderr, "plughost%s%s: %s\n", *gVerb ? " " : "", gVerb, what.c_str()); }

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

void print_license()
{
    print_version();
    fputs(
        "Copyright (C) 2026 the KpZStream and KpStringArray authors\n"
        "\n"
        "This software is provided 'as-is', without any express or implied warranty. It\n"
        "may be used for any purpose, altered and redistributed freely, provided that its\n"
        "origin is not misrepresented, altered versions are plainly marked as such, and\n"
        "the notice is kept in every source distribution (the zlib license).\n",
        stdout);
}

} // namespace command
