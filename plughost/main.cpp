// plughost: a host for the plug-ins on the command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "commands.h"
#include "common/messages.h"
#include "host.h"

namespace {

struct Verb {
    const char *name;
    int (*run)(int, char **);
    const char *summary;
};

const Verb kVerbs[] = {
    {"describe", command_describe, "print the classes a plug-in registers"},
    {"gzip", command_gzip, "compress files or standard input through ZStreamWriter"},
    {"gunzip", command_gunzip, "decompress files or standard input through ZStreamReader"},
    {"sort", command_sort, "sort the lines of files or standard input through StringArray"},
};

// Exit status of a run whose host references did not balance (see below).
constexpr int kUnbalanced = 70;

void usage(FILE *out)
{
    fprintf(out, "usage: plughost VERB [ARGS...]\n       plughost --version\n\nverbs:\n");
    for (const Verb &v : kVerbs)
        fprintf(out, "  %-9s %s\n", v.name, v.summary);
    fprintf(out, "\n'plughost VERB --help' describes a verb.\n");
}

// With PLUGHOST_CHECK_REFERENCES set (the tests set it), a verb that leaves a host
// reference taken or a misuse recorded fails the run, so that every test of a
// command also checks the accounting.
int checked(const Verb &v, int status)
{
    const char *check = getenv("PLUGHOST_CHECK_REFERENCES");
    if (check == nullptr || *check == '\0' || plughost::host().balanced())
        return status;
    fprintf(stderr, "plughost %s: host references do not balance:\n%s\n", v.name, plughost::host().report().c_str());
    return kUnbalanced;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
        usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    if (strcmp(argv[1], "--version") == 0 || strcmp(argv[1], "-V") == 0) {
        command::print_version();
        return 0;
    }
    for (const Verb &v : kVerbs)
        if (strcmp(argv[1], v.name) == 0) {
            int status;
            try {
                status = v.run(argc - 1, argv + 1);
            } catch (const std::exception &e) {
                fprintf(stderr, "plughost %s: %s\n", v.name, e.what());
                status = 1;
            }
            return checked(v, status);
        }
    fprintf(stderr, "plughost: unknown verb '%s'\n\n", argv[1]);
    usage(stderr);
    return 2;
}
