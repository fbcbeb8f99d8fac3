// Interchange with the common gzip tools: what the engine writes they accept, and
// what they write the engine reads. Each tool is used only where it is installed.
#include <cstdlib>
#include <vector>

#include "channels.h"
#include "engine_support.h"

namespace {

// Runs gzip, pigz and Python through the shell to check that engine and tools understand each
// other's files. ToolTest stores the sample as a plain file and can read any gzip file back
// through two kinds of stream; EngineOutput builds on it, packing data chosen by the test
// parameter for a tool to unpack. A test first checks for its tools, then produces a file, then
// compares, with the steps handing results on through files.
const std::string kData = sample_text(100000) + sample_random(70000);

bool installed(const std::string &tool)
{
#ifdef _WIN32
    (void)tool;
    return false;
#else
    // The shell's own lookup answers with status 0 when the tool is found; its output is discarded
    // to keep the test log readable.
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
#endif
}

// Callers compare the result with 0 only, since the encoding of other values depends on the
// platform.
int run(const std::string &command) { return std::system(command.c_str()); }

// Quoting keeps spaces and dollar signs in a path from being interpreted by the shell.
std::string shell_word(const std::string &path) { return "'" + path + "'"; }

// Skips the test that uses a tool this machine lacks (as under Wine).
#define REQUIRE_TOOL(tool)                                                                                             \
    if (!installed(tool))                                                                                              \
    GTEST_SKIP() << tool << " is not installed"

class ToolTest : public EngineTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, before its path() is used to place the plain file.
        EngineTest::SetUp();
        raw_ = path("data");
        write_file(raw_, kData);
    }

    // Reads the gzip file at `file` through a file channel and through a reader
    // object answering short pieces; both must give exactly `expected`.
    void expect_reads_back(const std::string &file, const std::string &expected)
    {
        Stream stream = open_file(file);
        ASSERT_NE(stream, nullptr);
        const ReadOutcome fromFile = read_all(stream.get(), 8192);
        EXPECT_TRUE(fromFile.data == expected);
        EXPECT_EQ(fromFile.status, Z_STREAM_END);

        plughost::Object reader = host.make<plughost::ScriptedReader>(read_file(file));
        // With 3-byte pieces, the 10-byte gzip header and the 8-byte trailer are both split over
        // several reads, so the engine must carry partial ones over.
        reader.as<plughost::ScriptedReader>()->blockSizes = {3};
        Stream fromObject = open_reader(reader);
        const ReadOutcome outcome = read_all(fromObject.get(), 8192);
        EXPECT_TRUE(outcome.data == expected);
        EXPECT_EQ(outcome.status, Z_STREAM_END);
    }

    std::string raw_;
};

// Runs parallel to kWritten: the same index names a case and picks its data. The names become part
// of test names, so they must be unique and hold only letters, digits and underscores.
const char *const kWrittenNames[] = {"Empty", "OneByte", "ManyBlocks"};
const std::string kWritten[] = {"", "z", kData};

class EngineOutput : public ToolTest, public ::testing::WithParamInterface<size_t> {
protected:
    std::string write_with_engine(const std::string &data)
    {
        const std::string file = path("engine.gz");
        Stream stream = open_file(file, "wb");
        // EXPECT is used because ASSERT can't return from a function with a result.
        EXPECT_EQ(cs_write(stream.get(), data.data(), static_cast<uint32_t>(data.size())),
                  static_cast<int32_t>(data.size()));
        uint32_t u, c, crc;
        // The close writes the remaining data and the trailer, so it must come before any tool
        // opens the file. Releasing the stream passes ownership to cs_close, which keeps it from
        // being closed twice.
        EXPECT_EQ(cs_close(stream.release(), &u, &c, &crc), Z_OK);
        // Replaces the sample stored by SetUp, so that the tools' output is compared with the data
        // of this case.
        write_file(raw_, data);
        return file;
    }
};

} // namespace

TEST_P(EngineOutput, GzipAcceptsIt)
{
    REQUIRE_TOOL("gzip");
    const std::string file = write_with_engine(kWritten[GetParam()]);
    // A separate run is needed for gzip's own verdict, because the pipeline below returns the
    // status of cmp alone.
    EXPECT_EQ(run("gzip -t " + shell_word(file)), 0);
    EXPECT_EQ(run("gzip -dc " + shell_word(file) + " | cmp -s - " + shell_word(raw_)), 0);
}

TEST_P(EngineOutput, PigzAcceptsIt)
{
    REQUIRE_TOOL("pigz");
    const std::string file = write_with_engine(kWritten[GetParam()]);
    EXPECT_EQ(run("pigz -t " + shell_word(file)), 0);
    EXPECT_EQ(run("pigz -dc " + shell_word(file) + " | cmp -s - " + shell_word(raw_)), 0);
}

TEST_P(EngineOutput, PythonsGzipModuleAcceptsIt)
{
    REQUIRE_TOOL("python3");
    const std::string file = write_with_engine(kWritten[GetParam()]);
    // Python exits with 1 for True and 0 for False, so the inequality gives 0 when the contents
    // match; an exception also gives a nonzero status.
    EXPECT_EQ(run("python3 -c \"import gzip,sys; sys.exit(gzip.open(sys.argv[1]).read() != "
                  "open(sys.argv[2],'rb').read())\" " +
                  shell_word(file) + " " + shell_word(raw_)),
              0);
}

// The upper bound is exclusive, giving indexes 0, 1 and 2; it has to grow along with the two
// arrays.
INSTANTIATE_TEST_SUITE_P(Data, EngineOutput, ::testing::Range<size_t>(0, 3),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return std::string(kWrittenNames[info.param]);
                         });

TEST_F(ToolTest, ReadsGzipAtEveryLevelWithAndWithoutTheName)
{
    REQUIRE_TOOL("gzip");
    for (int level = 1; level <= 9; ++level) {
        // With -N the header carries the file name, an optional field the engine must skip; with
        // -n the data follows the fixed header directly.
        for (const char *naming : {"-n", "-N"}) {
            SCOPED_TRACE(std::to_string(level) + naming);
            const std::string file = path("gzip.gz");
            ASSERT_EQ(run("gzip -" + std::to_string(level) + " " + naming + " -c " + shell_word(raw_) + " > " +
                          shell_word(file)),
                      0);
            expect_reads_back(file, kData);
        }
    }
}

TEST_F(ToolTest, ReadsPigzOutput)
{
    REQUIRE_TOOL("pigz");
    const std::string file = path("pigz.gz");
    // Blocks of 32 KiB split the 170000 bytes into six pieces that pigz compresses separately and
    // joins into one member.
    ASSERT_EQ(run("pigz -b 32 -c " + shell_word(raw_) + " > " + shell_word(file)), 0);
    expect_reads_back(file, kData);
}

TEST_F(ToolTest, ReadsConcatenatedMembersFromDifferentTools)
{
    REQUIRE_TOOL("gzip");
    REQUIRE_TOOL("pigz");
    REQUIRE_TOOL("python3");
    const std::string file = path("three.gz");
    ASSERT_EQ(run("gzip -c " + shell_word(raw_) + " > " + shell_word(file)), 0);
    // Appending makes the order matter: the first command creates the file, and the later ones add
    // their members behind it.
    ASSERT_EQ(run("pigz -c " + shell_word(raw_) + " >> " + shell_word(file)), 0);
    ASSERT_EQ(
        run("python3 -c \"import gzip,sys; sys.stdout.buffer.write(gzip.compress(open(sys.argv[1],'rb').read()))\" " +
            shell_word(raw_) + " >> " + shell_word(file)),
        0);
    expect_reads_back(file, kData + kData + kData);
}
