// Loaded into plughost with LD_PRELOAD: the first fwrite into a file whose name
// starts with KP_PAUSE_WRITE_PREFIX is written and flushed, and then the process
// stops itself (SIGSTOP), so that a test can look at the file while the command is
// still writing it, and let it go on (SIGCONT).
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

using WriteRoutine = size_t (*)(const void *, size_t, size_t, FILE *);

bool is_chosen(FILE *stream)
{
    const char *prefix = getenv("KP_PAUSE_WRITE_PREFIX");
    if (prefix == nullptr || *prefix == '\0')
        return false;
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fileno(stream));
    const ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
    if (n <= 0)
        return false;
    path[n] = '\0';
    const char *slash = strrchr(path, '/');
    const char *name = slash != nullptr ? slash + 1 : path;
    return strncmp(name, prefix, strlen(prefix)) == 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) size_t fwrite(const void *bytes, size_t size, size_t count,
                                                                FILE *stream)
{
    static const auto real = reinterpret_cast<WriteRoutine>(dlsym(RTLD_NEXT, "fwrite"));
    static bool paused = false;
    const size_t written = real(bytes, size, count, stream);
    if (!paused && is_chosen(stream)) {
        paused = true;
        fflush(stream);
        raise(SIGSTOP);
    }
    return written;
}
