// Tests of the manual that drive the plug-ins: a fresh host for each test, both
// plug-ins loaded once per program, and the closing check that references balance.
#pragma once

#include <gtest/gtest.h>

#include "scripted.h"
#include "host.h"

class ManualTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static bool loaded = false;
        if (!loaded) {
            plughost::host().load(plughost::plugin_path("KpZStream"));
            plughost::host().load(plughost::plugin_path("KpStringArray"));
            loaded = true;
        }
    }
    void SetUp() override { plughost::host().reset(); }
    void TearDown() override { EXPECT_TRUE(plughost::host().balanced()) << plughost::host().report(); }

    plughost::Host &host = plughost::host();
};
