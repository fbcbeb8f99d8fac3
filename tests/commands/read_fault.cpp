// Loaded into plughost with LD_PRELOAD: read(2) of one file gives the bytes it has up
// to KP_FAIL_READ_AFTER, then fails with EIO, as a failing disk does: every later
// read, or with KP_FAIL_READ_ONCE=1 that one read only, the next ones going on
// from where it failed, as a flaky disk does. The file is standard input, or the
// one KP_FAIL_READ_PATH names (the same device and inode).
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ReadRoutine = ssize_t (*)(int, void *, size_t);

bool is_chosen(int fd)
{
    const char *path = getenv("KP_FAIL_READ_PATH");
    if (path == nullptr || *path == '\0')
        return fd == STDIN_FILENO;
    struct stat chosen, open;
    return stat(path, &chosen) == 0 && fstat(fd, &open) == 0 && chosen.st_dev == open.st_dev &&
           chosen.st_ino == open.st_ino;
}

} // namespace

extern "C" __attribute__((visibility("default"))) ssize_t read(int fd, void *bytes, size_t size)
{
    static const auto real = reinterpret_cast<ReadRoutine>(dlsym(RTLD_NEXT, "read"));
    static uint64_t left = [] {
        const char *after = getenv("KP_FAIL_READ_AFTER");
        return after != nullptr ? strtoull(after, nullptr, 10) : 0;
    }();
    static const bool once = [] {
        const char *value = getenv("KP_FAIL_READ_ONCE");
        return value != nullptr && *value == '1';
    }();
    static bool failed = false;
    if (!is_chosen(fd) || (once && failed))
        return real(fd, bytes, size);
    if (left == 0) {
        failed = true;
        errno = EIO;
        return -1;
    }
    const ssize_t got = real(fd, bytes, size < left ? size : static_cast<size_t>(left));
    if (got > 0)
        left -= static_cast<uint64_t>(got);
    return got;
}
