// plughost describe: what each plug-in registers, as the host reads its records.
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../commands.h"
#include "../plugin_object.h"

namespace {

const char kUsage[] =
    "usage: plughost describe [PLUGIN...]\n"
    "\n"
    "Loads each plug-in (by default every plug-in of this build) and prints every class it\n"
    "registers: name, interfaces, instance size, constructors, methods, and properties with\n"
    "their types and access.\n";

bool is_constructor(const char *declaration)
{
    return plughost::Declaration::parse(declaration).name == "Constructor";
}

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

} // namespace

int command_describe(int argc, char **argv)
{
    if (wants_help(argc, argv, kUsage))
        return 0;
    std::vector<std::string> paths(argv + 1, argv + argc);
    if (paths.empty())
        paths = {plughost::plugin_path("KpZStream"), plughost::plugin_path("KpStringArray")};
    int status = 0;
    for (const std::string &path : paths) {
        size_t before = plughost::host().classes().size();
        std::string name = std::filesystem::path(path).stem().string();
        if (!load_command_plugin(name.c_str(), path.c_str())) {
            status = 1;
            continue;
        }
        const auto &classes = plughost::host().classes();
        size_t registered = classes.size() - before;
        printf("plug-in %s: %zu class%s\n", name.c_str(), registered, registered == 1 ? "" : "es");
        for (size_t i = before; i < classes.size(); ++i) {
            printf("\n");
            print_class(classes[i]);
        }
        printf("\n");
    }
    return status;
}
