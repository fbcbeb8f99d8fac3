// Tests of the manual that drive the plug-ins: the plug-in test fixture, with both
// plug-ins loaded once per program.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "files.h"
#include "host_fixture.h"

// A path for a file the tests make, in a folder of this process's own: the cases run
// side by side as programs of their own, so fixed names would meet.
inline std::string scratch(const std::string &name)
{
    struct Folder {
        std::string path = fresh_temp_folder("kp-docs");
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path + "/" + name;
}

// Some hundred kilobytes of text that compresses as text does.
inline std::string some_text()
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += std::to_string(i * 7919 % 10007) + (i % 13 ? " " : "\n");
    return text;
}

// The declarations of a registered class's methods, constructors included, in order.
inline std::vector<std::string> method_declarations(const plughost::RegisteredClass &c)
{
    std::vector<std::string> declarations;
    for (PluginWord i = 0; i < c.description->methodCount; ++i)
        declarations.push_back(c.shortMethods
                                   ? static_cast<const ShortMethodDescription *>(c.description->methods)[i].declaration
                                   : static_cast<const MethodDescription *>(c.description->methods)[i].declaration);
    return declarations;
}

inline std::vector<std::string> property_names(const plughost::RegisteredClass &c)
{
    std::vector<std::string> names;
    for (PluginWord i = 0; i < c.description->propertyCount; ++i)
        names.push_back(c.description->properties[i].propertyName);
    return names;
}

class ManualTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        load_plugin_once("KpZStream");
        load_plugin_once("KpStringArray");
    }
};
