// Starting plughost (and the peer programs it is compared with) from the tests.
// plughost starts through the flavour's runner when there is one (an emulator for a
// cross-built Linux flavour); a Windows test program starts plughost.exe directly.
// Every plughost run asks the command to fail when its host references do not
// balance at exit, so every command test also checks the accounting.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace command_test {

struct Launch {
    std::string plughost;          // a copy of plughost to run instead of the build's
    std::vector<std::string> args; // after the program's name
    std::string directory;         // working folder; empty: the test's
    std::string input;             // file read as standard input; empty: an empty input
    std::string output;            // file standard output goes to; empty: captured in Outcome::out
    std::vector<std::pair<std::string, std::string>> environment; // set for the run
    uint64_t fileSizeLimit = 0;                                   // RLIMIT_FSIZE in bytes (not on Windows); 0: none
    uint64_t addressSpaceLimit = 0;                               // RLIMIT_AS in bytes (not on Windows); 0: none
    bool ignoreSigpipe = false;                                   // start with SIGPIPE ignored (not on Windows)
    int64_t user = -1;         // run as this user and group id, from root (not on Windows)
    int stdinDescriptor = -1;  // given as standard input instead of `input` (not on Windows)
    bool closedStdin = false;  // standard input closed instead (not on Windows)
    int stderrDescriptor = -1; // given as standard error, which Outcome::err then lacks (not on Windows)
    int stdoutDescriptor = -1; // given as standard output instead of `output` (not on Windows)
    int creationMask = -1;     // the umask for the run (not on Windows); -1: the test's
};

struct Outcome {
    int status = -1; // exit status; -1 when a signal ended it
    int signal = 0;  // the signal that ended it
    std::string out; // standard output, unless Launch::output took it
    std::string err; // standard error
};

std::string plughost_path();

// Runs plughost and waits for it.
Outcome run_plughost(const Launch &launch);
// Runs a program of this machine (gzip, sort) found on the PATH.
Outcome run_program(const std::string &program, const Launch &launch);
bool have_program(const std::string &program);

#if !defined(_WIN32)
// True when a process held to RLIMIT_AS `limit` cannot allocate `limit` bytes:
// what a test relying on that cap proves before it runs.
bool address_space_limit_holds(uint64_t limit);
#endif

#if !defined(_WIN32)
// Preloads `library`, a module the tests build, into the run (with the sanitizer's
// runtime, when there is one, content not to be loaded first).
void preload(Launch &launch, const std::string &library);

// plughost started and not yet waited for.
struct Started {
    int pid = -1;
    std::string outFile, errFile;
    bool captured = false;
    int ended = -1; // the wait status once it ended, while not yet waited for by wait_for
};
Started start_plughost(const Launch &launch);
// A program of this machine found on the PATH, started and not yet waited for.
Started start_program(const std::string &program, const Launch &launch);
Outcome wait_for(Started &started);
// Waits until it stops (SIGSTOP) or ends; true when it stopped.
bool wait_until_stopped(Started &started);
#endif

} // namespace command_test
