// What plughost does with what is not a plain file, with inputs that fail, and with
// the habits scripts rely on: sort -o into devices, FIFOs and links; a failed read
// that leaves the output visibly cut; FIFOs that never block an open; gzip's rules
// for -r, -t, -l and special permission bits; standard output checked to the last
// flush. Each group is a table run in fresh folders, every run held to a file size
// limit; where the behaviour follows a peer (gzip, LC_ALL=C sort) the peer runs the
// same row and must end with the same status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "folder.h"
#include "run_command.h"
#include "zlib_data.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace command_test;

namespace {

constexpr int64_t kNobody = 65534;
constexpr uint64_t kFileSizeLimit = 64ull << 20;

// What a row needs of the system.
enum Needs {
    kNothing = 0,
    kPosix = 1,     // FIFOs, symbolic links, permission bits, /proc, /dev/full
    kRoot = 2,      // makes a device node
    kNonRoot = 4,   // runs as another user when the tests run as root
    kReadFault = 8, // the preloaded read(2) that fails
};

// What a run left: its outcome, and what a FIFO held open for reading received.
struct Result {
    Outcome outcome;
    std::string fifoBytes;
};

struct Row {
    const char *name;
    std::function<void(const Folder &)> setup;
    std::vector<std::string> args; // the verb first
    int status;
    const char *message; // standard error in full; nil: not compared
    std::function<void(const Folder &, const Result &)> check = nullptr;
    int needs = kNothing;
    const char *input = "";        // standard input: a name in the folder
    const char *output = "";       // standard output: a path (/dev/full); empty: captured
    const char *holdFifo = "";     // a FIFO of the folder, held open for reading during the run
    uint64_t failReadAfter = 0;    // with kReadFault: the bytes read(2) gives before EIO
    const char *failReadPath = ""; // with kReadFault: the file whose reads fail; empty: standard input
    bool peer = true;              // the peer runs the row too and ends with the same status
    std::string piped = {};        // standard input through a pipe holding these bytes instead
    bool closedStdin = false;      // standard input closed instead
    bool failReadOnce = false;     // with kReadFault: only the one read fails, the next ones go on
};

void PrintTo(const Row &row, std::ostream *out) { *out << row.name; }

std::string skip_reason(int needs)
{
#if defined(_WIN32)
    if (needs & (kPosix | kRoot | kReadFault))
        return "Windows has no FIFOs, device nodes, set-user-ID bits, /dev/full or LD_PRELOAD";
#else
    if ((needs & kRoot) && !running_as_root())
        return "only root makes a device node";
#if !defined(KP_READ_FAULT)
    if (needs & kReadFault)
        return "the read fault is preloaded only where plughost runs without an emulator";
#endif
#endif
    return std::string();
}

#if !defined(_WIN32)

void make_fifo(const Folder &f, const std::string &name)
{
    if (mkfifo(f.path(name).c_str(), 0644) != 0)
        throw std::runtime_error("cannot make the FIFO " + name);
}

// A node for the null device, in the folder: never the machine's own /dev.
void make_null_device(const Folder &f, const std::string &name)
{
    if (mknod(f.path(name).c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        throw std::runtime_error("cannot make the device " + name);
}

#else

void make_fifo(const Folder &, const std::string &) { throw std::runtime_error("no FIFOs on Windows"); }
void make_null_device(const Folder &, const std::string &) { throw std::runtime_error("no devices on Windows"); }

#endif

std::string noise(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t state = 11;
    for (char &c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

const std::string kLines = "pear\napple\nfig\n";

// 1 MiB of letters in lines of 64 bytes.
std::string noise_lines_text()
{
    std::string text = noise(1 << 20);
    for (size_t at = 0; at < text.size(); ++at)
        text[at] = at % 64 == 63 ? '\n' : static_cast<char>('a' + static_cast<unsigned char>(text[at]) % 26);
    return text;
}
const std::string kSorted = "apple\nfig\npear\n";
const std::string kNoise = noise(1 << 20);

void lines(const Folder &f) { f.write("in", kLines); }

// A gzip member cut short: the data it decompresses to, which must be a proper start of `whole`.
void expect_cut_member(const std::string &member, const std::string &whole)
{
    ASSERT_GE(member.size(), 10u) << "not even a header";
    std::string data;
    EXPECT_FALSE(gunzip_members(member, &data)) << "the member looks complete";
    EXPECT_FALSE(raw_inflate(member.substr(10), &data)) << "the deflate data ends";
    EXPECT_LT(data.size(), whole.size());
    EXPECT_TRUE(data == whole.substr(0, data.size())) << "not the start of the input";
}

#if !defined(_WIN32)

// Standard input that is a pipe holding `bytes` (a pipe's buffer takes them all).
int piped_input(const std::string &bytes)
{
    int ends[2];
    if (pipe(ends) != 0 || write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("cannot fill a pipe");
    close(ends[1]);
    return ends[0];
}

#endif

Launch launch_of(const Row &row, const Folder &folder)
{
    Launch launch;
    launch.directory = folder.path();
    launch.fileSizeLimit = kFileSizeLimit;
    if (*row.input)
        launch.input = folder.path(row.input);
    launch.output = row.output;
    launch.closedStdin = row.closedStdin;
#if defined(KP_READ_FAULT)
    if (row.needs & kReadFault) {
        preload(launch, KP_READ_FAULT);
        launch.environment.emplace_back("KP_FAIL_READ_AFTER", std::to_string(row.failReadAfter));
        launch.environment.emplace_back("KP_FAIL_READ_PATH", *row.failReadPath ? folder.path(row.failReadPath) : "");
        launch.environment.emplace_back("KP_FAIL_READ_ONCE", row.failReadOnce ? "1" : "0");
    }
#endif
    return launch;
}

// Runs the row in a fresh folder: plughost, or the peer (`peer` names it).
Result run_row(const Row &row, const std::string &peer)
{
    Folder folder(peer.empty() ? "ours" : "theirs");
    if (row.setup)
        row.setup(folder);
    Launch launch = launch_of(row, folder);
    if ((row.needs & kNonRoot) && running_as_root()) {
        folder.give_to(kNobody);
        launch.user = kNobody;
    }
    Result result;
#if !defined(_WIN32)
    const int fifo = *row.holdFifo ? open(folder.path(row.holdFifo).c_str(), O_RDONLY | O_NONBLOCK) : -1;
    if (!row.piped.empty())
        launch.stdinDescriptor = piped_input(row.piped);
#endif
    if (peer.empty()) {
        launch.args = row.args;
        result.outcome = run_plughost(launch);
    } else {
        launch.args.assign(row.args.begin() + 1, row.args.end());
        if (row.args[0] == "gunzip")
            launch.args.insert(launch.args.begin(), "-d");
        launch.environment.emplace_back("LC_ALL", "C");
        result.outcome = run_program(peer, launch);
    }
#if !defined(_WIN32)
    if (launch.stdinDescriptor >= 0)
        close(launch.stdinDescriptor);
    if (fifo >= 0) {
        char bytes[4096];
        for (ssize_t n; (n = read(fifo, bytes, sizeof bytes)) > 0;)
            result.fifoBytes.append(bytes, static_cast<size_t>(n));
        close(fifo);
    }
#endif
    if (peer.empty() && row.check)
        row.check(folder, result);
    EXPECT_EQ(folder.leftovers(), "");
    return result;
}

void run_table_row(const Row &row)
{
    const std::string reason = skip_reason(row.needs);
    if (!reason.empty())
        GTEST_SKIP() << reason;
    const Result ours = run_row(row, "");
    EXPECT_EQ(ours.outcome.status, row.status) << ours.outcome.err;
    std::string err = ours.outcome.err;
#if defined(_WIN32)
    // A folder's entries are named with Windows' separator there.
    std::replace(err.begin(), err.end(), '\\', '/');
#endif
    if (row.message != nullptr) {
        EXPECT_EQ(err, row.message);
    }
    const std::string peer = row.args[0] == "sort" ? "sort" : "gzip";
    if (!row.peer || row.args[0] == "describe" || row.args[0][0] == '-' || !have_program(peer))
        return;
    const Result theirs = run_row(row, peer);
    // A 32-bit flavour's read fault does not load into the machine's own peer.
    if (theirs.outcome.err.find("cannot be preloaded") != std::string::npos)
        return;
    EXPECT_EQ(ours.outcome.status, theirs.outcome.status)
        << "ours: " << ours.outcome.err << peer << "'s: " << theirs.outcome.err;
}

std::string row_name(const ::testing::TestParamInfo<Row> &info) { return case_name(info.param.name); }

// sort -o writes into what is not a regular file, follows links, and refuses what sort refuses.
const Row kSortOutput[] = {
    {"a device node is written into, not replaced",
     [](const Folder &f) {
         lines(f);
         make_null_device(f, "null");
     },
     {"sort", "-o", "null", "in"},
     0,
     "",
     [](const Folder &f, const Result &) { EXPECT_EQ(f.entries().at("null").kind, "other"); },
     kPosix | kRoot},
    {"a FIFO is written into",
     [](const Folder &f) {
         lines(f);
         make_fifo(f, "fifo");
     },
     {"sort", "-o", "fifo", "in"},
     0,
     "",
     [](const Folder &f, const Result &r) {
         EXPECT_EQ(r.fifoBytes, kSorted);
         EXPECT_EQ(f.entries().at("fifo").kind, "other");
     },
     kPosix,
     "",
     "",
     "fifo"},
    {"a link to standard output writes to standard output",
     [](const Folder &f) {
         lines(f);
         f.symlink("/proc/self/fd/1", "out");
     },
     {"sort", "-o", "out", "in"},
     0,
     "",
     [](const Folder &f, const Result &r) {
         EXPECT_EQ(r.outcome.out, kSorted);
         EXPECT_EQ(f.entries().at("out").kind, "link -> /proc/self/fd/1");
     },
     kPosix},
    {"a symbolic link is followed and kept",
     [](const Folder &f) {
         lines(f);
         f.write("target", "old\n");
         f.set_mode("target", 0640);
         f.symlink("target", "out");
     },
     {"sort", "-o", "out", "in"},
     0,
     "",
     [](const Folder &f, const Result &) {
         EXPECT_EQ(f.entries().at("out").kind, "link -> target");
         EXPECT_EQ(f.read("target"), kSorted);
         EXPECT_EQ(f.entries().at("target").mode, 0640u);
     },
     kPosix},
    {"a link to a missing file makes the file",
     [](const Folder &f) {
         lines(f);
         f.symlink("made", "out");
     },
     {"sort", "-o", "out", "in"},
     0,
     "",
     [](const Folder &f, const Result &) {
         EXPECT_EQ(f.entries().at("out").kind, "link -> made");
         EXPECT_EQ(f.read("made"), kSorted);
     },
     kPosix},
    {"an empty output name", lines, {"sort", "-o", "", "in"}, 2, "plughost sort: '': No such file or directory\n"},
    {"two output names",
     lines,
     {"sort", "-o", "a", "-o", "b", "in"},
     2,
     "plughost sort: multiple output files specified\n",
     [](const Folder &f, const Result &) { EXPECT_FALSE(f.has("a") || f.has("b")); }},
    {"the same output name twice",
     lines,
     {"sort", "-o", "a", "--output=a", "in"},
     0,
     "",
     [](const Folder &f, const Result &) { EXPECT_EQ(f.read("a"), kSorted); }},
    {"an output that may not be written",
     [](const Folder &f) {
         lines(f);
         f.write("out", "old\n");
         f.set_mode("out", 0444);
     },
     {"sort", "-o", "out", "in"},
     2,
     "plughost sort: out: Permission denied\n",
     [](const Folder &f, const Result &) { EXPECT_EQ(f.read("out"), "old\n"); },
     kNonRoot},
    {"a folder without room for a temporary is written in place",
     [](const Folder &f) {
         f.make_folder("ro");
         f.write("ro/in", kLines);
         f.set_mode("ro", 0555);
     },
     {"sort", "-o", "ro/in", "ro/in"},
     0,
     "",
     [](const Folder &f, const Result &) { EXPECT_EQ(f.read("ro/in"), kSorted); },
     kNonRoot | kPosix},
    {"a folder as the output",
     [](const Folder &f) {
         lines(f);
         f.make_folder("d");
     },
     {"sort", "-o", "d", "in"},
     2,
     "plughost sort: d: Is a directory\n",
     [](const Folder &f, const Result &) { EXPECT_EQ(f.entries().at("d").kind, "folder"); }},
    {"a loop of symbolic links is refused and kept",
     [](const Folder &f) {
         lines(f);
         f.symlink("loop2", "loop");
         f.symlink("loop", "loop2");
     },
     {"sort", "-o", "loop", "in"},
     2,
     "plughost sort: loop: Too many levels of symbolic links\n",
     [](const Folder &f, const Result &) {
         EXPECT_EQ(f.entries().at("loop").kind, "link -> loop2");
         EXPECT_EQ(f.entries().at("loop2").kind, "link -> loop");
     },
     kPosix},
};

class SortOutput : public ::testing::TestWithParam<Row> {};

TEST_P(SortOutput, WritesIntoWhatIsNotAFileAndRefusesAsSort) { run_table_row(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, SortOutput, ::testing::ValuesIn(kSortOutput), row_name);

Row closed_stdin_row()
{
    Row row{"gzip of a closed standard input writes nothing",
            nullptr,
            {"gzip"},
            1,
            "plughost gzip: stdin: Bad file descriptor\n",
            [](const Folder &, const Result &r) { EXPECT_EQ(r.outcome.out.size(), 0u); }};
    row.needs = kPosix;
    row.closedStdin = true;
    return row;
}

// A read that fails stops the run: the output written so far stays, cut, with no trailer.
const Row kFailedInput[] = {
    {"gzip of standard input failing midway",
     [](const Folder &f) { f.write("big", kNoise); },
     {"gzip"},
     1,
     "plughost gzip: stdin: Input/output error\n",
     [](const Folder &, const Result &r) { expect_cut_member(r.outcome.out, kNoise); },
     kReadFault,
     "big",
     "",
     "",
     300000},
    {"gzip of standard input failing at once writes nothing",
     [](const Folder &f) { f.write("big", kNoise); },
     {"gzip", "-c"},
     1,
     "plughost gzip: stdin: Input/output error\n",
     [](const Folder &, const Result &r) { EXPECT_EQ(r.outcome.out.size(), 0u); },
     kReadFault,
     "big",
     "",
     "",
     0},
    {"gzip stops at the input that failed",
     [](const Folder &f) {
         f.write("big", kNoise);
         f.write("x", kLines);
     },
     {"gzip", "-", "x"},
     1,
     "plughost gzip: stdin: Input/output error\n",
     [](const Folder &f, const Result &r) {
         expect_cut_member(r.outcome.out, kNoise);
         EXPECT_FALSE(f.has("x.gz"));
     },
     kReadFault,
     "big",
     "",
     "",
     200000},
    {"gzip of a file failing midway leaves no output and stops",
     [](const Folder &f) {
         f.write("big", kNoise);
         f.write("x", kLines);
     },
     {"gzip", "big", "x"},
     1,
     "plughost gzip: big: Input/output error\n",
     [](const Folder &f, const Result &) {
         EXPECT_FALSE(f.has("big.gz"));
         EXPECT_FALSE(f.has("x.gz"));
         EXPECT_EQ(f.read("big"), kNoise);
     },
     kReadFault,
     "",
     "",
     "",
     500000,
     "big"},
    {"gunzip -c failing midway stops",
     [](const Folder &f) {
         f.write("big.gz", gzip_member(kNoise));
         f.write("x.gz", gzip_member("after\n"));
     },
     {"gunzip", "-c", "-", "x.gz"},
     1,
     "plughost gunzip: stdin: Input/output error\n",
     [](const Folder &, const Result &r) {
         EXPECT_LT(r.outcome.out.size(), kNoise.size());
         EXPECT_TRUE(r.outcome.out == kNoise.substr(0, r.outcome.out.size())) << "not the start of the data";
     },
     kReadFault,
     "big.gz",
     "",
     "",
     400000},
    {"gunzip failing on its first bytes",
     [](const Folder &f) { f.write("big.gz", gzip_member(kNoise)); },
     {"gunzip", "-c"},
     1,
     "plughost gunzip: stdin: Input/output error\n",
     [](const Folder &, const Result &r) { EXPECT_EQ(r.outcome.out.size(), 0u); },
     kReadFault,
     "big.gz",
     "",
     "",
     0},
    {"gzip of a folder as standard input writes nothing",
     [](const Folder &f) { f.make_folder("d"); },
     {"gzip"},
     1,
     "plughost gzip: stdin: Is a directory\n",
     [](const Folder &, const Result &r) { EXPECT_EQ(r.outcome.out.size(), 0u); },
     kPosix,
     "d"},
    closed_stdin_row(),
};

// A row whose input has one read that fails after 200,000 bytes, the reads after it
// going on as on a flaky disk: the message names the system's error, and nothing
// after the failure is read.
Row flaky_read_row(const char *name, std::function<void(const Folder &)> setup, std::vector<std::string> args,
                   int status, const char *message, std::function<void(const Folder &, const Result &)> check,
                   const char *input, const char *failReadPath)
{
    Row row{name, std::move(setup), std::move(args), status, message, std::move(check), kReadFault, input};
    row.failReadAfter = 200000;
    row.failReadPath = failReadPath;
    row.failReadOnce = true;
    return row;
}

void noise_lines(const Folder &f) { f.write("lines", noise_lines_text()); }

// sort reads through the C library's own entry to read(2), which the fault does not reach.
Row sort_flaky_read_row()
{
    Row row = flaky_read_row(
        "sort", noise_lines, {"sort", "lines"}, 2, "plughost sort: lines: Input/output error\n",
        [](const Folder &, const Result &r) { EXPECT_EQ(r.outcome.out, ""); }, "", "lines");
    row.peer = false;
    return row;
}

void noise_file(const Folder &f) { f.write("big", kNoise); }
void compressed_noise(const Folder &f) { f.write("big.gz", gzip_member(kNoise)); }

void expect_start_of_noise(const Folder &, const Result &r)
{
    EXPECT_LT(r.outcome.out.size(), kNoise.size());
    EXPECT_TRUE(r.outcome.out == kNoise.substr(0, r.outcome.out.size())) << "not the start of the data";
}

void expect_cut_noise(const Folder &, const Result &r) { expect_cut_member(r.outcome.out, kNoise); }

// A row that reads /proc/self/mem, the command's own memory: its first read, at
// address 0, fails with a real EIO from the system.
Row own_memory_row(const char *name, std::vector<std::string> args, int status, const char *message)
{
    Row row{name, nullptr, std::move(args), status, message};
    row.needs = kPosix;
    return row;
}

const Row kFlakyInput[] = {
    flaky_read_row("gzip -c of a file", noise_file, {"gzip", "-c", "big"}, 1,
                   "plughost gzip: big: Input/output error\n", expect_cut_noise, "", "big"),
    flaky_read_row(
        "gzip of a file", noise_file, {"gzip", "big"}, 1, "plughost gzip: big: Input/output error\n",
        [](const Folder &f, const Result &) { EXPECT_FALSE(f.has("big.gz")); }, "", "big"),
    flaky_read_row("gzip of standard input", noise_file, {"gzip"}, 1, "plughost gzip: stdin: Input/output error\n",
                   expect_cut_noise, "big", ""),
    flaky_read_row("gunzip -c of a file", compressed_noise, {"gunzip", "-c", "big.gz"}, 1,
                   "plughost gunzip: big.gz: Input/output error\n", expect_start_of_noise, "", "big.gz"),
    flaky_read_row(
        "gunzip of a file", compressed_noise, {"gunzip", "big.gz"}, 1, "plughost gunzip: big.gz: Input/output error\n",
        [](const Folder &f, const Result &) { EXPECT_FALSE(f.has("big")); }, "", "big.gz"),
    flaky_read_row("gunzip of standard input", compressed_noise, {"gunzip", "-c"}, 1,
                   "plughost gunzip: stdin: Input/output error\n", expect_start_of_noise, "big.gz", ""),
    flaky_read_row("gunzip -t", compressed_noise, {"gunzip", "-t", "big.gz"}, 1,
                   "plughost gunzip: big.gz: Input/output error\n", nullptr, "", "big.gz"),
    flaky_read_row("gunzip -l", compressed_noise, {"gunzip", "-l", "big.gz"}, 1,
                   "plughost gunzip: big.gz: Input/output error\n", nullptr, "", "big.gz"),
    sort_flaky_read_row(),
    own_memory_row("gzip -c of its own memory", {"gzip", "-c", "/proc/self/mem"}, 1,
                   "plughost gzip: /proc/self/mem: Input/output error\n"),
    own_memory_row("gunzip -c of its own memory", {"gunzip", "-c", "/proc/self/mem"}, 1,
                   "plughost gunzip: /proc/self/mem: Input/output error\n"),
    own_memory_row("gunzip -t of its own memory", {"gunzip", "-t", "/proc/self/mem"}, 1,
                   "plughost gunzip: /proc/self/mem: Input/output error\n"),
    own_memory_row("gunzip -l of its own memory", {"gunzip", "-l", "/proc/self/mem"}, 1,
                   "plughost gunzip: /proc/self/mem: Input/output error\n"),
    own_memory_row("sort of its own memory", {"sort", "/proc/self/mem"}, 2,
                   "plughost sort: /proc/self/mem: Input/output error\n"),
};

class FlakyInput : public ::testing::TestWithParam<Row> {};

TEST_P(FlakyInput, NamesTheSystemsErrorAndStopsReading) { run_table_row(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, FlakyInput, ::testing::ValuesIn(kFlakyInput), row_name);

class FailedInput : public ::testing::TestWithParam<Row> {};

TEST_P(FailedInput, StopsWithTheOutputCut) { run_table_row(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, FailedInput, ::testing::ValuesIn(kFailedInput), row_name);

void compressed_pair(const Folder &f)
{
    f.make_folder("d");
    f.write("d/a.gz", gzip_member(kLines));
    f.write("d/plain", kLines);
}

std::function<void(const Folder &)> special_file(const std::string &name, uint32_t mode, const std::string &bytes)
{
    return [=](const Folder &f) {
        f.write(name, bytes);
        f.set_mode(name, mode);
    };
}

// A row whose standard input is a pipe holding a gzip member.
Row piped_row(const char *name, std::vector<std::string> args)
{
    Row row{name, nullptr, std::move(args), 0, ""};
    row.needs = kPosix;
    row.piped = gzip_member(kLines);
    return row;
}

void made(const Folder &f, const std::string &name, bool expected) { EXPECT_EQ(f.has(name), expected) << name; }

// FIFOs and pipes read as gzip reads them, and gzip's rules for suffixes, special
// permission bits, ratios, suffix lengths and the options it has that fit.
const Row kGzipHabits[] = {
    {"-c of a FIFO without a writer reads it as empty",
     [](const Folder &f) { make_fifo(f, "fifo"); },
     {"gzip", "-c", "fifo"},
     0,
     "",
     [](const Folder &, const Result &r) {
         std::string data = "?";
         EXPECT_TRUE(gunzip_members(r.outcome.out, &data));
         EXPECT_EQ(data, "");
     },
     kPosix},
    {"-rc over a folder holding a FIFO",
     [](const Folder &f) {
         f.make_folder("d");
         f.write("d/a", kLines);
         make_fifo(f, "d/fifo");
     },
     {"gzip", "-rc", "d"},
     0,
     "",
     [](const Folder &, const Result &r) {
         std::string data;
         EXPECT_TRUE(gunzip_members(r.outcome.out, &data));
         EXPECT_EQ(data, kLines);
     },
     kPosix},
    piped_row("-t of a pipe", {"gunzip", "-t", "/dev/stdin"}),
    piped_row("-l of a pipe", {"gunzip", "-l", "/dev/stdin"}),
    {"-rt passes over a file without a suffix", compressed_pair, {"gunzip", "-rt", "d"}, 0, ""},
    {"-rt -v says so",
     compressed_pair,
     {"gunzip", "-rtv", "d"},
     2,
     "d/a.gz:\t OK\nplughost gunzip: d/plain: unknown suffix -- ignored\n"},
    {"-rl passes over a file without a suffix",
     compressed_pair,
     {"gunzip", "-rl", "d"},
     0,
     "",
     [](const Folder &, const Result &r) {
         EXPECT_EQ(std::count(r.outcome.out.begin(), r.outcome.out.end(), '\n'), 2);
     }},
    {"-rc still reads every file",
     compressed_pair,
     {"gunzip", "-rc", "d"},
     1,
     "plughost gunzip: d/plain: not in gzip format\n"},
    {"-t of a named file without a suffix reads it",
     special_file("plain", 0644, kLines),
     {"gunzip", "-t", "plain"},
     1,
     "plughost gunzip: plain: not in gzip format\n"},
    {"a set-user-ID input is refused even with -f",
     special_file("su", 04755, kLines),
     {"gzip", "-f", "su"},
     2,
     "plughost gzip: su: is set-user-ID on execution - ignored\n",
     [](const Folder &f, const Result &) { made(f, "su.gz", false); },
     kPosix},
    {"a set-group-ID input is refused",
     special_file("sg", 02755, kLines),
     {"gzip", "sg"},
     2,
     "plughost gzip: sg: is set-group-ID on execution - ignored\n",
     [](const Folder &f, const Result &) { made(f, "sg.gz", false); },
     kPosix},
    {"a set-user-ID compressed input is refused",
     special_file("su.gz", 04755, gzip_member(kLines)),
     {"gunzip", "su.gz"},
     2,
     "plughost gunzip: su.gz: is set-user-ID on execution - ignored\n",
     [](const Folder &f, const Result &) { made(f, "su", false); },
     kPosix},
    {"a sticky input is refused",
     special_file("st", 01644, kLines),
     {"gzip", "st"},
     2,
     "plughost gzip: st: has the sticky bit set - file ignored\n",
     [](const Folder &f, const Result &) { made(f, "st.gz", false); },
     kPosix},
    {"a sticky input with -f",
     special_file("st", 01644, kLines),
     {"gzip", "-f", "st"},
     0,
     "",
     [](const Folder &f, const Result &) { made(f, "st.gz", true); },
     kPosix},
    {"a set-user-ID input to standard output",
     special_file("su", 04755, kLines),
     {"gzip", "-c", "su"},
     0,
     "",
     nullptr,
     kPosix},
    {"-v ratio with its sign next to the digits",
     special_file("x", 0644, "hi\n"),
     {"gzip", "-v", "x"},
     0,
     "x:\t-266.7% -- created x.gz\n",
     nullptr,
     kNothing},
    {"-l ratio rounded",
     special_file("x.gz", 0644, gzip_member("hi\n")),
     {"gunzip", "-l", "x.gz"},
     0,
     "",
     [](const Folder &, const Result &r) {
         EXPECT_EQ(r.outcome.out,
                   "         compressed        uncompressed  ratio uncompressed_name\n"
                   "                 23                   3 -66.7% x\n");
     }},
    {"a suffix of 30 characters", special_file("x", 0644, kLines), {"gzip", "-S", std::string(30, 's'), "x"}, 0, ""},
    {"a suffix of 31 characters",
     special_file("x", 0644, kLines),
     {"gzip", "-S", std::string(31, 's'), "x"},
     1,
     "plughost gzip: invalid suffix 'sssssssssssssssssssssssssssssss'\n"
     "Try 'plughost gzip --help' for more information.\n"},
    {"a file whose size changes while it is compressed",
     nullptr,
     {"gzip", "-c", "/proc/version"},
     0,
     "plughost gzip: /proc/version: file size changed while zipping\n",
     nullptr,
     kPosix},
    {"--synchronous",
     special_file("x", 0644, kLines),
     {"gzip", "--synchronous", "x"},
     0,
     "",
     [](const Folder &f, const Result &) {
         std::string data;
         EXPECT_TRUE(gunzip_members(f.read("x.gz"), &data));
         EXPECT_EQ(data, kLines);
     }},
    {"-L",
     nullptr,
     {"gzip", "-L"},
     0,
     "",
     [](const Folder &, const Result &r) { EXPECT_EQ(r.outcome.out.rfind("plughost gzip ", 0), 0u) << r.outcome.out; }},
    {"--l is ambiguous",
     nullptr,
     {"gzip", "--l"},
     1,
     "plughost gzip: option '--l' is ambiguous\nTry 'plughost gzip --help' for more information.\n"},
    {"--rsyncable is refused",
     special_file("x", 0644, kLines),
     {"gzip", "--rsyncable", "x"},
     1,
     "plughost gzip: --rsyncable is not available: zlib has no rsyncable mode\n",
     [](const Folder &f, const Result &) { made(f, "x.gz", false); },
     kNothing,
     "",
     "",
     "",
     0,
     "",
     false},
};

class GzipHabits : public ::testing::TestWithParam<Row> {};

TEST_P(GzipHabits, AsGzip) { run_table_row(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, GzipHabits, ::testing::ValuesIn(kGzipHabits), row_name);

Row full_output(const char *name, std::vector<std::string> args, int status, const char *verb)
{
    static std::deque<std::string> messages;
    messages.push_back(std::string("plughost") + (*verb ? " " : "") + verb + ": stdout: No space left on device\n");
    Row row{name, [](const Folder &f) { f.write("x", kLines); }, std::move(args), status, messages.back().c_str()};
    row.needs = kPosix;
    row.output = "/dev/full";
    return row;
}

// Every write to standard output is checked, the last flush at exit included.
const Row kFullOutput[] = {
    full_output("gzip --help", {"gzip", "--help"}, 1, "gzip"),
    full_output("gzip --version", {"gzip", "--version"}, 1, "gzip"),
    full_output("gzip -L", {"gzip", "-L"}, 1, "gzip"),
    full_output("gunzip --help", {"gunzip", "--help"}, 1, "gunzip"),
    full_output("gzip -c", {"gzip", "-c", "x"}, 1, "gzip"),
    full_output("sort --help", {"sort", "--help"}, 2, "sort"),
    full_output("sort --version", {"sort", "--version"}, 2, "sort"),
    full_output("sort", {"sort", "x"}, 2, "sort"),
    full_output("describe", {"describe"}, 1, "describe"),
    full_output("describe --help", {"describe", "--help"}, 1, "describe"),
    full_output("plughost --help", {"--help"}, 2, ""),
    full_output("plughost --version", {"--version"}, 2, ""),
};

class FullOutput : public ::testing::TestWithParam<Row> {};

TEST_P(FullOutput, FailsWithAWriteError) { run_table_row(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, FullOutput, ::testing::ValuesIn(kFullOutput), row_name);

#if !defined(_WIN32)

// Where the process waits in the kernel ("0" when it runs, or when the kernel does not say).
std::string waiting_place(int pid)
{
    const std::string text = read_file("/proc/" + std::to_string(pid) + "/wchan");
    return text.substr(0, text.find('\n'));
}

// True when the kernel says where a process waits: a child stopped by its own
// signal shows the place.
bool waiting_places_shown()
{
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        raise(SIGSTOP);
        _exit(0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, WUNTRACED) != pid)
        return false;
    const std::string place = waiting_place(pid);
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return !place.empty() && place != "0";
}

// How a process that opens a FIFO went: it waited for the FIFO's writer, or ended first.
enum FifoOpen { kWaits, kEnded };

// Watches `pid` until it waits in the open of a FIFO for a writer or ends, without reaping it.
FifoOpen watch_fifo_open(int pid)
{
    for (;;) {
        if (waiting_place(pid) == "wait_for_partner")
            return kWaits;
        siginfo_t info = {};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid)
            return kEnded;
        sched_yield();
    }
}

// Starts the program (plughost sort, or sort) on the FIFO, opens it for writing only
// once the program waits for a writer, and writes the lines.
Outcome sort_fifo_written_late(const Folder &folder, const std::string &peer, FifoOpen &seen)
{
    Launch launch;
    launch.directory = folder.path();
    launch.fileSizeLimit = kFileSizeLimit;
    if (peer.empty()) {
        launch.args = {"sort", "fifo"};
    } else {
        launch.args = {"fifo"};
        launch.environment.emplace_back("LC_ALL", "C");
    }
    Started started = peer.empty() ? start_plughost(launch) : start_program(peer, launch);
    seen = watch_fifo_open(started.pid);
    if (seen == kWaits) {
        const int fd = open(folder.path("fifo").c_str(), O_WRONLY);
        EXPECT_GE(fd, 0) << "the FIFO could not be opened for writing";
        if (fd >= 0) {
            EXPECT_EQ(write(fd, kLines.data(), kLines.size()), static_cast<ssize_t>(kLines.size()));
            close(fd);
        }
    }
    return wait_for(started);
}

TEST(SortFifo, WaitsForAWriterThatOpensLateAsSort)
{
    if (!waiting_places_shown())
        GTEST_SKIP() << "this kernel does not show where a process waits (/proc/PID/wchan)";
    for (const std::string peer : {"", "sort"}) {
        if (!peer.empty() && !have_program(peer))
            continue;
        SCOPED_TRACE(peer.empty() ? "plughost sort" : peer);
        Folder folder("fifo");
        make_fifo(folder, "fifo");
        FifoOpen seen = kEnded;
        const Outcome outcome = sort_fifo_written_late(folder, peer, seen);
        EXPECT_EQ(seen, kWaits) << "it ended before the FIFO had a writer: " << outcome.err;
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, kSorted);
        EXPECT_EQ(folder.leftovers(), "");
    }
}

#endif

} // namespace
