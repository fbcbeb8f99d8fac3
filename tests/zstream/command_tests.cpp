// plughost gzip and gunzip as a user runs them: over files and standard streams,
// checked against zlib in-process and against gzip and pigz when they are installed.
#include <filesystem>
#include <string>

#include "folder.h"
#include "run_command.h"
#include "zstream_support.h"

namespace fs = std::filesystem;
using namespace command_test;

namespace {

// GoogleTest builds a new fixture for each test, so data_ is made and written afresh and no test
// depends on files another one left.
class PlughostGzip : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The explicit length keeps the leading NUL, which would otherwise end the string at once,
        // and also takes in the literal's closing NUL. The tail thus checks that binary bytes,
        // gzip's own magic among them, survive the trip.
        data_ = sample_text(300000) + std::string("\0\x1f\x8b\xff binary tail", 17);
        folder_.write("data", data_);
    }

    // plughost with `args` in the folder; standard input from the folder's file
    // `in`, standard output to its file `out` (empty: none, captured).
    Outcome run(std::vector<std::string> args, const std::string &in = "", const std::string &out = "") const
    {
        return run_tool("", std::move(args), in, out);
    }
    // The same for a program of this machine (empty `program`: plughost).
    Outcome run_tool(const std::string &program, std::vector<std::string> args, const std::string &in = "",
                     const std::string &out = "") const
    {
        Launch launch;
        launch.args = std::move(args);
        launch.directory = folder_.path();
        // An empty name has to stay empty, since it means no redirection; joined to the folder it
        // would name the folder itself.
        launch.input = in.empty() ? "" : folder_.path(in);
        launch.output = out.empty() ? "" : folder_.path(out);
        return program.empty() ? run_plughost(launch) : run_program(program, launch);
    }

    Folder folder_{"gzip-command"};
    std::string data_;
};

} // namespace

TEST_F(PlughostGzip, FileToFileAndBackKeepsTheInput)
{
    Outcome o = run({"gzip", "data"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(folder_.read("data"), data_);
    std::string back;
    ASSERT_TRUE(gunzip_members(folder_.read("data.gz"), &back));
    EXPECT_EQ(back, data_);
    if (command_test::have_program("gzip")) {
        EXPECT_EQ(run_tool("gzip", {"-t", "data.gz"}).status, 0);
    }

    // With the input gone, the read below can only see what gunzip wrote.
    fs::remove(folder_.path("data"));
    o = run({"gunzip", "data.gz"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(folder_.read("data"), data_);
    // Unlike the gzip tool by default, gunzip here keeps its input, as the gzip verb does above.
    EXPECT_TRUE(file_exists(folder_.path("data.gz")));
}

TEST_F(PlughostGzip, StandardStreamsBothWays)
{
    Outcome o = run({"gzip"}, "data", "piped.gz");
    ASSERT_EQ(o.status, 0) << o.err;
    std::string back;
    ASSERT_TRUE(gunzip_members(folder_.read("piped.gz"), &back));
    EXPECT_EQ(back, data_);

    o = run({"gzip", "-c", "data"}, "", "c.gz");
    ASSERT_EQ(o.status, 0) << o.err;
    o = run({"gunzip"}, "c.gz", "out");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(folder_.read("out"), data_);
    // Neither the piped run nor -c may leave a file named after the input.
    EXPECT_FALSE(file_exists(folder_.path("data.gz")));

    o = run({"gunzip", "-c", "piped.gz"}, "", "out2");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(folder_.read("out2"), data_);
}

TEST_F(PlughostGzip, ReadsWhatOtherToolsWriteAndTheyReadWhatItWrites)
{
    for (const char *tool : {"gzip", "pigz"}) {
        SCOPED_TRACE(tool);
        // A tool that is not installed is passed over, so the test still passes on a machine with
        // neither.
        if (!command_test::have_program(tool))
            continue;
        ASSERT_EQ(run_tool(tool, {"-c", "data"}, "", "theirs.gz").status, 0);
        Outcome o = run({"gunzip"}, "theirs.gz", "out");
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(folder_.read("out"), data_);
        // Two members in a row, from a file.
        folder_.write("two.gz", folder_.read("theirs.gz") + folder_.read("theirs.gz"));
        // The second tool's round finds the file `two` left by the first, so -f is needed to
        // replace it.
        o = run({"gunzip", "-f", "two.gz"});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(folder_.read("two"), data_ + data_);
        ASSERT_EQ(run({"gzip", "-c", "data"}, "", "ours.gz").status, 0);
        // The opposite direction: the other tool decodes what plughost wrote, which a round trip
        // through plughost alone could not vouch for.
        ASSERT_EQ(run_tool(tool, {"-dc"}, "ours.gz", "out").status, 0);
        EXPECT_EQ(folder_.read("out"), data_);
    }
}

TEST_F(PlughostGzip, RawWritesBareDeflateData)
{
    Outcome o = run({"gzip", "--raw", "-c", "data"}, "", "raw");
    ASSERT_EQ(o.status, 0) << o.err;
    std::string back;
    ASSERT_TRUE(raw_inflate(folder_.read("raw"), &back));
    EXPECT_EQ(back, data_);
    // Without -c the output is a file with the suffix .deflate. raw_inflate clears `back` first,
    // so the earlier result cannot satisfy this check.
    o = run({"gzip", "--raw", "data"});
    ASSERT_EQ(o.status, 0) << o.err;
    ASSERT_TRUE(raw_inflate(folder_.read("data.deflate"), &back));
    EXPECT_EQ(back, data_);
}

TEST_F(PlughostGzip, FailuresAreReportedAndLeaveNoOutput)
{
    const std::string member = gzip_member(data_);
    std::string corrupt = member;
    // The trailer's last 8 bytes are the CRC-32 and then the size, so size() - 7 is the second CRC
    // byte. The data still inflates in full and only the check at the end fails, by which time
    // output has been produced that must not remain.
    corrupt[corrupt.size() - 7] ^= 0x40; // the trailer's CRC-32
    folder_.write("corrupt.gz", corrupt);
    Outcome o = run({"gunzip", "corrupt.gz"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "plughost gunzip: corrupt.gz: invalid compressed data\n");
    EXPECT_FALSE(file_exists(folder_.path("corrupt")));

    // Half of the member ends inside the deflate data, so this must be reported as a premature end
    // and not as corruption.
    folder_.write("cut.gz", member.substr(0, member.size() / 2));
    o = run({"gunzip", "cut.gz"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "plughost gunzip: cut.gz: unexpected end of file\n");
    EXPECT_FALSE(file_exists(folder_.path("cut")));
    // From standard input there is no file name, so the message has to say stdin.
    o = run({"gunzip"}, "cut.gz");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "plughost gunzip: stdin: unexpected end of file\n");

    EXPECT_EQ(run({"gunzip", "missing.gz"}).status, 1);
    EXPECT_EQ(run({"gunzip", "data"}).status, 2); // no known suffix
    // Level 0 is refused, and the check below shows that the refusal left no data.gz behind.
    EXPECT_EQ(run({"gzip", "-0", "data"}).status, 1);
    EXPECT_FALSE(file_exists(folder_.path("data.gz")));
    // The order matters from here: this run creates data.gz, the next must refuse to overwrite it
    // with status 2, and -f must then replace it.
    ASSERT_EQ(run({"gzip", "data"}).status, 0);
    EXPECT_EQ(run({"gzip", "data"}).status, 2); // the output exists
    o = run({"gzip", "-f", "-6", "data"});
    EXPECT_EQ(o.status, 0) << o.err;
#if !defined(_WIN32)
    // Each write to /dev/full fails for lack of space, which shows that an output error reaches
    // the exit status. The launch is filled in by hand because run() would look for the output
    // inside the test folder.
    if (fs::exists("/dev/full")) {
        Launch full;
        full.args = {"gzip", "-c", "data"};
        full.directory = folder_.path();
        full.output = "/dev/full";
        o = run_plughost(full);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, "plughost gzip: stdout: No space left on device\n");
    }
#endif
}

TEST_F(PlughostGzip, HelpDescribesBothVerbs)
{
    for (const char *verb : {"gzip", "gunzip"}) {
        const Outcome o = run({verb, "--help"});
        EXPECT_EQ(o.status, 0);
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the help begins with the usage line of the right verb.
        EXPECT_EQ(o.out.rfind(std::string("usage: plughost ") + verb, 0), 0u) << o.out;
    }
}
