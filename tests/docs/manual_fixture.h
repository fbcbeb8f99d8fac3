// Tests of the manual that drive the plug-ins: the plug-in test fixture, with both
// plug-ins loaded once per program.
#pragma once

#include "host_fixture.h"

class ManualTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        load_plugin_once("KpZStream");
        load_plugin_once("KpStringArray");
    }
};
