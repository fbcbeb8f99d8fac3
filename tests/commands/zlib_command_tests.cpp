// plughost gzip -z and gunzip of zlib data against pigz -k: each case run by both in
// fresh folders, comparing exit status, the files left (zlib data by what it
// decompresses to) and standard output. plughost's own answer is checked on every
// flavour, the Windows one included, where pigz cannot run.
#include <gtest/gtest.h>

#include <functional>

#include "peer_compare.h"
#include "sample_data.h"
#include "zlib_data.h"

using namespace command_test;

namespace {

// One text shared by the setups and the checks, so output can be compared with it directly.
const std::string kText = sample_text(120000);

void text(const Folder &f) { f.write("x", kText); }

// Leaves no x in the folder, so decompression has a free output name and -z meets a file that
// already carries its suffix.
void zlib_file(const Folder &f) { f.write("x.zz", zlib_stream(kText)); }

struct Case {
    const char *name;
    std::vector<std::string> args; // plughost's, after the verb; pigz gets -k and the same
    std::function<void(const Folder &)> setup;
    int status;                         // plughost's
    // A lower bound: each name must exist after the run, but further files do not fail this check.
    std::vector<std::string> made = {}; // names plughost must leave
    const char *differs = nullptr;      // why pigz does otherwise
};

// Designated initialisers must follow the order of the fields, and those left out take their
// defaults. In the dictionary row the header 0x78bb is 997 * 31, so it passes zlib's header check,
// and its 0x20 bit asks for a preset dictionary; the refusal is thus about the dictionary and not
// about a malformed header.
const Case kCases[] = {
    {.name = "compress to zlib", .args = {"-z", "x"}, .setup = text, .status = 0, .made = {"x", "x.zz"}},
    {.name = "compress to zlib with the long option and a level",
     .args = {"--zlib", "-9", "x"},
     .setup = text,
     .status = 0,
     .made = {"x.zz"}},
    {.name = "compress to zlib on standard output", .args = {"-zc", "x"}, .setup = text, .status = 0},
    {.name = "a suffix after -z wins",
     .args = {"-z", "-S", ".zlib", "x"},
     .setup = text,
     .status = 0,
     .made = {"x.zlib"}},
    {.name = "an input that already has .zz",
     .args = {"-z", "x.zz"},
     .setup = zlib_file,
     .status = 0,
     .made = {"x.zz"},
     .differs = "pigz skips it with status 1; plughost keeps gzip's status for it, 0"},
    {.name = "an existing output",
     .args = {"-z", "x"},
     .setup =
         [](const Folder &f) {
             text(f);
             f.write("x.zz", "old");
         },
     .status = 2,
     .made = {"x.zz"},
     .differs = "pigz skips it with status 1; plughost keeps gzip's warning status, 2"},
    {.name = "decompress zlib", .args = {"-d", "x.zz"}, .setup = zlib_file, .status = 0, .made = {"x", "x.zz"}},
    {.name = "decompress zlib to standard output", .args = {"-dc", "x.zz"}, .setup = zlib_file, .status = 0},
    {.name = "test zlib", .args = {"-t", "x.zz"}, .setup = zlib_file, .status = 0},
    {.name = "test zlib with a bad Adler-32",
     .args = {"-t", "x.zz"},
     .setup =
         [](const Folder &f) {
             std::string bad = zlib_stream(kText);
             // A zlib stream ends with its Adler-32, so flipping one bit of the last byte leaves
             // the deflate data whole and only the checksum wrong.
             bad.back() ^= 1;
             f.write("x.zz", bad);
         },
     .status = 1},
    {.name = "test zlib cut short",
     .args = {"-t", "x.zz"},
     .setup = [](const Folder &f) { f.write("x.zz", zlib_stream(kText).substr(0, 300)); },
     .status = 1},
    {.name = "decompress a folder of zlib and gzip files",
     .args = {"-dr", "folder"},
     .setup =
         [](const Folder &f) {
             f.make_folder("folder");
             f.write("folder/a.zz", zlib_stream(kText));
             // One file of either format in the same folder: a single run has to tell them apart
             // and strip the matching suffix from each.
             f.write("folder/b.gz", gzip_member(kText));
         },
     .status = 0,
     .made = {"folder/a", "folder/b"}},
    {.name = "a zlib header asking for a dictionary",
     .args = {"-t", "x.zz"},
     .setup = [](const Folder &f) { f.write("x.zz", std::string("\x78\xbb\x00\x00\x00\x01", 6) + "data"); },
     .status = 1},
};

class AgainstPigz : public ::testing::TestWithParam<Case> {};

TEST_P(AgainstPigz, SameStatusFilesAndOutput)
{
    const Case &c = GetParam();
    // The verb is gzip in every row; decompression and testing are asked for with -d and -t, which
    // pigz understands too.
    std::vector<std::string> args = {"gzip"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const PeerRun ours = run_in_fresh_folder("", args, c.setup, "");
    EXPECT_EQ(ours.outcome.status, c.status) << ours.outcome.err;
    // Checked before the return below, so the names are verified even where pigz is not installed.
    for (const std::string &name : c.made)
        EXPECT_TRUE(ours.after.count(name)) << name << " was not made";
    if (c.differs != nullptr || !have_program("pigz"))
        return;
    // pigz deletes its input by default. plughost leaves it, as the first row's x and x.zz show,
    // so without -k the two folders would differ.
    std::vector<std::string> peerArgs = {"-k"};
    peerArgs.insert(peerArgs.end(), c.args.begin(), c.args.end());
    const PeerRun theirs = run_in_fresh_folder("pigz", peerArgs, c.setup, "");
    EXPECT_EQ(ours.outcome.status, theirs.outcome.status)
        << "ours: " << ours.outcome.err << "pigz's: " << theirs.outcome.err;
    expect_same_files(ours, theirs);
    // Two compressors may encode the same text in different bytes, so standard output is compared
    // by what it decompresses to.
    EXPECT_EQ(decompressed_or_same(ours.outcome.out), decompressed_or_same(theirs.outcome.out));
}

INSTANTIATE_TEST_SUITE_P(Cases, AgainstPigz, ::testing::ValuesIn(kCases), [](const auto &info) {
    std::string name;
    // Test names may hold only letters, digits and underscores: "compress to zlib" becomes
    // compress_to_zlib. The cast is needed because isalnum is undefined for negative char values.
    // No index is added, so case names must differ in more than punctuation.
    for (char ch : std::string(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

// What plughost alone does: zlib's own header at the level given, a list of the
// real sizes, bytes after the stream ignored with a warning, and -z refused where
// it cannot apply.
TEST(ZlibCommand, HeaderListTrailingJunkAndRefusals)
{
    const PeerRun best = run_in_fresh_folder("", {"gzip", "-9zc", "x"}, text, "");
    ASSERT_EQ(best.outcome.status, 0) << best.outcome.err;
    // The second header byte carries the compression level in its top two bits; 0xda has both set,
    // zlib's mark for its strongest levels.
    EXPECT_EQ(best.outcome.out.substr(0, 2), "\x78\xda");
    std::string back;
    EXPECT_TRUE(zlib_inflate(best.outcome.out, &back) && back == kText);

    const std::string zlib = zlib_stream(kText);
    const PeerRun listed = run_in_fresh_folder("", {"gunzip", "-l", "x.zz"}, zlib_file, "");
    ASSERT_EQ(listed.outcome.status, 0) << listed.outcome.err;
    // The spaces anchor the numbers: without them a size could match inside a longer one.
    EXPECT_NE(listed.outcome.out.find(std::to_string(zlib.size()) + " "), std::string::npos) << listed.outcome.out;
    EXPECT_NE(listed.outcome.out.find(" " + std::to_string(kText.size()) + " "), std::string::npos)
        << listed.outcome.out;

    const PeerRun junk = run_in_fresh_folder(
        "", {"gunzip", "-c", "x.zz"}, [&](const Folder &f) { f.write("x.zz", zlib + "junk"); }, "");
    // Status 2 is the warning status: the data still arrives complete, and only the bytes after
    // the stream are dropped.
    EXPECT_EQ(junk.outcome.status, 2);
    EXPECT_EQ(junk.outcome.out, kText);
    EXPECT_NE(junk.outcome.err.find("trailing junk was ignored"), std::string::npos) << junk.outcome.err;

    for (const std::vector<std::string> &refused :
         {std::vector<std::string>{"gzip", "-dz", "x.zz"}, std::vector<std::string>{"gzip", "-z", "--raw", "x"}}) {
        const PeerRun run = run_in_fresh_folder("", refused, zlib_file, "");
        EXPECT_EQ(run.outcome.status, 1) << refused[1];
        // The one file left is the x.zz that the setup wrote.
        EXPECT_EQ(run.after.size(), 1u) << "nothing made";
    }
}

} // namespace
