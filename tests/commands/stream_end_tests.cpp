// Where plughost's standard streams end up: a closed pipe ends the command as it
// would any tool (SIGPIPE, or with the signal ignored status 1 and one line), and
// compressed data neither goes to a terminal nor comes from one without -f.
#include <gtest/gtest.h>

#include "folder.h"
#include "run_command.h"
#include "zlib_data.h"

#if !defined(_WIN32)
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace command_test;

namespace {

#if !defined(_WIN32)

// The printer below reads the first two arguments, so a row needs at least two.
struct PipeCase {
    std::vector<std::string> args;
    // Differs by verb: the rows expect 2 from sort and 1 from gzip and gunzip.
    int statusWhenIgnored;
};

void PrintTo(const PipeCase &c, std::ostream *out) { *out << c.args[0] << " " << c.args[1]; }

class ClosedPipe : public ::testing::TestWithParam<PipeCase> {};

TEST_P(ClosedPipe, DiesOfSigpipeOrSaysSoOnce)
{
    Folder folder("pipe");
    std::string lines;
    // Scatters the numbers so that sort has real work: i = 13 gives 102947 % 100003 = 2944. The
    // largest product, 199999 * 7919 = 1583792081, still fits a 32-bit int.
    for (int i = 0; i < 200000; ++i)
        lines += std::to_string(i * 7919 % 100003) + "\n";
    folder.write("x", lines);
    folder.write("x.gz", gzip_member(lines));
    for (bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE default");
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        // Closed before the launch, so neither the test nor the command holds a read end and the
        // first write to the pipe must fail. Closing it later would let some writes succeed first.
        close(ends[0]); // nobody reads
        Launch launch;
        launch.args = GetParam().args;
        launch.directory = folder.path();
        launch.stdoutDescriptor = ends[1];
        launch.ignoreSigpipe = ignored;
        Started started = start_plughost(launch);
        // The command has its own copy by now; keeping this one would leak a descriptor in each
        // round.
        close(ends[1]);
        const Outcome outcome = wait_for(started);
        if (ignored) {
            EXPECT_EQ(outcome.status, GetParam().statusWhenIgnored);
            // The count matters most for the row with two inputs, where a message for each of them
            // would give two lines.
            EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
            EXPECT_NE(outcome.err.find("stdout: Broken pipe"), std::string::npos) << outcome.err;
        } else {
            // With the default action the signal kills the process, so there is no exit status to
            // compare, just the signal's number.
            EXPECT_EQ(outcome.signal, SIGPIPE) << outcome.err;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Verbs, ClosedPipe,
                         ::testing::Values(PipeCase{{"gzip", "-c", "x"}, 1}, PipeCase{{"gunzip", "-c", "x.gz"}, 1},
                                           PipeCase{{"sort", "x"}, 2}, PipeCase{{"gzip", "-c", "x", "x"}, 1}));

// A pseudo-terminal: the master stays with the test, the slave is the command's stream.
class Terminal {
public:
    Terminal()
    {
        // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
        // process.
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        // The slave can be opened only after grantpt and unlockpt. If a step fails, slave_ stays
        // -1, which the tests take as a reason to skip.
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
            slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    }
    ~Terminal()
    {
        if (slave_ >= 0)
            close(slave_);
        if (master_ >= 0)
            close(master_);
    }
    // Negative when no terminal could be set up, so check it before handing it to a command. The
    // descriptor belongs to this object and closes with it.
    int slave() const { return slave_; }
    int master() const { return master_; }

private:
    int master_ = -1;
    int slave_ = -1;
};

struct TerminalCase {
    const char *name;
    std::vector<std::string> args;
    bool terminalIn; // else the terminal is standard output
    int status;
    // Compared with the whole of standard error, so an empty string demands silence.
    const char *message;
};

void PrintTo(const TerminalCase &c, std::ostream *out) { *out << c.name; }

class AtATerminal : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(AtATerminal, RefusesCompressedDataUnlessForced)
{
    const TerminalCase &c = GetParam();
    Terminal terminal;
    if (terminal.slave() < 0)
        GTEST_SKIP() << "no pseudo-terminal could be opened here";
    Folder folder("tty");
    folder.write("x", "hi\n");
    folder.write("x.gz", gzip_member("hi\n"));
    // x already has x.gz beside it; y leaves gzip without -c a free output name, so that row tests
    // the terminal check and not an existing output.
    folder.write("y", "hi\n");
    Launch launch;
    launch.args = c.args;
    launch.directory = folder.path();
    if (c.terminalIn)
        launch.stdinDescriptor = terminal.slave();
    else
        launch.stdoutDescriptor = terminal.slave();
    const Outcome outcome = run_plughost(launch);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_EQ(outcome.err, c.message);
}

// What counts is where compressed data would travel. gzip y writes it to a file and gunzip -c
// sends plain text to the terminal, so both pass without -f, while gunzip -t is refused because it
// would read compressed input from the terminal.
const TerminalCase kTerminalCases[] = {
    {"gzip of standard input to a terminal",
     {"gzip"},
     false,
     1,
     "plughost gzip: compressed data not written to a terminal. Use -f to force compression.\n"
     "Try 'plughost gzip --help' for more information.\n"},
    {"gzip -c to a terminal",
     {"gzip", "-c", "x"},
     false,
     1,
     "plughost gzip: compressed data not written to a terminal. Use -f to force compression.\n"
     "Try 'plughost gzip --help' for more information.\n"},
    {"gzip -cf to a terminal", {"gzip", "-cf", "x"}, false, 0, ""},
    {"gzip of a file beside a terminal", {"gzip", "y"}, false, 0, ""},
    {"gunzip from a terminal",
     {"gunzip"},
     true,
     1,
     "plughost gunzip: compressed data not read from a terminal. Use -f to force decompression.\n"
     "Try 'plughost gunzip --help' for more information.\n"},
    {"gunzip -t from a terminal",
     {"gunzip", "-t"},
     true,
     1,
     "plughost gunzip: compressed data not read from a terminal. Use -f to force decompression.\n"
     "Try 'plughost gunzip --help' for more information.\n"},
    {"gunzip -c to a terminal", {"gunzip", "-c", "x.gz"}, false, 0, ""},
};

// No index is added here, so the names must still differ after case_name.
INSTANTIATE_TEST_SUITE_P(Cases, AtATerminal, ::testing::ValuesIn(kTerminalCases),
                         [](const auto &info) { return case_name(info.param.name); });

// What a run of gzip -c on a large input shows on a terminal as its standard error.
std::string progress_shown(const std::vector<std::string> &args)
{
    Terminal terminal;
    // A marker the caller compares against, because a skip has to be issued from the test body
    // itself.
    if (terminal.slave() < 0)
        return "no terminal";
    Folder folder("progress");
    // 80 MiB passes the first 64 MiB mark but not the second at 128 MiB, so one progress line is
    // due.
    folder.sparse("big", 80ull << 20); // a progress line at every 64 MiB
    Launch launch;
    launch.args = args;
    launch.directory = folder.path();
    launch.stderrDescriptor = terminal.slave();
    launch.fileSizeLimit = 64ull << 20;
    const Outcome outcome = run_plughost(launch);
    EXPECT_EQ(outcome.status, 0);
    std::string shown;
    // The test still holds the slave open, so a blocking read would wait forever once the output
    // is drained. Non-blocking, it returns -1 and ends the loop below. Reading after the command
    // has ended works because a progress line fits in the terminal's own buffer.
    fcntl(terminal.master(), F_SETFL, O_NONBLOCK);
    char bytes[4096];
    for (ssize_t n; (n = read(terminal.master(), bytes, sizeof bytes)) > 0;)
        shown.append(bytes, static_cast<size_t>(n));
    return shown;
}

TEST(ProgressLine, ShownOnATerminalUnlessQuiet)
{
    const std::string shown = progress_shown({"gzip", "-c", "big"});
    if (shown == "no terminal")
        GTEST_SKIP() << "no pseudo-terminal could be opened here";
    EXPECT_NE(shown.find("plughost gzip: big"), std::string::npos) << shown;
    // The same run with -q must leave the terminal empty, which shows that the text found above
    // was the progress line and not some other message.
    EXPECT_EQ(progress_shown({"gzip", "-qc", "big"}), "");
}

#else

TEST(StreamEnds, SkippedOnWindows)
{
    GTEST_SKIP() << "closed pipes end in SIGPIPE and terminals are pseudo-terminals only on POSIX systems";
}

#endif

} // namespace
