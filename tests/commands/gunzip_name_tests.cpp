// plughost gunzip -N: the output takes the name and the time the header stores, a
// name only when it names a file in the output's folder; -n and the default leave
// both unused; -l -N lists the stored name (of a path, its last part). Where the behaviour is gzip's, gzip -N
// runs the same row in a fresh folder and must leave the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <limits>

#include "peer_compare.h"
#include "zlib_data.h"

using namespace command_test;

namespace {

const std::string kData = "the data under the stored name\n";

constexpr int64_t kAccessed = 1500000000;
constexpr int64_t kModified = 1600000000; // the input's
constexpr uint32_t kStored = 1234567890;  // the header's
constexpr uint32_t kPast2038 = 3000000000u;
constexpr int kNameFlag = 0x08;

// The stored time this system's files can take: past 2038 only with a 64-bit time_t.
constexpr int64_t settable(uint32_t time)
{
    return static_cast<uint64_t>(std::numeric_limits<time_t>::max()) >= time ? time : kModified;
}

#if defined(_WIN32)
constexpr bool kBackslashSeparates = true;
#else
constexpr bool kBackslashSeparates = false;
#endif

struct Stored {
    bool hasName = true;
    std::string name = "orig.txt";
    uint32_t time = kStored;
};

// The folder holds in.gz, a member with `stored` in its header, and an empty sub/.
std::function<void(const Folder &)> member_with(const Stored &stored)
{
    return [stored](const Folder &f) {
        const GzipMember member{
            .data = kData, .flags = stored.hasName ? kNameFlag : 0, .name = stored.name, .mtime = stored.time};
        f.write("in.gz", member.bytes());
        f.set_mode("in.gz", 0640);
        f.set_times("in.gz", kAccessed, kModified);
        f.make_folder("sub");
    };
}

std::string refused(const std::string &name)
{
    return "plughost gunzip: in.gz: stored name '" + name + "' is not a plain file name -- ignored\n";
}

struct NameRow {
    const char *name;
    Stored stored;
    std::vector<std::string> args; // before in.gz
    int status;
    std::string made;     // the output file; empty: none
    int64_t modified;     // its modification time
    std::string message;  // standard error
    bool peer = true;     // gzip -dk with the same options leaves the same files
    std::string out = ""; // standard output
};

void PrintTo(const NameRow &row, std::ostream *out) { *out << row.name; }

const NameRow kNames[] = {
    {"a plain name and time", {}, {"-N"}, 0, "orig.txt", kStored, ""},
    {"a Latin-1 name, as stored", {.name = "caf\xe9.txt"}, {"-N"}, 0, "caf\xe9.txt", kStored, ""},
    {"--name is -N", {}, {"--name"}, 0, "orig.txt", kStored, ""},
    {"no name stored: the time only", {.hasName = false}, {"-N"}, 0, "in", kStored, ""},
    {"no time stored: the input's", {.time = 0}, {"-N"}, 0, "orig.txt", kModified, ""},
    // A 32-bit time_t cannot hold it: the input's time stays, where the machine's gzip would set it.
    {"a time past 2038 reads as unsigned",
     {.time = kPast2038},
     {"-N"},
     0,
     "orig.txt",
     settable(kPast2038),
     "",
     sizeof(time_t) >= 8},
    {"without -N neither is used", {}, {}, 0, "in", kModified, ""},
    {"-n uses neither", {}, {"-n"}, 0, "in", kModified, ""},
    {"-N then -n: the last one holds", {}, {"-N", "-n"}, 0, "in", kModified, ""},
    {"-n then -N: the last one holds", {}, {"-n", "-N"}, 0, "orig.txt", kStored, ""},
    {"-N -c writes no file", {}, {"-N", "-c"}, 0, "", 0, "", true, kData},
    {"an existing file of the stored name",
     {.name = "sub"},
     {"-N"},
     2,
     "",
     0,
     "plughost gunzip: sub: already exists; not overwritten\n"},
    {"a name with a slash is refused",
     {.name = "sub/inner.txt"},
     {"-N"},
     2,
     "in",
     kStored,
     refused("sub/inner.txt"),
     false},
    {"an absolute name is refused", {.name = "/tmp/x"}, {"-N"}, 2, "in", kStored, refused("/tmp/x"), false},
    {"the name . is refused", {.name = "."}, {"-N"}, 2, "in", kStored, refused("."), false},
    {"the name .. is refused", {.name = ".."}, {"-N"}, 2, "in", kStored, refused(".."), false},
    {"an empty stored name is refused", {.name = ""}, {"-N"}, 2, "in", kStored, refused(""), false},
    {kBackslashSeparates ? "a backslash separates folders here" : "a backslash is part of a name here",
     {.name = "sub\\x"},
     {"-N"},
     kBackslashSeparates ? 2 : 0,
     kBackslashSeparates ? "in" : "sub\\x",
     kStored,
     kBackslashSeparates ? refused("sub\\x") : "",
     !kBackslashSeparates},
};

class GunzipNames : public ::testing::TestWithParam<NameRow> {};

TEST_P(GunzipNames, RestoreWhatTheHeaderStores)
{
    const NameRow &row = GetParam();
#if defined(_WIN32)
    if (std::any_of(row.made.begin(), row.made.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        GTEST_SKIP() << "the folder's listing gives names in UTF-8 here, not in the code page the name was made in";
#endif
    std::vector<std::string> args = {"gunzip"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    args.push_back("in.gz");
    const PeerRun ours = run_in_fresh_folder("", args, member_with(row.stored), "");
    // The status also tells that the host references balanced (another status otherwise).
    EXPECT_EQ(ours.outcome.status, row.status) << ours.outcome.err;
    std::string err = ours.outcome.err;
#if defined(_WIN32)
    std::replace(err.begin(), err.end(), '\\', '/');
    std::string message = row.message;
    std::replace(message.begin(), message.end(), '\\', '/');
    EXPECT_EQ(err, message);
#else
    EXPECT_EQ(err, row.message);
#endif
    EXPECT_TRUE(ours.outcome.out == row.out);
    std::map<std::string, Entry> expected = {{"in.gz", ours.after.at("in.gz")}, {"sub", ours.after.at("sub")}};
    if (!row.made.empty()) {
        ASSERT_TRUE(ours.after.count(row.made)) << row.made << " was not made";
        const Entry &made = ours.after.at(row.made);
        EXPECT_TRUE(made.bytes == kData);
        EXPECT_EQ(made.modified, row.modified);
        expected.emplace(row.made, made);
    }
    EXPECT_EQ(ours.after, expected) << "other files made";
    if (!row.peer || !have_program("gzip"))
        return;
    std::vector<std::string> peerArgs = {"-dk"};
    peerArgs.insert(peerArgs.end(), args.begin() + 1, args.end());
    const PeerRun theirs = run_in_fresh_folder("gzip", peerArgs, member_with(row.stored), "");
    EXPECT_EQ(ours.outcome.status, theirs.outcome.status) << "gzip's: " << theirs.outcome.err;
    expect_same_files(ours, theirs);
    EXPECT_TRUE(ours.outcome.out == theirs.outcome.out);
}

INSTANTIATE_TEST_SUITE_P(Cases, GunzipNames, ::testing::ValuesIn(kNames),
                         [](const auto &info) { return case_name(info.param.name); });

// The name column of a listing's first file line.
std::string listed_name(const std::string &listing)
{
    const size_t line = listing.find('\n') + 1;
    const size_t name = listing.find("% ", line);
    if (line == 0 || name == std::string::npos)
        return "(no file line in: " + listing + ")";
    return listing.substr(name + 2, listing.find('\n', name) - name - 2);
}

struct ListRow {
    const char *name;
    Stored stored;
    std::vector<std::string> args; // the verb first, before in.gz
    int status;
    std::string listed;
    std::string message;
    bool peer = true; // gzip -l lists the same name with the same options
};

void PrintTo(const ListRow &row, std::ostream *out) { *out << row.name; }

const ListRow kLists[] = {
    {"-l -N lists the stored name", {}, {"gunzip", "-l", "-N"}, 0, "orig.txt", ""},
    {"gzip -l -N too", {}, {"gzip", "-lN"}, 0, "orig.txt", ""},
    {"a Latin-1 name as stored", {.name = "caf\xe9.txt"}, {"gunzip", "-l", "-N"}, 0, "caf\xe9.txt", ""},
    {"-l alone lists the file's own name", {}, {"gunzip", "-l"}, 0, "in", ""},
    {"-l -n too", {}, {"gunzip", "-l", "-n"}, 0, "in", ""},
    {"no name stored", {.hasName = false}, {"gunzip", "-l", "-N"}, 0, "in", ""},
    // A listing makes no file: a path lists as its last part, as gzip lists it.
    {"a name with a slash lists its last part", {.name = "sub/inner.txt"}, {"gunzip", "-l", "-N"}, 0, "inner.txt", ""},
    {"gzip -l -N too, of an absolute name", {.name = "/tmp/x"}, {"gzip", "-lN"}, 0, "x", ""},
    {"a trailing slash stays with the last part", {.name = "a/sub/"}, {"gunzip", "-l", "-N"}, 0, "sub/", ""},
    {"the name . as stored", {.name = "."}, {"gunzip", "-l", "-N"}, 0, ".", ""},
    {"the name .. as stored", {.name = ".."}, {"gunzip", "-l", "-N"}, 0, "..", ""},
    {"an empty stored name lists as empty", {.name = ""}, {"gunzip", "-l", "-N"}, 0, "", ""},
    {kBackslashSeparates ? "a backslash separates folders in a listing here"
                         : "a backslash is part of a listed name here",
     {.name = "sub\\x"},
     {"gunzip", "-l", "-N"},
     0,
     kBackslashSeparates ? "x" : "sub\\x",
     ""},
};

class ListNames : public ::testing::TestWithParam<ListRow> {};

TEST_P(ListNames, ShowTheNameTheOutputWouldTake)
{
    const ListRow &row = GetParam();
    std::vector<std::string> args = row.args;
    args.push_back("in.gz");
    const PeerRun ours = run_in_fresh_folder("", args, member_with(row.stored), "");
    EXPECT_EQ(ours.outcome.status, row.status) << ours.outcome.err;
    EXPECT_EQ(ours.outcome.err, row.message);
    EXPECT_EQ(listed_name(ours.outcome.out), row.listed);
    EXPECT_EQ(ours.after.size(), 2u) << "a listing makes no file";
    if (!row.peer || !have_program("gzip"))
        return;
    std::vector<std::string> peerArgs = {"-d"};
    peerArgs.insert(peerArgs.end(), args.begin() + 1, args.end());
    const PeerRun theirs = run_in_fresh_folder("gzip", peerArgs, member_with(row.stored), "");
    EXPECT_EQ(theirs.outcome.status, row.status) << theirs.outcome.err;
    EXPECT_EQ(listed_name(theirs.outcome.out), row.listed);
}

INSTANTIATE_TEST_SUITE_P(Cases, ListNames, ::testing::ValuesIn(kLists),
                         [](const auto &info) { return case_name(info.param.name); });

} // namespace
