// plughost gzip and gunzip never lose what they did not make: the output goes
// through a temporary and a rename, a link at the output's name is replaced and
// not written through, an output that is its own input is refused, only the
// command's own temporary is ever removed, and a signal removes it too. Every
// run is held to a file size limit, so a regression cannot fill the disk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "folder.h"
#include "run_command.h"
#include "zlib_data.h"

#if !defined(_WIN32)
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace command_test;

namespace {

// The user a row that needs one other than root runs as, when the tests run as root.
constexpr int64_t kNobody = 65534;

// Far above what any row writes, far below what a runaway output would.
constexpr uint64_t kFileSizeLimit = 64ull << 20;

const std::string kData(100000, 'd');

// What a row needs of the system; kNonRoot rows run as another user when the tests run as root.
enum Needs { kNothing = 0, kSymbolicLinks = 1, kNonRoot = 2, kFileSizeLimitNeeded = 4, kPosixModes = 8 };

struct Row {
    const char *name;
    std::function<void(const Folder &)> setup;
    std::vector<std::string> args;
    int status;
    const char *message; // what standard error must hold, in full lines
    std::function<void(const Folder &)> check;
    int needs = kNothing;
};

const std::string kCorrupt = [] {
    std::string member = gzip_member(kData);
    member[member.size() - 7] ^= 0x40; // the trailer's CRC-32
    return member;
}();

std::string skip_reason(int needs)
{
#if defined(_WIN32)
    if (needs & kSymbolicLinks)
        return "symbolic links are not made by the Windows tests";
    if (needs & kFileSizeLimitNeeded)
        return "Windows has no file size limit to hold a regression of this row";
    if (needs & kPosixModes)
        return "Windows has no permission bits on folders";
#else
    (void)needs;
#endif
    return std::string();
}

const Row kRows[] = {
    {"gunzip onto the input through a symbolic link",
     [](const Folder &f) {
         f.write("same.gz", gzip_member(kData));
         f.symlink("same.gz", "same");
     },
     {"gunzip", "-f", "same.gz"},
     1,
     "plughost gunzip: same: is the same file as same.gz; not overwritten\n",
     [](const Folder &f) {
         EXPECT_EQ(f.read("same.gz"), gzip_member(kData));
         EXPECT_EQ(f.entries().at("same").kind, "link -> same.gz");
     },
     kSymbolicLinks},
    {"gunzip onto the input through a hard link",
     [](const Folder &f) {
         f.write("same.gz", gzip_member(kData));
         f.hard_link("same.gz", "same");
     },
     {"gunzip", "-f", "same.gz"},
     1,
     "plughost gunzip: same: is the same file as same.gz; not overwritten\n",
     [](const Folder &f) {
         EXPECT_EQ(f.read("same.gz"), gzip_member(kData));
         EXPECT_EQ(f.read("same"), gzip_member(kData));
     },
     kFileSizeLimitNeeded},
    {"gzip onto the input through a symbolic link",
     [](const Folder &f) {
         f.write("y", kData);
         f.symlink("y", "y.gz");
     },
     {"gzip", "-f", "y"},
     1,
     "plughost gzip: y.gz: is the same file as y; not overwritten\n",
     [](const Folder &f) { EXPECT_EQ(f.read("y"), kData); },
     kSymbolicLinks},
    {"gzip onto the input through a hard link",
     [](const Folder &f) {
         f.write("y", kData);
         f.hard_link("y", "y.gz");
     },
     {"gzip", "-f", "y"},
     1,
     "plughost gzip: y.gz: is the same file as y; not overwritten\n",
     [](const Folder &f) { EXPECT_EQ(f.read("y"), kData); }},
    {"corrupt input with a symbolic link at the output",
     [](const Folder &f) {
         f.write("other", "keep me");
         f.symlink("other", "out");
         f.write("out.gz", kCorrupt);
     },
     {"gunzip", "-f", "out.gz"},
     1,
     "plughost gunzip: out.gz: invalid compressed data\n",
     [](const Folder &f) {
         EXPECT_EQ(f.read("other"), "keep me");
         EXPECT_EQ(f.entries().at("out").kind, "link -> other");
     },
     kSymbolicLinks},
    {"a symbolic link at the output is replaced, not written through",
     [](const Folder &f) {
         f.write("other", "keep me");
         f.symlink("other", "out");
         f.write("out.gz", gzip_member(kData));
     },
     {"gunzip", "-f", "out.gz"},
     0,
     "",
     [](const Folder &f) {
         EXPECT_EQ(f.read("other"), "keep me");
         EXPECT_EQ(f.entries().at("out").kind, "file");
         EXPECT_EQ(f.read("out"), kData);
     },
     kSymbolicLinks},
    {"a folder at the output stays",
     [](const Folder &f) {
         f.make_folder("dd");
         f.write("dd.gz", gzip_member(kData));
     },
     {"gunzip", "-f", "dd.gz"},
     1,
     "plughost gunzip: dd: Is a directory\n",
     [](const Folder &f) { EXPECT_EQ(f.entries().at("dd").kind, "folder"); }},
    {"a folder at the output stays without -f",
     [](const Folder &f) {
         f.make_folder("dd");
         f.write("dd.gz", gzip_member(kData));
     },
     {"gunzip", "dd.gz"},
     2,
     "plughost gunzip: dd: already exists; not overwritten\n",
     [](const Folder &f) { EXPECT_EQ(f.entries().at("dd").kind, "folder"); }},
    {"a read-only output is replaced with -f",
     [](const Folder &f) {
         f.write("x", kData);
         f.write("x.gz", "old");
         f.set_mode("x.gz", 0444);
     },
     {"gzip", "-f", "x"},
     0,
     "",
     [](const Folder &f) {
         std::string back;
         EXPECT_TRUE(gunzip_members(f.read("x.gz"), &back));
         EXPECT_EQ(back, kData);
     },
     kNonRoot},
    {"an output that cannot be made leaves the old one",
     [](const Folder &f) {
         f.make_folder("ro");
         f.write("ro/x", kData);
         f.write("ro/x.gz", "old");
         f.set_mode("ro", 0555);
     },
     {"gzip", "-f", "ro/x"},
     1,
     "plughost gzip: ro/x.gz: Permission denied\n",
     [](const Folder &f) { EXPECT_EQ(f.read("ro/x.gz"), "old"); },
     kNonRoot | kPosixModes},
    {"a missing input",
     nullptr,
     {"gunzip", "nonexist.gz"},
     1,
     "plughost gunzip: nonexist.gz: No such file or directory\n",
     nullptr},
    {"a folder as input",
     [](const Folder &f) { f.make_folder("d.gz"); },
     {"gunzip", "d.gz"},
     2,
     "plughost gunzip: d.gz: is a directory -- ignored\n",
     nullptr},
    {"a name that is only the suffix",
     [](const Folder &f) { f.write(".gz", gzip_member(kData)); },
     {"gunzip", ".gz"},
     2,
     "plughost gunzip: .gz: unknown suffix -- ignored\n",
     nullptr},
    {"a truncated input leaves no output",
     [](const Folder &f) { f.write("cut.gz", gzip_member(kData).substr(0, 40)); },
     {"gunzip", "cut.gz"},
     1,
     "plughost gunzip: cut.gz: unexpected end of file\n",
     [](const Folder &f) { EXPECT_FALSE(f.has("cut")); }},
};

void PrintTo(const Row &row, std::ostream *out) { *out << row.name; }

class SafeOutput : public ::testing::TestWithParam<Row> {};

TEST_P(SafeOutput, LosesNothingItDidNotMake)
{
    const Row &row = GetParam();
    const std::string reason = skip_reason(row.needs);
    if (!reason.empty())
        GTEST_SKIP() << reason;
    Folder folder("safe");
    if (row.setup)
        row.setup(folder);
    Launch launch;
    launch.args = row.args;
    launch.directory = folder.path();
    launch.fileSizeLimit = kFileSizeLimit;
    if ((row.needs & kNonRoot) && running_as_root()) {
        // Root may write anything: the row runs as another user, who owns the folder.
        folder.give_to(kNobody);
        launch.user = kNobody;
    }
    const Outcome outcome = run_plughost(launch);
    EXPECT_EQ(outcome.status, row.status) << outcome.err;
    EXPECT_EQ(outcome.err, row.message);
    if (row.check)
        row.check(folder);
    EXPECT_EQ(folder.leftovers(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, SafeOutput, ::testing::ValuesIn(kRows),
                         [](const auto &info) { return case_name(info.param.name); });

#if !defined(_WIN32)

// A signal in the middle of a run: the command waits, the temporary in its folder
// proves it is writing, and then it is sent the signal.
struct SignalRow {
    const char *verb;
    int signal;
    std::string name;
};

void PrintTo(const SignalRow &row, std::ostream *out) { *out << row.verb << ", SIG" << row.name; }

// Every asynchronous signal whose default action ends the process, for gzip; a few for gunzip.
std::vector<SignalRow> signal_rows()
{
    std::vector<SignalRow> rows = {
        {"gzip", SIGHUP, "HUP"},
        {"gzip", SIGINT, "INT"},
        {"gzip", SIGPIPE, "PIPE"},
        {"gzip", SIGTERM, "TERM"},
        {"gzip", SIGQUIT, "QUIT"},
        {"gzip", SIGALRM, "ALRM"},
        {"gzip", SIGUSR1, "USR1"},
        {"gzip", SIGUSR2, "USR2"},
        {"gzip", SIGVTALRM, "VTALRM"},
        {"gzip", SIGPROF, "PROF"},
        {"gzip", SIGXCPU, "XCPU"},
        {"gzip", SIGXFSZ, "XFSZ"},
        {"gzip", SIGIO, "IO"},
        {"gzip", SIGPWR, "PWR"},
#if defined(SIGSTKFLT)
        {"gzip", SIGSTKFLT, "STKFLT"},
#endif
        {"gunzip", SIGINT, "INT"},
        {"gunzip", SIGTERM, "TERM"},
        {"gunzip", SIGHUP, "HUP"},
    };
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        rows.push_back({"gzip", signal, "RTMIN_" + std::to_string(signal - SIGRTMIN)});
    return rows;
}

class SignalCleanup : public ::testing::TestWithParam<SignalRow> {};

// Waits, without polling, until the command has made its temporary or has ended:
// the folder is watched for new names, and a pipe whose only writer is the child
// (inherited, never written) reads as ended when the child is gone.
class TemporaryWatch {
public:
    explicit TemporaryWatch(const Folder &folder) : folder_(folder)
    {
        watch_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (watch_ >= 0)
            inotify_add_watch(watch_, folder.path().c_str(), IN_CREATE);
        if (pipe(ends_) != 0)
            ends_[0] = ends_[1] = -1;
    }
    ~TemporaryWatch()
    {
        for (int fd : {watch_, ends_[0], ends_[1]})
            if (fd >= 0)
                close(fd);
    }
    bool ready() const { return watch_ >= 0 && ends_[0] >= 0; }

    // Once the child holds the pipe's writing end: true when the temporary appeared.
    bool temporary_appeared()
    {
        close(ends_[1]);
        ends_[1] = -1;
        for (;;) {
            if (!folder_.leftovers().empty())
                return true;
            pollfd waits[2] = {{watch_, POLLIN, 0}, {ends_[0], POLLIN, 0}};
            if (poll(waits, 2, -1) < 0 && errno != EINTR)
                return false;
            if (waits[1].revents != 0)
                return !folder_.leftovers().empty();
            char events[4096];
            while (read(watch_, events, sizeof events) > 0) {
            }
        }
    }

private:
    const Folder &folder_;
    int watch_ = -1;
    int ends_[2] = {-1, -1};
};

TEST_P(SignalCleanup, RemovesTheTemporaryAndDiesOfTheSignal)
{
    const SignalRow &row = GetParam();
    if (row.signal > SIGRTMAX - 2 && std::getenv("KP_EMULATED"))
        GTEST_SKIP() << "qemu-user keeps the two highest real-time signals for itself and cannot pass them on";
    Folder folder("signal");
    // Zeros compress fast but not instantly: long enough to be caught writing.
    const bool gunzip = std::string(row.verb) == "gunzip";
    if (gunzip) {
        // 96 members of 16 MiB of zeros each: 1.5 GiB out of 1.5 MB.
        const std::string member = gzip_member(std::string(16 << 20, '\0'));
        std::string members;
        for (int i = 0; i < 96; ++i)
            members += member;
        folder.write("big.gz", members);
    } else {
        folder.sparse("big", 1536ull << 20);
    }
    Launch launch;
    launch.args = {row.verb, gunzip ? "big.gz" : "big"};
    launch.directory = folder.path();
    launch.fileSizeLimit = 2048ull << 20;
    TemporaryWatch watch(folder);
    ASSERT_TRUE(watch.ready()) << "no folder watch or pipe could be made";
    Started started = start_plughost(launch);
    ASSERT_TRUE(watch.temporary_appeared()) << "the command ended before it was caught writing";
    kill(started.pid, row.signal);
    const Outcome outcome = wait_for(started);
    EXPECT_EQ(outcome.signal, row.signal) << outcome.err;
    EXPECT_EQ(folder.leftovers(), "");
    EXPECT_FALSE(folder.has(gunzip ? "big" : "big.gz"));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalCleanup, ::testing::ValuesIn(signal_rows()),
                         [](const auto &info) { return std::string(info.param.verb) + "_" + info.param.name; });

// A file size limit reached raises SIGXFSZ in the command itself.
TEST(SignalCleanupAtLimit, RemovesTheTemporaryWhenTheFileSizeLimitIsReached)
{
    Folder folder("xfsz");
    std::string noise(1 << 20, '\0');
    uint32_t state = 7;
    for (char &c : noise) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    folder.write("noise", noise);
    Launch launch;
    launch.args = {"gzip", "noise"};
    launch.directory = folder.path();
    launch.fileSizeLimit = 64 << 10;
    const Outcome outcome = run_plughost(launch);
    EXPECT_EQ(outcome.signal, SIGXFSZ) << outcome.err;
    EXPECT_EQ(folder.leftovers(), "");
    EXPECT_FALSE(folder.has("noise.gz"));
}

#else

TEST(SignalCleanup, SkippedOnWindows)
{
    GTEST_SKIP() << "POSIX signals: Windows has no SIGHUP, SIGXFSZ, SIGUSR1 or real-time signals, and no kill to "
                    "send them";
}

#endif

#if defined(KP_WRITE_PAUSE)

// The temporary while the command writes it: readable and writable by the caller
// alone, whatever the umask, so that another user can neither read what is written so
// far nor write into it; the output then gets its final mode before the rename.
struct ModeRow {
    const char *name;
    std::function<void(const Folder &)> setup;
    std::vector<std::string> args;
    int umask;
    const char *output;
    uint32_t mode; // the output's, once complete
};

void PrintTo(const ModeRow &row, std::ostream *out) { *out << row.name; }

std::function<void(const Folder &)> file_of_mode(const std::string &name, const std::string &bytes, uint32_t mode)
{
    return [=](const Folder &f) {
        f.write(name, bytes);
        f.set_mode(name, mode);
    };
}

const std::string kLines = [] {
    std::string lines;
    for (int i = 0; i < 20000; ++i)
        lines += "line " + std::to_string(i * 7919 % 20000) + "\n";
    return lines;
}();

const ModeRow kModeRows[] = {
    {"gzip of a private file", file_of_mode("x", kData, 0600), {"gzip", "x"}, 0, "x.gz", 0600},
    {"gunzip of a group-readable file",
     file_of_mode("x.gz", gzip_member(kData), 0640),
     {"gunzip", "x.gz"},
     0,
     "x",
     0640},
    {"sort -o a new file under umask 000",
     file_of_mode("in", kLines, 0600),
     {"sort", "-o", "new", "in"},
     0,
     "new",
     0666},
    {"sort -o a new file under umask 027",
     file_of_mode("in", kLines, 0600),
     {"sort", "-o", "new", "in"},
     027,
     "new",
     0640},
    {"sort -o an existing file keeps its mode",
     [](const Folder &f) {
         file_of_mode("in", kLines, 0600)(f);
         file_of_mode("old", "old\n", 0604)(f);
     },
     {"sort", "-o", "old", "in"},
     0,
     "old",
     0604},
};

// 0 when `user` can open `path` with `flags`, else the open's errno.
int open_as(int64_t user, const std::string &path, int flags)
{
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(user)) != 0 ||
            setuid(static_cast<uid_t>(user)) != 0)
            _exit(255);
        const int fd = open(path.c_str(), flags);
        _exit(fd >= 0 ? 0 : errno);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class TemporaryMode : public ::testing::TestWithParam<ModeRow> {};

TEST_P(TemporaryMode, IsTheCallersAloneWhileWritten)
{
    if (!running_as_root())
        GTEST_SKIP() << "only root can try the temporary as another user";
    const ModeRow &row = GetParam();
    Folder folder("mode");
    folder.set_mode("", 0755);
    row.setup(folder);
    // Proof that the other user reaches the folder: a file open to all opens for writing.
    folder.write("open-to-all", "");
    folder.set_mode("open-to-all", 0666);
    ASSERT_EQ(open_as(kNobody, folder.path("open-to-all"), O_WRONLY), 0);
    Launch launch;
    launch.args = row.args;
    launch.directory = folder.path();
    launch.fileSizeLimit = kFileSizeLimit;
    launch.creationMask = row.umask;
    preload(launch, KP_WRITE_PAUSE);
    launch.environment.emplace_back("KP_PAUSE_WRITE_PREFIX", ".plughost-");
    Started started = start_plughost(launch);
    const bool paused = wait_until_stopped(started);
    EXPECT_TRUE(paused) << "the command ended before its first write into the temporary";
    if (paused) {
        std::string name = folder.leftovers();
        name = name.substr(0, name.find(' '));
        ASSERT_TRUE(folder.has(name)) << "no temporary while the command writes";
        const std::string temporary = folder.path(name);
        EXPECT_EQ(folder.entries().at(name).mode, 0600u);
        EXPECT_GT(folder.read(name).size(), 0u) << "nothing written yet";
        EXPECT_EQ(open_as(kNobody, temporary, O_RDONLY), EACCES);
        EXPECT_EQ(open_as(kNobody, temporary, O_WRONLY), EACCES);
        kill(started.pid, SIGCONT);
    }
    const Outcome outcome = wait_for(started);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(folder.entries().at(row.output).mode, row.mode);
    EXPECT_EQ(folder.leftovers(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, TemporaryMode, ::testing::ValuesIn(kModeRows),
                         [](const auto &info) { return case_name(info.param.name); });

#else

TEST(TemporaryMode, SkippedHere)
{
    GTEST_SKIP() << "the pause at the first write is a library preloaded into plughost, which only a Linux plughost "
                    "run without an emulator loads (Windows makes its temporary as a plain create does)";
}

#endif

} // namespace
