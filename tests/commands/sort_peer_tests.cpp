// plughost sort against LC_ALL=C sort: each case run by both in fresh folders,
// comparing exit status, standard output and the files left. Cases that differ on
// purpose say why; plughost's own status is checked on every flavour.
#include <gtest/gtest.h>

#include <functional>

#include "peer_compare.h"

using namespace command_test;

namespace {

// The length is passed because a string built from a bare literal stops at its first NUL. Bytewise
// order puts the empty line first, Apple before apple and the 0xff line last, and the repeated
// apple gives -u something to drop.
const std::string kLines = std::string("pear\napple\n\xff high byte\nApple\n\nbanana\napple\nzeta\0nul\n", 48) +
                           "tab\tline\n";

void inputs(const Folder &f)
{
    f.write("a", kLines);
    // Shares banana with a, so sorting both files brings equal lines together from different
    // inputs. The last line has no newline, so its text could run into a neighbour once sorted.
    f.write("b", "cherry\nbanana\nlast line without newline");
}

struct Case {
    const char *name;
    std::vector<std::string> args;
    std::function<void(const Folder &)> setup;
    int status;                    // plughost's
    const char *input = "";        // standard input, from the folder
    const char *differs = nullptr; // why the peer does otherwise
};

// The position of a row becomes part of its test name, so inserting one renames those after it.
// Rows with a reason in differs pass an empty input first, since the fields are filled by
// position.
const Case kCases[] = {
    {"one file", {"a"}, inputs, 0},
    {"reverse", {"-r", "a"}, inputs, 0},
    {"long reverse", {"--reverse", "a"}, inputs, 0},
    {"unique", {"-u", "a"}, inputs, 0},
    {"unique and reverse combined", {"-ru", "a"}, inputs, 0},
    {"several files", {"a", "b"}, inputs, 0},
    {"a last line without its newline", {"b"}, inputs, 0},
    {"standard input", {}, inputs, 0, "a"},
    {"a dash among files", {"b", "-"}, inputs, 0, "a"},
    {"a double dash", {"--", "-r"}, [](const Folder &f) { f.write("-r", "b\na\n"); }, 0},
    {"an empty file", {"e"}, [](const Folder &f) { f.write("e", ""); }, 0},
    {"output to a file", {"-o", "out", "a"}, inputs, 0},
    {"output to a file, long form", {"--output=out", "a", "b"}, inputs, 0},
    {"output over an input", {"-o", "a", "a", "b"}, inputs, 0},
    {"output keeps its permission bits",
     {"-o", "out", "a"},
     [](const Folder &f) {
         // This setup replaces the usual one, so it has to write the inputs itself before adding
         // an existing output with a narrow mode.
         inputs(f);
         f.write("out", "old");
         f.set_mode("out", 0600);
     },
     0},
    {"a missing file", {"missing"}, nullptr, 2},
    {"a missing file among others", {"a", "missing"}, inputs, 2},
    {"a folder", {"d"}, [](const Folder &f) { f.make_folder("d"); }, 2},
    {"an option without its value", {"a", "-o"}, inputs, 2},
    {"an unknown option", {"--bogus", "a"}, inputs, 2},
    {"numeric sort", {"-n", "a"}, inputs, 2, "", "collation is always the host's bytewise comparison"},
    {"human-numeric sort", {"-h", "a"}, inputs, 2, "", "collation is always the host's bytewise comparison"},
    {"version sort", {"-V", "a"}, inputs, 2, "", "collation is always the host's bytewise comparison"},
    {"fold case", {"-f", "a"}, inputs, 2, "", "collation is always the host's bytewise comparison"},
    {"keys", {"-k", "2", "a"}, inputs, 2, "", "collation is always the host's bytewise comparison"},
};

// GoogleTest finds this through the type's namespace, so it must stay beside Case; failures then
// show the name instead of raw bytes.
void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }

class AgainstSort : public ::testing::TestWithParam<Case> {};

TEST_P(AgainstSort, SameStatusFilesAndOutput)
{
    const Case &c = GetParam();
    // plughost takes sort as its first argument, while the peer is started as sort and gets the
    // case's arguments alone.
    std::vector<std::string> args = {"sort"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const PeerRun ours = run_in_fresh_folder("", args, c.setup, c.input);
    EXPECT_EQ(ours.outcome.status, c.status) << ours.outcome.err;
    // One line says what went wrong.
    EXPECT_EQ(std::count(ours.outcome.err.begin(), ours.outcome.err.end(), '\n'), c.status == 0 ? 0 : 1)
        << ours.outcome.err;
    // The checks on plughost's own status and error line stand above this return, so they still
    // run for a deliberate difference or where no sort is installed.
    if (c.differs != nullptr || !have_program("sort"))
        return;
    // LC_ALL=C makes the peer compare bytes; another locale could place apple before Apple and
    // fail a correct result.
    const PeerRun theirs = run_in_fresh_folder("sort", c.args, c.setup, c.input, {{"LC_ALL", "C"}});
    EXPECT_EQ(ours.outcome.status, theirs.outcome.status)
        << "ours: " << ours.outcome.err << "sort's: " << theirs.outcome.err;
    EXPECT_EQ(ours.outcome.out, theirs.outcome.out);
    expect_same_files(ours, theirs);
}

INSTANTIATE_TEST_SUITE_P(Cases, AgainstSort, ::testing::ValuesIn(kCases), [](const auto &info) {
    // Test names must be unique within the suite; the index guarantees that even if two case names
    // come out alike.
    return case_name(info.param.name) + "_" + std::to_string(info.index);
});

} // namespace
