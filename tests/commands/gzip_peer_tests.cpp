// plughost gzip and gunzip against gzip -k: each case run by both in fresh
// folders, comparing exit status, the files left (names, kinds, permission bits,
// times, decompressed contents) and standard output. Cases that differ on purpose
// say why, and plughost's own answer is checked on every flavour, the Windows one
// included, where the peer cannot run.
#include <gtest/gtest.h>

#include <functional>

#include "peer_compare.h"
#include "zlib_data.h"

using namespace command_test;

namespace {

const std::string kText = [] {
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "line " + std::to_string(i * 7919 % 3001) + " of the sample text\n";
    return text;
}();

constexpr int64_t kAccessed = 1500000000;
constexpr int64_t kModified = 1600000000;

void file(const Folder &f, const std::string &name, const std::string &bytes, uint32_t mode = 0640)
{
    f.write(name, bytes);
    f.set_mode(name, mode);
    f.set_times(name, kAccessed, kModified);
}

void texts(const Folder &f)
{
    file(f, "x", kText);
    file(f, "y", kText + "y", 0604);
}

void compressed(const Folder &f) { file(f, "x.gz", gzip_member(kText)); }

struct Case {
    const char *name;
    const char *verb; // plughost's; the peer runs gzip -k, with -d for gunzip
    std::vector<std::string> args;
    std::function<void(const Folder &)> setup;
    int status;                          // plughost's
    std::vector<std::string> made;       // names plughost must leave
    const char *input = "";              // standard input, from the folder
    const char *differs = nullptr;       // why the peer does otherwise (status or files)
    const char *outputDiffers = nullptr; // why standard output is not compared
    bool links = false;                  // makes links, which the Windows tests do not
};

std::function<void(const Folder &)> with(std::function<void(const Folder &)> a, std::function<void(const Folder &)> b)
{
    return [a, b](const Folder &f) {
        a(f);
        b(f);
    };
}

const Case kCases[] = {
    {"one file", "gzip", {"x"}, texts, 0, {"x.gz"}},
    {"two files", "gzip", {"x", "y"}, texts, 0, {"x.gz", "y.gz"}},
    {"a read-only input", "gzip", {"x"}, [](const Folder &f) { file(f, "x", kText, 0444); }, 0, {"x.gz"}},
    {"an input of another owner",
     "gzip",
     {"x"},
     [](const Folder &f) {
         file(f, "x", kText, 0751);
         f.set_owner("x", 1234, 5678);
     },
     0,
     {"x.gz"}},
    {"decompress an input of another owner",
     "gunzip",
     {"x.gz"},
     [](const Folder &f) {
         compressed(f);
         f.set_owner("x.gz", 4321, 8765);
     },
     0,
     {"x"}},
    {"to standard output", "gzip", {"-c", "x"}, texts, 0, {}},
    {"long options", "gzip", {"--stdout", "--force", "x"}, texts, 0, {}},
    {"long option abbreviated", "gzip", {"--stdo", "x"}, texts, 0, {}},
    {"combined short options", "gzip", {"-cf", "x"}, texts, 0, {}},
    {"options after the files", "gzip", {"x", "-f"}, texts, 0, {"x.gz"}},
    {"standard input", "gzip", {}, texts, 0, {}, "x"},
    {"a dash is standard input", "gzip", {"-"}, texts, 0, {}, "x"},
    {"a double dash ends the options",
     "gzip",
     {"--", "-x"},
     [](const Folder &f) { file(f, "-x", kText); },
     0,
     {"-x.gz"}},
    {"an existing output", "gzip", {"x"}, with(texts, [](const Folder &f) { file(f, "x.gz", "old"); }), 2, {}},
    {"an existing output quietly",
     "gzip",
     {"-q", "x"},
     with(texts, [](const Folder &f) { file(f, "x.gz", "old"); }),
     2,
     {}},
    {"an existing output with -f",
     "gzip",
     {"-f", "x"},
     with(texts, [](const Folder &f) { file(f, "x.gz", "old"); }),
     0,
     {"x.gz"}},
    {"a file that has the suffix", "gzip", {"x.gz"}, compressed, 0, {}},
    {"a file that has the suffix with -f", "gzip", {"-f", "x.gz"}, compressed, 0, {"x.gz.gz"}},
    {"a folder without -r",
     "gzip",
     {"d"},
     [](const Folder &f) {
         f.make_folder("d");
         file(f, "d/a", kText);
     },
     2,
     {}},
    {"a folder with -r",
     "gzip",
     {"-r", "d"},
     [](const Folder &f) {
         f.make_folder("d/e");
         file(f, "d/a", kText);
         file(f, "d/e/b", "b");
     },
     0,
     {"d/a.gz", "d/e/b.gz"}},
    {"a missing file", "gzip", {"missing"}, nullptr, 1, {}},
    {"a missing file among others", "gzip", {"missing", "x"}, texts, 1, {"x.gz"}},
    {"a suffix of one's own", "gzip", {"-S", ".z", "x"}, texts, 0, {"x.z"}},
    {"a long suffix option", "gzip", {"--suffix=.zz", "x"}, texts, 0, {"x.zz"}},
    {"an empty suffix", "gzip", {"-S", "", "x"}, texts, 1, {}},
    {"-k and -n are accepted", "gzip", {"-k", "-n", "x"}, texts, 0, {"x.gz"}},
    {"level 6", "gzip", {"-6", "x"}, texts, 0, {"x.gz"}},
    {"verbose", "gzip", {"-v", "x"}, texts, 0, {"x.gz"}},
    {"an unknown option", "gzip", {"--bogus", "x"}, texts, 1, {}},
    {"a missing option value", "gzip", {"x", "-S"}, texts, 1, {}},
    {"another level", "gzip", {"-9", "x"}, texts, 1, {}, "", "the classes compress at level 6 only"},
    {"--best", "gzip", {"--best", "x"}, texts, 1, {}, "", "the classes compress at level 6 only"},
    {"--fast", "gzip", {"--fast", "x"}, texts, 1, {}, "", "the classes compress at level 6 only"},
    {"pigz's level 11", "gzip", {"-11", "x"}, texts, 1, {}, "", "the classes compress at level 6 only"},
    {"-N", "gzip", {"-N", "x"}, texts, 1, {}, "", "the classes store no name or time in the header"},
    {"gzip -d is gunzip", "gzip", {"-d", "x.gz"}, compressed, 0, {"x"}},
    {"a symbolic link as input",
     "gzip",
     {"l"},
     [](const Folder &f) {
         texts(f);
         f.symlink("x", "l");
     },
     1,
     {},
     "",
     nullptr,
     nullptr,
     true},
    {"a symbolic link as input with -f",
     "gzip",
     {"-f", "l"},
     [](const Folder &f) {
         texts(f);
         f.symlink("x", "l");
     },
     0,
     {"l.gz"},
     "",
     nullptr,
     nullptr,
     true},
    {"a symbolic link as input with -c",
     "gzip",
     {"-c", "l"},
     [](const Folder &f) {
         texts(f);
         f.symlink("x", "l");
     },
     0,
     {},
     "",
     nullptr,
     nullptr,
     true},
    {"a symbolic link in a folder with -r",
     "gzip",
     {"-r", "d"},
     [](const Folder &f) {
         texts(f);
         f.make_folder("d");
         f.symlink("../x", "d/l");
     },
     1,
     {},
     "",
     nullptr,
     nullptr,
     true},
    {"a file with another name",
     "gzip",
     {"x"},
     [](const Folder &f) {
         texts(f);
         f.hard_link("x", "h");
     },
     2,
     {},
     "",
     nullptr,
     nullptr,
     true},
    {"a file with another name with -f",
     "gzip",
     {"-f", "x"},
     [](const Folder &f) {
         texts(f);
         f.hard_link("x", "h");
     },
     0,
     {"x.gz"},
     "",
     nullptr,
     nullptr,
     true},
    {"a compressed file with another name",
     "gunzip",
     {"x.gz"},
     [](const Folder &f) {
         compressed(f);
         f.hard_link("x.gz", "h.gz");
     },
     2,
     {},
     "",
     nullptr,
     nullptr,
     true},
    {"a compressed symbolic link tested",
     "gunzip",
     {"-t", "l.gz"},
     [](const Folder &f) {
         compressed(f);
         f.symlink("x.gz", "l.gz");
     },
     0,
     {},
     "",
     nullptr,
     nullptr,
     true},
    {"gzip -dc", "gzip", {"-dc", "x.gz"}, compressed, 0, {}},

    {"decompress a file", "gunzip", {"x.gz"}, compressed, 0, {"x"}},
    {"decompress a name given without its suffix", "gunzip", {"x"}, compressed, 0, {"x"}},
    {"decompress to standard output", "gunzip", {"-c", "x.gz"}, compressed, 0, {}},
    {"decompress standard input", "gunzip", {}, compressed, 0, {}, "x.gz"},
    {"decompress over an existing file",
     "gunzip",
     {"x.gz"},
     with(compressed, [](const Folder &f) { file(f, "x", "old"); }),
     2,
     {}},
    {"decompress over an existing file with -f",
     "gunzip",
     {"-f", "x.gz"},
     with(compressed, [](const Folder &f) { file(f, "x", "old"); }),
     0,
     {"x"}},
    {"suffix .z", "gunzip", {"x.z"}, [](const Folder &f) { file(f, "x.z", gzip_member(kText)); }, 0, {"x"}},
    {"suffix -gz", "gunzip", {"x-gz"}, [](const Folder &f) { file(f, "x-gz", gzip_member(kText)); }, 0, {"x"}},
    {"suffix -z", "gunzip", {"x-z"}, [](const Folder &f) { file(f, "x-z", gzip_member(kText)); }, 0, {"x"}},
    {"suffix _z", "gunzip", {"x_z"}, [](const Folder &f) { file(f, "x_z", gzip_member(kText)); }, 0, {"x"}},
    {"suffix in upper case",
     "gunzip",
     {"X.GZ"},
     [](const Folder &f) { file(f, "X.GZ", gzip_member(kText)); },
     0,
     {"X"}},
    {"suffix .tgz", "gunzip", {"x.tgz"}, [](const Folder &f) { file(f, "x.tgz", gzip_member(kText)); }, 0, {"x.tar"}},
    {"suffix .taz", "gunzip", {"x.taz"}, [](const Folder &f) { file(f, "x.taz", gzip_member(kText)); }, 0, {"x.tar"}},
    {"suffix of one's own",
     "gunzip",
     {"-S", ".zz", "x.zz"},
     [](const Folder &f) { file(f, "x.zz", gzip_member(kText)); },
     0,
     {"x"}},
    {"an unknown suffix", "gunzip", {"x"}, texts, 2, {}},
    {"not gzip data", "gunzip", {"n.gz"}, [](const Folder &f) { file(f, "n.gz", "plain text\n"); }, 1, {}},
    {"not gzip data copied with -cf",
     "gunzip",
     {"-cf", "n.gz"},
     [](const Folder &f) { file(f, "n.gz", "plain text\n"); },
     0,
     {}},
    {"an empty file", "gunzip", {"e.gz"}, [](const Folder &f) { file(f, "e.gz", ""); }, 1, {}},
    {"empty standard input", "gunzip", {}, [](const Folder &f) { file(f, "e", ""); }, 1, {}, "e"},
    {"empty standard input with -cf", "gunzip", {"-cf"}, [](const Folder &f) { file(f, "e", ""); }, 0, {}, "e"},
    {"test a good file", "gunzip", {"-t", "x.gz"}, compressed, 0, {}},
    {"test a corrupt file",
     "gunzip",
     {"-t", "c.gz"},
     [](const Folder &f) {
         std::string member = gzip_member(kText);
         member[member.size() - 7] ^= 0x40;
         file(f, "c.gz", member);
     },
     1,
     {}},
    {"a corrupt file",
     "gunzip",
     {"c.gz"},
     [](const Folder &f) {
         std::string member = gzip_member(kText);
         member[member.size() / 2] ^= 0x40;
         file(f, "c.gz", member);
     },
     1,
     {}},
    {"two members",
     "gunzip",
     {"two.gz"},
     [](const Folder &f) { file(f, "two.gz", gzip_member(kText) + gzip_member("more\n")); },
     0,
     {"two"}},
    {"a folder with -r",
     "gunzip",
     {"-r", "d"},
     [](const Folder &f) {
         f.make_folder("d");
         file(f, "d/a.gz", gzip_member(kText));
         file(f, "d/b", "b");
     },
     0,
     {"d/a"}},
    {"list",
     "gunzip",
     {"-l", "x.gz"},
     compressed,
     0,
     {},
     "",
     nullptr,
     "the ratio counts the 18 bytes of a header without a name"},
    {"trailing bytes after the last member",
     "gunzip",
     {"j.gz"},
     [](const Folder &f) { file(f, "j.gz", gzip_member(kText) + "junk"); },
     0,
     {"j"},
     "",
     "the bytes after the last member are written out as data, status 0"},
    {"zero padding after the last member",
     "gunzip",
     {"p.gz"},
     [](const Folder &f) { file(f, "p.gz", gzip_member(kText) + std::string(512, '\0')); },
     0,
     {"p"},
     "",
     "the padding is written out as data"},
};

void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }

class AgainstGzip : public ::testing::TestWithParam<Case> {};

TEST_P(AgainstGzip, SameStatusFilesAndOutput)
{
    const Case &c = GetParam();
#if defined(_WIN32)
    if (c.links)
        GTEST_SKIP() << "the Windows tests make no links";
#endif
    std::vector<std::string> args = {c.verb};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const PeerRun ours = run_in_fresh_folder("", args, c.setup, c.input);
    EXPECT_EQ(ours.outcome.status, c.status) << ours.outcome.err;
    for (const std::string &name : c.made)
        EXPECT_TRUE(ours.after.count(name)) << name << " was not made";
    if (c.differs != nullptr || !have_program("gzip"))
        return;
    std::vector<std::string> peerArgs = {"-k"};
    if (std::string(c.verb) == "gunzip")
        peerArgs.push_back("-d");
    peerArgs.insert(peerArgs.end(), c.args.begin(), c.args.end());
    const PeerRun theirs = run_in_fresh_folder("gzip", peerArgs, c.setup, c.input);
    EXPECT_EQ(ours.outcome.status, theirs.outcome.status)
        << "ours: " << ours.outcome.err << "gzip's: " << theirs.outcome.err;
    expect_same_files(ours, theirs);
    if (c.outputDiffers == nullptr) {
        EXPECT_EQ(decompressed_or_same(ours.outcome.out), decompressed_or_same(theirs.outcome.out));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AgainstGzip, ::testing::ValuesIn(kCases), [](const auto &info) {
    return case_name(info.param.name) + "_" + std::to_string(info.index);
});

} // namespace
