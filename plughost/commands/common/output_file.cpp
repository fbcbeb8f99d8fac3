#include "output_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "messages.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/utime.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace command {

namespace {

// The temporary being written, for the signal handler: a fixed buffer, since the
// handler may only call async-signal-safe routines.
char gTemporary[4096];
volatile std::sig_atomic_t gHaveTemporary = 0;

void remember_temporary(const std::string &path)
{
    gHaveTemporary = 0;
    if (path.size() < sizeof gTemporary) {
        memcpy(gTemporary, path.c_str(), path.size() + 1);
        gHaveTemporary = 1;
    }
}

void forget_temporary() { gHaveTemporary = 0; }

extern "C" void on_fatal_signal(int signal)
{
    if (gHaveTemporary)
#if defined(_WIN32)
        _unlink(gTemporary);
#else
        unlink(gTemporary);
#endif
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Every asynchronous signal whose default action ends the process; not those that
// mean a fault of the program itself (ILL, TRAP, ABRT, BUS, FPE, SEGV, SYS), nor
// KILL and STOP, which cannot be caught. The real-time signals are added at run time.
const int kFatalSignals[] = {
    SIGINT,    SIGTERM,
#if !defined(_WIN32)
    SIGHUP,    SIGPIPE, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,
#if defined(SIGPWR)
    SIGPWR,
#endif
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
#endif
};

#if defined(_WIN32)

std::string windows_reason(DWORD code)
{
    char text[256];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                             sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.'))
        --n;
    return n > 0 ? std::string(text, n) : "error " + std::to_string(code);
}

unsigned long process_id() { return GetCurrentProcessId(); }

int create_exclusive(const std::string &path)
{
    return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

#else

unsigned long process_id() { return static_cast<unsigned long>(getpid()); }

// Readable and writable by the caller alone until commit gives the output its final mode.
int create_exclusive(const std::string &path)
{
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

// The mode a plain create gives a new file: 0666 less the umask, which can only be
// read by setting it.
mode_t plain_creation_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

#endif

// Gives the open temporary the mode of a new file, the temporary's own being the caller's alone.
void give_plain_mode(FILE *stream)
{
#if defined(_WIN32)
    (void)stream;
#else
    fchmod(fileno(stream), plain_creation_mode());
#endif
}

// Gives the open temporary what the output should keep of its input.
void copy_attributes(FILE *stream, const FileInfo &like, bool withTimes)
{
#if defined(_WIN32)
    struct __utimbuf64 times = {like.accessed.seconds, like.modified.seconds};
    if (withTimes)
        _futime64(_fileno(stream), &times);
#else
    const int fd = fileno(stream);
    // The group first, so that the permission bits are not set for a group they were not meant for.
    if (fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(like.group)) != 0) {
        // Not a member of that group: the file keeps the caller's.
    }
    fchmod(fd, static_cast<mode_t>(like.permissions));
    if (fchown(fd, static_cast<uid_t>(like.owner), static_cast<gid_t>(-1)) != 0) {
        // Only a privileged user may give a file away.
    }
    const struct timespec times[2] = {{static_cast<time_t>(like.accessed.seconds), like.accessed.nanoseconds},
                                      {static_cast<time_t>(like.modified.seconds), like.modified.nanoseconds}};
    if (withTimes)
        futimens(fd, times);
#endif
}

// Renames the complete temporary over `path`; false with a reason.
bool replace(const std::string &temporary, const std::string &path, std::string &reason)
{
#if defined(_WIN32)
    if (MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    DWORD error = GetLastError();
    // Windows will not replace a read-only file, which -f replaces (as a rename does elsewhere).
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
        if (MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
            return true;
        error = GetLastError();
        SetFileAttributesA(path.c_str(), attributes);
    }
    reason = windows_reason(error);
    return false;
#else
    if (rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    reason = system_reason(errno);
    return false;
#endif
}

// Waits until the file's data is on the disk; false with errno set.
bool sync_data(FILE *stream)
{
#if defined(_WIN32)
    return _commit(_fileno(stream)) == 0;
#else
    return fsync(fileno(stream)) == 0;
#endif
}

// Waits until the folder's names are on the disk (Windows has no such call).
void sync_folder(const std::string &path)
{
#if !defined(_WIN32)
    std::string folder = fs::path(path).parent_path().string();
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
#else
    (void)path;
#endif
}

// A signal ignored at start stays ignored.
void catch_fatal_signal(int signal)
{
    void (*previous)(int) = std::signal(signal, on_fatal_signal);
    if (previous == SIG_IGN)
        std::signal(signal, SIG_IGN);
}

} // namespace

void remove_temporary_on_signals()
{
    for (int signal : kFatalSignals)
        catch_fatal_signal(signal);
#if defined(SIGRTMIN)
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        catch_fatal_signal(signal);
#endif
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::create(const std::string &path)
{
    static std::atomic<unsigned> serial{0};
    path_ = path;
    const fs::path folder = fs::path(path).parent_path();
    const auto salt = static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = ".plughost-" + std::to_string(process_id()) + "-" + std::to_string(++serial) + "-" +
                                 std::to_string((salt >> (attempt % 16)) % 1000000);
        const std::string temporary = (folder / name).string();
        // Remembered before it exists, so that no signal can leave it behind.
        remember_temporary(temporary);
        const int fd = create_exclusive(temporary);
        if (fd < 0) {
            forget_temporary();
            if (errno == EEXIST)
                continue;
            report(path, system_reason(errno));
            return false;
        }
#if defined(_WIN32)
        stream_ = _fdopen(fd, "wb");
#else
        stream_ = fdopen(fd, "wb");
#endif
        temporary_ = temporary;
        if (stream_ == nullptr) {
            report(path, system_reason(errno));
            discard();
            return false;
        }
        return true;
    }
    report(path, "cannot make a temporary name in its folder");
    return false;
}

bool OutputFile::commit(const FileInfo *like, Keep keep)
{
    bool written = fflush(stream_) == 0;
    int error = errno;
    if (written && like != nullptr)
        copy_attributes(stream_, *like, keep == kEverything);
    else if (written)
        give_plain_mode(stream_);
    if (written && sync_ && !sync_data(stream_)) {
        written = false;
        error = errno;
    }
    if (fclose(stream_) != 0 && written) {
        written = false;
        error = errno;
    }
    stream_ = nullptr;
    if (!written) {
        report(path_, system_reason(error));
        discard();
        return false;
    }
    std::string reason;
    if (!replace(temporary_, path_, reason)) {
        report(path_, reason);
        discard();
        return false;
    }
    temporary_.clear();
    forget_temporary();
    if (sync_)
        sync_folder(path_);
#if defined(_WIN32)
    // Windows keeps only the read-only bit, set once the output has its name.
    if (like != nullptr && (like->permissions & 0200) == 0)
        _chmod(path_.c_str(), _S_IREAD);
#endif
    return true;
}

void OutputFile::discard()
{
    if (stream_ != nullptr) {
        fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporary_.empty()) {
        std::error_code ignored;
        fs::remove(temporary_, ignored);
        temporary_.clear();
    }
    forget_temporary();
}

} // namespace command
