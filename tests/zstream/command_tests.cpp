// plughost gzip and gunzip as a user runs them: over files and pipes, checked
// against zlib in-process and against gzip and pigz when they are installed.
#include <filesystem>
#include <string>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include "zstream_support.h"

namespace fs = std::filesystem;

#if defined(_WIN32)

TEST(PlughostGzip, RunsOnLinuxOnly)
{
    GTEST_SKIP() << "the commands are driven through a POSIX shell";
}

#else

namespace {

class PlughostGzip : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("kp-gzip-command-" + std::to_string(getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
        data_ = sample_text(300000) + std::string("\0\x1f\x8b\xff binary tail", 17);
        write_file(path("data"), data_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string path(const std::string &name) const { return (folder_ / name).string(); }
    std::string quoted(const std::string &name) const { return "'" + path(name) + "'"; }

    // Runs a shell command line in which "PLUGHOST" stands for the program; answers
    // its exit status, with standard error kept in the file "stderr".
    int run(std::string line) const
    {
        for (size_t at; (at = line.find("PLUGHOST")) != std::string::npos;)
            line.replace(at, 8, std::string("'") + PLUGHOST_PATH + "'");
        const int status = std::system((line + " 2>" + quoted("stderr")).c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string errors() const { return read_file(path("stderr")); }

    fs::path folder_;
    std::string data_;
};

} // namespace

TEST_F(PlughostGzip, FileToFileAndBackKeepsTheInput)
{
    ASSERT_EQ(run("PLUGHOST gzip " + quoted("data")), 0) << errors();
    EXPECT_EQ(read_file(path("data")), data_);
    std::string back;
    ASSERT_TRUE(gunzip_members(read_file(path("data.gz")), &back));
    EXPECT_EQ(back, data_);
    if (have_program("gzip")) {
        EXPECT_EQ(run("gzip -t " + quoted("data.gz")), 0) << errors();
    }

    fs::remove(path("data"));
    ASSERT_EQ(run("PLUGHOST gunzip " + quoted("data.gz")), 0) << errors();
    EXPECT_EQ(read_file(path("data")), data_);
    EXPECT_TRUE(file_exists(path("data.gz")));
}

TEST_F(PlughostGzip, PipesBothWays)
{
    ASSERT_EQ(run("PLUGHOST gzip < " + quoted("data") + " > " + quoted("piped.gz")), 0) << errors();
    std::string back;
    ASSERT_TRUE(gunzip_members(read_file(path("piped.gz")), &back));
    EXPECT_EQ(back, data_);

    ASSERT_EQ(run("PLUGHOST gzip -c " + quoted("data") + " | PLUGHOST gunzip > " + quoted("out")), 0) << errors();
    EXPECT_EQ(read_file(path("out")), data_);
    EXPECT_FALSE(file_exists(path("data.gz")));

    ASSERT_EQ(run("PLUGHOST gunzip -c " + quoted("piped.gz") + " > " + quoted("out2")), 0) << errors();
    EXPECT_EQ(read_file(path("out2")), data_);
}

TEST_F(PlughostGzip, ReadsWhatOtherToolsWriteAndTheyReadWhatItWrites)
{
    for (const char *tool : {"gzip", "pigz"}) {
        SCOPED_TRACE(tool);
        if (!have_program(tool))
            continue;
        const std::string t(tool);
        ASSERT_EQ(run(t + " -c " + quoted("data") + " | PLUGHOST gunzip > " + quoted("out")), 0) << errors();
        EXPECT_EQ(read_file(path("out")), data_);
        // Two members in a row, from a file.
        ASSERT_EQ(run("(" + t + " -c " + quoted("data") + "; " + t + " -c " + quoted("data") + ") > " +
                      quoted("two.gz")), 0);
        ASSERT_EQ(run("PLUGHOST gunzip -f " + quoted("two.gz")), 0) << errors();
        EXPECT_EQ(read_file(path("two")), data_ + data_);
        ASSERT_EQ(run("PLUGHOST gzip -c " + quoted("data") + " | " + t + " -dc > " + quoted("out")), 0) << errors();
        EXPECT_EQ(read_file(path("out")), data_);
    }
}

TEST_F(PlughostGzip, RawWritesBareDeflateData)
{
    ASSERT_EQ(run("PLUGHOST gzip --raw -c " + quoted("data") + " > " + quoted("raw")), 0) << errors();
    std::string back;
    ASSERT_TRUE(raw_inflate(read_file(path("raw")), &back));
    EXPECT_EQ(back, data_);
    ASSERT_EQ(run("PLUGHOST gzip --raw " + quoted("data")), 0) << errors();
    ASSERT_TRUE(raw_inflate(read_file(path("data.deflate")), &back));
    EXPECT_EQ(back, data_);
}

TEST_F(PlughostGzip, FailuresAreReportedAndLeaveNoOutput)
{
    std::string member = gzip_member(data_);
    std::string corrupt = member;
    corrupt[corrupt.size() - 7] ^= 0x40; // the trailer's CRC-32
    write_file(path("corrupt.gz"), corrupt);
    EXPECT_EQ(run("PLUGHOST gunzip " + quoted("corrupt.gz")), 1);
    EXPECT_NE(errors().find("plughost gunzip: corrupt data (error -3)"), std::string::npos) << errors();
    EXPECT_FALSE(file_exists(path("corrupt")));

    write_file(path("cut.gz"), member.substr(0, member.size() / 2));
    EXPECT_EQ(run("PLUGHOST gunzip " + quoted("cut.gz")), 1);
    EXPECT_NE(errors().find("unexpected end of data (error -5)"), std::string::npos) << errors();
    EXPECT_FALSE(file_exists(path("cut")));
    EXPECT_EQ(run("PLUGHOST gunzip < " + quoted("cut.gz") + " > /dev/null"), 1);

    EXPECT_EQ(run("PLUGHOST gunzip " + quoted("missing.gz")), 1);
    EXPECT_EQ(run("PLUGHOST gunzip " + quoted("data")), 1); // no .gz suffix
    EXPECT_EQ(run("PLUGHOST gzip -9 " + quoted("data")), 2);
    EXPECT_FALSE(file_exists(path("data.gz")));
    ASSERT_EQ(run("PLUGHOST gzip " + quoted("data")), 0);
    EXPECT_EQ(run("PLUGHOST gzip " + quoted("data")), 1); // the output exists
    EXPECT_EQ(run("PLUGHOST gzip -f -6 " + quoted("data")), 0) << errors();
    if (fs::exists("/dev/full")) {
        EXPECT_EQ(run("PLUGHOST gzip -c " + quoted("data") + " > /dev/full"), 1);
        EXPECT_NE(errors().find("cannot write standard output"), std::string::npos) << errors();
    }
}

TEST_F(PlughostGzip, HelpDescribesBothVerbs)
{
    EXPECT_EQ(run("PLUGHOST gzip --help > " + quoted("help")), 0);
    EXPECT_EQ(read_file(path("help")).rfind("usage: plughost gzip", 0), 0u);
    EXPECT_EQ(run("PLUGHOST gunzip --help > " + quoted("help")), 0);
    EXPECT_EQ(read_file(path("help")).rfind("usage: plughost gunzip", 0), 0u);
}

#endif
