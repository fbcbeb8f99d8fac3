// plughost: a host for the plug-ins on the command line.
#include <cstdio>
#include <cstring>
#include <exception>

#include "commands.h"
#include "host.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

struct Verb {
    const char *name;
    int (*run)(int, char **);
    const char *summary;
};

const Verb kVerbs[] = {
    {"describe", command_describe, "print the classes a plug-in registers"},
    {"gzip", command_gzip, "compress a file or standard input through ZStreamWriter"},
    {"gunzip", command_gunzip, "decompress a file or standard input through ZStreamReader"},
    {"sort", command_sort, "sort the lines of a file or standard input through StringArray"},
};

void usage(FILE *out)
{
    fprintf(out, "usage: plughost VERB [ARGS...]\n\nverbs:\n");
    for (const Verb &v : kVerbs)
        fprintf(out, "  %-9s %s\n", v.name, v.summary);
    fprintf(out, "\n'plughost VERB --help' describes a verb.\n");
}

} // namespace

void use_binary_stdio()
{
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

bool wants_help(int argc, char **argv, const char *text)
{
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            fputs(text, stdout);
            return true;
        }
    return false;
}

bool load_command_plugin(const char *name, const char *path)
{
    size_t before = plughost::host().classes().size();
    try {
        plughost::host().load(path && *path ? path : plughost::plugin_path(name));
    } catch (const std::exception &e) {
        fprintf(stderr, "plughost: %s\n", e.what());
        return false;
    }
    if (plughost::host().classes().size() == before) {
        fprintf(stderr, "plughost: %s registered no class\n", name);
        return false;
    }
    return true;
}

int main(int argc, char **argv)
{
    if (argc < 2 || strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
        usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    for (const Verb &v : kVerbs)
        if (strcmp(argv[1], v.name) == 0) {
            try {
                return v.run(argc - 1, argv + 1);
            } catch (const std::exception &e) {
                fprintf(stderr, "plughost %s: %s\n", v.name, e.what());
                return 1;
            }
        }
    fprintf(stderr, "plughost: unknown verb '%s'\n\n", argv[1]);
    usage(stderr);
    return 2;
}
