// plughost describe: what each plug-in registers, as the host reads its records.
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "../commands.h"
#include "../plugin_object.h"
#include "common/messages.h"
#include "common/options.h"
#include "common/plugins.h"

using namespace command;

namespace {

const char kHelp[] =
    "usage: plughost describe [OPTION]... [PLUGIN]...\n"
    "\n"
    "Loads each plug-in (by default KpZStream and KpStringArray) and prints every class it\n"
    "registers: name, interfaces, instance size, constructors, methods, and properties with\n"
    "their types and access. A PLUGIN without a folder (KpZStream.so, or KpZStream) is\n"
    "one of the plug-in folder.\n"
    "\n"
    "      --plugins=DIR  the plug-in folder (also PLUGHOST_PLUGINS; by default the\n"
    "                     plugins folder beside the program's, or the installed one)\n"
    "  -h, --help         this text\n"
    "  -V, --version      the version\n";

enum OptionId { kPlugins, kHelpOption, kVersion };

// Only --plugins takes a value, which the option loop in command_describe relies on.
const std::vector<OptionRow> kOptions = {
    {kPlugins, '\0', "plugins", true}, {kHelpOption, 'h', "help", false}, {kVersion, 'V', "version", false}};

// Compares the parsed name rather than the raw text, so a method that merely mentions Constructor
// among its parameters is not taken for one.
bool is_constructor(const char *declaration) { return plughost::Declaration::parse(declaration).name == "Constructor"; }

// Walks the whole method table and prints only one kind, so print_class calls it twice to list
// constructors ahead of methods. The heading appears even when nothing matches.
void print_methods(const plughost::RegisteredClass &c, bool constructors)
{
    const ClassDescription &d = *c.description;
    printf("  %s:\n", constructors ? "constructors" : "methods");
    for (PluginWord i = 0; i < d.methodCount; ++i) {
        plughost::MethodView m = plughost::method_at(d, c.shortMethods, i);
        if (is_constructor(m.declaration) != constructors)
            continue;
        printf("    %s%s\n", m.declaration, m.setter ? "  (assignable)" : "");
    }
}

void print_class(const plughost::RegisteredClass &c)
{
    const ClassDescription &d = *c.description;
    printf("class %s\n", d.className);
    // A null and an empty interface list both print as "none".
    printf("  interfaces: %s\n", d.interfaces && *d.interfaces ? d.interfaces : "none");
    printf("  instance size: %" PRIdPTR " bytes\n", d.instanceSize);
    print_methods(c, true);
    print_methods(c, false);
    if (d.propertyCount == 0) {
        printf("  properties: none\n");
        return;
    }
    printf("  properties:\n");
    for (PluginWord i = 0; i < d.propertyCount; ++i) {
        const PropertyDescription &p = d.properties[i];
        printf("    %s as %s  (%s)\n", p.propertyName, p.typeName, p.setter ? "read/write" : "read-only");
    }
}

// Loads and prints one plug-in; false after a message.
bool describe(const std::string &argument)
{
    // The count below works because this reference follows the host's own list as loading adds to
    // it; a copy taken here would always give zero.
    const auto &classes = plughost::host().classes();
    const size_t before = classes.size();
    const std::string name = load_plugin_argument(argument);
    if (name.empty())
        return false;
    const size_t registered = classes.size() - before;
    if (registered == 0) {
        report(argument, "registered no class");
        return false;
    }
    printf("plug-in %s: %zu class%s\n", name.c_str(), registered, registered == 1 ? "" : "es");
    // New classes sit at the end of the list: with 2 before loading and 5 after, indexes 2, 3 and
    // 4 are printed and the heading says 3 classes.
    for (size_t i = before; i < classes.size(); ++i) {
        printf("\n");
        print_class(classes[i]);
    }
    printf("\n");
    return true;
}

} // namespace

int command_describe(int argc, char **argv)
{
    set_verb("describe");
    CommandLine line;
    std::string problem;
    if (!parse_command_line(argc, argv, kOptions, line, problem))
        return usage_error(problem, 1);
    // Options act in the order given, and the first help or version ends the run: -V -h prints
    // only the version.
    for (const Option &o : line.options) {
        if (o.id == kHelpOption) {
            print_help(kHelp);
            return 0;
        }
        if (o.id == kVersion) {
            print_version();
            return 0;
        }
        // Only kPlugins is left at this point, so a new option id needs its own branch above. When
        // --plugins is repeated the last one wins, since each call overwrites the folder.
        set_plugin_option(o.value);
    }
    if (line.operands.empty())
        line.operands = {"KpZStream", "KpStringArray"};
    int status = 0;
    // A plug-in that fails does not stop the ones after it; it only makes the final status 1.
    for (const std::string &argument : line.operands)
        if (!describe(argument))
            status = 1;
    return status;
}
