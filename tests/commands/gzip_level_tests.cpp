// plughost gzip's compression levels: -1 to -9, --fast and --best, combined and
// repeated as gzip takes them. The deflate data must be zlib's own at the level
// chosen (set right after the writer's constructor), inflate back to the input,
// and order by size as gzip's output at those levels does.
#include <gtest/gtest.h>

#include <zlib.h>

#include <map>

#include "folder.h"
#include "run_command.h"
#include "zlib_data.h"

using namespace command_test;

namespace {

// More than one of the command's 64 KiB blocks, so that several writes make the data.
const std::string kText = [] {
    std::string text;
    for (int i = 0; i < 6000; ++i)
        text += "line " + std::to_string(i * 7919 % 6007) + " of the sample text, level by level\n";
    return text;
}();

constexpr size_t kHeaderSize = 10, kTrailerSize = 8;

// zlib's deflate data of `data` at `level` as the writer makes it: the writes with
// Z_NO_FLUSH, then Close's Z_FULL_FLUSH and Z_FINISH.
std::string closed_deflate(const std::string &data, int level)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 64, '\0');
    z.next_in = reinterpret_cast<const Bytef *>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Runs `plughost gzip ARGS x` (or the peer `program`) over kText in a fresh folder;
// the output goes to standard output unless the row names a file.
Outcome run_gzip(const std::string &program, const std::vector<std::string> &args)
{
    Folder folder(program.empty() ? "ours" : "theirs");
    folder.write("x", kText);
    Launch launch;
    launch.directory = folder.path();
    launch.args = args;
    if (program.empty())
        launch.args.insert(launch.args.begin(), "gzip");
    launch.args.push_back("x");
    Outcome outcome = program.empty() ? run_plughost(launch) : run_program(program, launch);
    EXPECT_EQ(folder.leftovers(), "");
    return outcome;
}

struct LevelRow {
    const char *name;
    std::vector<std::string> args; // after the verb, before the file; they write to standard output
    int level;                     // the level they choose
    bool raw = false;              // bare deflate data: no header, no trailer
};

void PrintTo(const LevelRow &row, std::ostream *out) { *out << row.name; }

const LevelRow kLevels[] = {
    {"-1", {"-c", "-1"}, 1},
    {"-6", {"-c", "-6"}, 6},
    {"no level is 6", {"-c"}, 6},
    {"-9", {"-c", "-9"}, 9},
    {"--fast is 1", {"-c", "--fast"}, 1},
    {"--best is 9", {"-c", "--best"}, 9},
    {"--be abbreviates --best", {"-c", "--be"}, 9},
    {"-9c combines", {"-9c"}, 9},
    {"-c9 combines", {"-c9"}, 9},
    {"-19: the last digit wins", {"-c", "-19"}, 9},
    {"-91: the last digit wins", {"-c", "-91"}, 1},
    {"--best then -3", {"-c", "--best", "-3"}, 3},
    {"-2 then --fast", {"-c", "-2", "--fast"}, 1},
    {"--raw at level 9", {"-c", "--raw", "-9"}, 9, true},
    {"--raw at level 1", {"-c1", "--raw"}, 1, true},
};

class GzipLevels : public ::testing::TestWithParam<LevelRow> {};

// The output inflates to the input and its deflate data is zlib's at the level
// chosen; where gzip runs, the same options are taken by it too.
TEST_P(GzipLevels, GiveZlibsDeflateDataOfTheLevel)
{
    const LevelRow &row = GetParam();
    const Outcome ours = run_gzip("", row.args);
    // A run whose host references did not balance fails with its own status.
    ASSERT_EQ(ours.status, 0) << ours.err;
    EXPECT_EQ(ours.err, "");
    std::string deflated = ours.out;
    if (!row.raw) {
        std::string back;
        ASSERT_TRUE(gunzip_members(ours.out, &back));
        EXPECT_TRUE(back == kText);
        deflated = ours.out.substr(kHeaderSize, ours.out.size() - kHeaderSize - kTrailerSize);
    }
    std::string inflated;
    ASSERT_TRUE(raw_inflate(deflated, &inflated));
    EXPECT_TRUE(inflated == kText);
    EXPECT_TRUE(deflated == closed_deflate(kText, row.level))
        << "not zlib's deflate data at level " << row.level << " (" << deflated.size() << " bytes, zlib's "
        << closed_deflate(kText, row.level).size() << ")";
    if (row.raw || !have_program("gzip"))
        return;
    const Outcome theirs = run_gzip("gzip", row.args);
    EXPECT_EQ(theirs.status, 0) << theirs.err;
    std::string back;
    EXPECT_TRUE(gunzip_members(theirs.out, &back) && back == kText);
}

INSTANTIATE_TEST_SUITE_P(Cases, GzipLevels, ::testing::ValuesIn(kLevels),
                         [](const auto &info) { return case_name(info.param.name); });

// The sizes at levels 1, 6 and 9 order as gzip's do (gzip deflates otherwise than
// zlib, so only the order is compared).
TEST(GzipLevelSizes, OrderAsGzips)
{
    if (!have_program("gzip"))
        GTEST_SKIP() << "no gzip on this machine to compare with";
    std::map<int, size_t> ours, theirs;
    for (int level : {1, 6, 9}) {
        const std::vector<std::string> args = {"-c", "-" + std::to_string(level)};
        const Outcome o = run_gzip("", args), t = run_gzip("gzip", args);
        ASSERT_EQ(o.status, 0) << o.err;
        ASSERT_EQ(t.status, 0) << t.err;
        ours[level] = o.out.size();
        theirs[level] = t.out.size();
    }
    for (const auto &[smaller, larger] : {std::pair{9, 1}, std::pair{6, 1}, std::pair{9, 6}}) {
        SCOPED_TRACE("level " + std::to_string(smaller) + " against " + std::to_string(larger));
        EXPECT_EQ(ours[smaller] < ours[larger], theirs[smaller] < theirs[larger]);
        EXPECT_EQ(ours[smaller] <= ours[larger], theirs[smaller] <= theirs[larger]);
    }
}

} // namespace
