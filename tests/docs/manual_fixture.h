// Tests of the manual that drive the plug-ins: the plug-in test fixture, with both
// plug-ins loaded once per program.
#pragma once

#include <string>

#include "host_fixture.h"

// Some hundred kilobytes of text that compresses as text does.
inline std::string some_text()
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += std::to_string(i * 7919 % 10007) + (i % 13 ? " " : "\n");
    return text;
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
