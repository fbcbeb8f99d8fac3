// The fixture every plug-in test starts from: a fresh host before the test, and a
// check after it that every host reference taken was given back.
#pragma once

#include <gtest/gtest.h>

#include "scripted.h"
#include "host.h"
#include "plugin_kit.h"

class HostTest : public ::testing::Test {
protected:
    void SetUp() override { plughost::host().reset(); }
    void TearDown() override { EXPECT_TRUE(plughost::host().balanced()) << plughost::host().report(); }

    plughost::Host &host = plughost::host();
};
