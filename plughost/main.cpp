// plughost: a host for the plug-ins on the command line.
#include <cerrno>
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
    int failed; // the verb's exit status for an error
};

const Verb kVerbs[] = {
    {"describe", command_describe, "print the classes a plug-in registers", 1},
    {"gzip", command_gzip, "compress files or standard input through ZStreamWriter", 1},
    {"gunzip", command_gunzip, "decompress files or standard input through ZStreamReader", 1},
    {"sort", command_sort, "sort the lines of files or standard input through StringArray", 2},
};

// Exit status of plughost itself for an error.
constexpr int kFailed = 2;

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

// Standard output flushed at exit: a failed write the verb did not see (it made
// no error of it) is reported and fails the run with `failed`.
int flushed(int status, int failed)
{
    const bool seen = ferror(stdout) && status != 0;
    errno = 0;
    if (fflush(stdout) == 0 && !ferror(stdout))
        return status;
    if (!seen)
        command::report("stdout", command::system_reason(errno != 0 ? errno : EIO));
    return status != 0 ? status : failed;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
        usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? kFailed : flushed(0, kFailed);
    }
    if (strcmp(argv[1], "--version") == 0 || strcmp(argv[1], "-V") == 0) {
        command::print_version();
        return flushed(0, kFailed);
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
            return checked(v, flushed(status, v.failed));
        }
    fprintf(stderr, "plughost: unknown verb '%s'\n\n", argv[1]);
    usage(stderr);
    return 2;
}
