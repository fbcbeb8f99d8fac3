/*
 * Runs a command as a child process and turns its end into an exit status or signal plus the text
 * it wrote. A Launch is turned into a list of words, the child takes its folder, streams and
 * environment from that Launch, and output not sent elsewhere goes to temporary files that are
 * read back and removed. On POSIX, starting and waiting are separate steps joined by a Started, so
 * a test can act on the running child in between; wait_for comes last, since it collects the
 * status and removes the files. On Windows one call does both.
 */
#include "run_command.h"

#include "folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace command_test {

namespace {

#if !defined(_WIN32)
// The runner prefix, split into words.
std::vector<std::string> runner()
{
    std::vector<std::string> words;
    std::istringstream in(PLUGHOST_RUNNER);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}
#endif

std::string capture_file(const char *what) { return temporary_name("run", what); }

// The runner's words come first, so that the runner is the program started and plughost its
// argument; with an empty PLUGHOST_RUNNER plughost itself is the first word.
std::vector<std::string> plughost_words(const Launch &launch)
{
    std::vector<std::string> words;
#if !defined(_WIN32)
    words = runner();
#endif
    words.push_back(launch.plughost.empty() ? plughost_path() : launch.plughost);
    words.insert(words.end(), launch.args.begin(), launch.args.end());
    return words;
}

// Works on its own copy, so the caller's Launch stays as it was. The entry goes last, and since
// entries are applied in order it wins over an earlier one of the same name.
Launch checked(Launch launch)
{
    launch.environment.emplace_back("PLUGHOST_CHECK_REFERENCES", "1");
    return launch;
}

#if defined(_WIN32)

// Quotes one word for a Windows command line, where backslashes are special only before a quote.
// One backslash followed by a quote becomes 2 * 1 + 1 = 3 backslashes and the quote; a backslash
// before an ordinary letter stays single.
std::string quoted(const std::string &word)
{
    if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos)
        return word;
    std::string q = "\"";
    size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        q.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        q.push_back(c);
    }
    // Backslashes at the end stand before the closing quote, so they are doubled: a word ending in
    // one gets two, and the quote still closes the word.
    q.append(2 * backslashes, '\\');
    return q + "\"";
}

HANDLE inheritable(const std::string &path, bool write)
{
    // TRUE makes the handle inheritable; without it the child could not use it as a standard
    // stream.
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE h = CreateFileA(path.empty() ? "NUL" : path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa,
                           write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + path);
    return h;
}

Outcome run_words(const std::vector<std::string> &words, const Launch &launch)
{
    std::string line;
    for (const std::string &w : words)
        line += (line.empty() ? "" : " ") + quoted(w);
    const std::string outFile = launch.output.empty() ? capture_file("out") : launch.output;
    const std::string errFile = capture_file("err");
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = inheritable(launch.input, false);
    si.hStdOutput = inheritable(outFile, true);
    si.hStdError = inheritable(errFile, true);
    // The child inherits the environment; what the launch sets is put back afterwards.
    std::vector<std::pair<std::string, std::string>> saved;
    for (const auto &[name, value] : launch.environment) {
        char old[32768];
        DWORD n = GetEnvironmentVariableA(name.c_str(), old, sizeof old);
        saved.emplace_back(name, n > 0 ? std::string(old, n) : std::string());
        SetEnvironmentVariableA(name.c_str(), value.c_str());
    }
    PROCESS_INFORMATION pi = {};
    // With no application name given, the program is taken from the first word of the line. The
    // line is passed as writable memory, which CreateProcess asks for.
    const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        launch.directory.empty() ? nullptr : launch.directory.c_str(), &si, &pi);
    for (const auto &[name, value] : saved)
        SetEnvironmentVariableA(name.c_str(), value.empty() ? nullptr : value.c_str());
    CloseHandle(si.hStdInput);
    CloseHandle(si.hStdOutput);
    CloseHandle(si.hStdError);
    Outcome outcome;
    // When the process could not be started, the status stays at its default of -1.
    if (started) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        outcome.status = static_cast<int>(code);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    if (launch.output.empty()) {
        outcome.out = read_file(outFile);
        fs::remove(outFile);
    }
    // Standard error is a text stream on Windows; the tests compare lines.
    for (char c : read_file(errFile))
        if (c != '\r')
            outcome.err.push_back(c);
    fs::remove(errFile);
    return outcome;
}

#else

// Runs only in the forked child, so failure ends it with _exit, which skips the exit handlers and
// stream flushing inherited from the test.
int open_or_die(const std::string &path, int flags)
{
    const int fd = open(path.c_str(), flags, 0666);
    if (fd < 0)
        _exit(127);
    return fd;
}

Started start_words(const std::vector<std::string> &words, const Launch &launch)
{
    Started s;
    // Only a captured output is read back and removed by wait_for; a file the launch named is left
    // for the test to look at.
    s.captured = launch.output.empty() && launch.stdoutDescriptor < 0;
    s.outFile = s.captured ? capture_file("out") : launch.output;
    s.errFile = capture_file("err");
    // Written out before the fork, so that the child does not start with a copy of the test's
    // pending output.
    fflush(nullptr);
    s.pid = fork();
    if (s.pid < 0)
        throw std::runtime_error("fork failed");
    if (s.pid > 0)
        return s;
    // The child: nothing here may return into the test.
    if (!launch.directory.empty() && chdir(launch.directory.c_str()) != 0)
        _exit(127);
    // A row that ends in a signal leaves no core file in its folder.
    const struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (launch.fileSizeLimit != 0) {
        const struct rlimit limit = {launch.fileSizeLimit, launch.fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (launch.addressSpaceLimit != 0) {
        const struct rlimit limit = {launch.addressSpaceLimit, launch.addressSpaceLimit};
        setrlimit(RLIMIT_AS, &limit);
    }
    // An ignored signal stays ignored across exec, so the default is set explicitly rather than
    // left to what the test program inherited.
    signal(SIGPIPE, launch.ignoreSigpipe ? SIG_IGN : SIG_DFL);
    // Set before the files below are opened, so it also applies to those the child creates: under
    // 027, mode 0666 becomes 0640.
    if (launch.creationMask >= 0)
        umask(static_cast<mode_t>(launch.creationMask));
    const int in = launch.stdinDescriptor >= 0
                       ? launch.stdinDescriptor
                       : open_or_die(launch.input.empty() ? "/dev/null" : launch.input, O_RDONLY);
    const int out = launch.stdoutDescriptor >= 0 ? launch.stdoutDescriptor
                                                 : open_or_die(s.outFile, O_WRONLY | O_CREAT | O_TRUNC);
    const int err = launch.stderrDescriptor >= 0 ? launch.stderrDescriptor
                                                 : open_or_die(s.errFile, O_WRONLY | O_CREAT | O_TRUNC);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Closed only after the opens and dup2 calls: an earlier close would let open hand out
    // descriptor 0 again, or dup2 fill it.
    if (launch.closedStdin)
        close(0);
    for (const auto &[name, value] : launch.environment)
        setenv(name.c_str(), value.c_str(), 1);
    // Groups and group id change while the process is still root, as setuid gives up the right to
    // change them. The streams are already open by now, so this user needs no access to their
    // paths.
    if (launch.user >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(launch.user)) != 0 ||
                             setuid(static_cast<uid_t>(launch.user)) != 0))
        _exit(126);
    std::vector<char *> argv;
    for (const std::string &w : words)
        argv.push_back(const_cast<char *>(w.c_str()));
    argv.push_back(nullptr);
    // The search uses the PATH as set above, launch entries included. It returns only on failure,
    // which the test then sees as status 127.
    execvp(argv[0], argv.data());
    _exit(127);
}

#endif

} // namespace

std::string plughost_path() { return PLUGHOST_PATH; }

#if !defined(_WIN32)

Started start_plughost(const Launch &launch) { return start_words(plughost_words(launch), checked(launch)); }

// For "/b/my dir/libp.so" this sets LD_PRELOAD to "libp.so" and LD_LIBRARY_PATH to "/b/my dir".
// The sanitizer option is added after the test's own ASAN_OPTIONS, since the entry replaces that
// variable in the child.
void preload(Launch &launch, const std::string &library)
{
    const char *asan = getenv("ASAN_OPTIONS");
    // LD_PRELOAD splits on spaces: the library goes by its bare name, found through
    // LD_LIBRARY_PATH, so that a build folder may hold a space.
    const fs::path path(library);
    launch.environment.emplace_back("LD_PRELOAD", path.filename().string());
    launch.environment.emplace_back("LD_LIBRARY_PATH", path.parent_path().string());
    launch.environment.emplace_back("ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0");
}

// A stopped child must be continued before wait_for, which waits for its end and would otherwise
// block. False means that it ended or that the wait failed.
bool wait_until_stopped(Started &started)
{
    int status = 0;
    if (waitpid(started.pid, &status, WUNTRACED) != started.pid)
        return false;
    if (WIFSTOPPED(status))
        return true;
    // This waitpid has already reaped the child, so its status is kept for wait_for, which could
    // not collect it a second time.
    started.ended = status;
    return false;
}

Outcome wait_for(Started &started)
{
    int status = started.ended;
    Outcome outcome;
    // -1 means not yet reaped. If the wait fails, the outcome keeps status -1 and signal 0, so
    // neither field claims a normal end.
    if (status != -1 || waitpid(started.pid, &status, 0) == started.pid) {
        if (WIFEXITED(status))
            outcome.status = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            outcome.signal = WTERMSIG(status);
    }
    if (started.captured) {
        outcome.out = read_file(started.outFile);
        fs::remove(started.outFile);
    }
    outcome.err = read_file(started.errFile);
    fs::remove(started.errFile);
    return outcome;
}

Outcome run_plughost(const Launch &launch)
{
    Started started = start_plughost(launch);
    return wait_for(started);
}

// Unlike start_plughost, this adds neither the runner nor the reference check.
Started start_program(const std::string &program, const Launch &launch)
{
    std::vector<std::string> words = {program};
    words.insert(words.end(), launch.args.begin(), launch.args.end());
    return start_words(words, launch);
}

Outcome run_program(const std::string &program, const Launch &launch)
{
    Started started = start_program(program, launch);
    return wait_for(started);
}

// Tries the limit in a forked child, so the test's own address space stays unrestricted. The child
// exits with 0 when malloc is refused, 1 when it succeeds and 2 when the limit could not be set;
// only 0 counts as holding.
bool address_space_limit_holds(uint64_t limit)
{
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const struct rlimit cap = {limit, limit};
        if (setrlimit(RLIMIT_AS, &cap) != 0)
            _exit(2);
        void *block = malloc(static_cast<size_t>(limit));
        _exit(block == nullptr ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Looks through the PATH folders in order, skipping empty entries; an unset PATH finds nothing.
bool have_program(const std::string &program)
{
    const char *path = getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((fs::path(folder) / program).c_str(), X_OK) == 0)
            return true;
    return false;
}

#else

Outcome run_plughost(const Launch &launch) { return run_words(plughost_words(launch), checked(launch)); }

Outcome run_program(const std::string &program, const Launch &launch)
{
    std::vector<std::string> words = {program};
    words.insert(words.end(), launch.args.begin(), launch.args.end());
    return run_words(words, launch);
}

bool have_program(const std::string &)
{
    // The peers are Linux programs; a Windows test cannot start them.
    return false;
}

#endif

} // namespace command_test
