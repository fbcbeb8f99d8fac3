// The fixture every plug-in test starts from: a fresh host before the test, and a
// check after it that every host reference taken was given back.
#pragma once

#include <gtest/gtest.h>

#include "scripted.h"
#include "host.h"

class HostTest : public ::testing::Test {
protected:
    void SetUp() override { plughost::host().reset(); }
    void TearDown() override
    {
        EXPECT_TRUE(plughost::host().balanced()) << plughost::host().report();
    }

    plughost::Host &host = plughost::host();
};

// A host service as a plug-in gets it from the resolver.
template <class Service>
Service service(const char *name)
{
    return reinterpret_cast<Service>(plughost::resolver()(name));
}

// Loads this build's plug-in by name ("KpZStream", "KpStringArray") once per program.
void load_plugin_once(const std::string &name);

// A fresh copy of the plug-in, with static data of its own, for entry-point tests.
plughost::Plugin &load_fresh_plugin(const std::string &name);
