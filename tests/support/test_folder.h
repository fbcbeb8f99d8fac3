// A folder of the running test's own in the temporary folder, named after the
// test and removed with everything in it when it goes.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "files.h"

class TestFolder {
public:
    explicit TestFolder(const std::string &stem) : folder_(fresh_temp_folder(stem + "_" + test_name())) {}
    ~TestFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    TestFolder(const TestFolder &) = delete;
    TestFolder &operator=(const TestFolder &) = delete;

    std::string str() const { return folder_.string(); }
    std::string path(const std::string &name) const { return (folder_ / name).string(); }

private:
    // "Suite.Case", with the slashes of parameterised names made underscores.
    static std::string test_name()
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char &c : name)
            if (c == '/')
                c = '_';
        return name;
    }

    std::filesystem::path folder_;
};
