#include "files.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

#include "messages.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace command {

namespace {

#if defined(_WIN32)

using Stat = struct _stat64;

FileIdentity identity_of_handle(HANDLE handle)
{
    FileIdentity id;
    BY_HANDLE_FILE_INFORMATION information;
    if (handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &information)) {
        id.volume = information.dwVolumeSerialNumber;
        id.index = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
        id.known = true;
    }
    return id;
}

FileIdentity identity_of_path(const std::string &path)
{
    HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    FileIdentity id = identity_of_handle(handle);
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    return id;
}

void fill(const Stat &st, FileInfo &info)
{
    info.regular = (st.st_mode & _S_IFMT) == _S_IFREG;
    info.directory = (st.st_mode & _S_IFMT) == _S_IFDIR;
    info.permissions = st.st_mode & 0777;
    info.size = static_cast<uint64_t>(st.st_size);
    info.accessed = {st.st_atime, 0};
    info.modified = {st.st_mtime, 0};
}

#else

using Stat = struct stat;

FileIdentity identity_of(const Stat &st)
{
    FileIdentity id;
    id.volume = static_cast<uint64_t>(st.st_dev);
    id.index = static_cast<uint64_t>(st.st_ino);
    id.known = true;
    return id;
}

void fill(const Stat &st, FileInfo &info)
{
    info.regular = S_ISREG(st.st_mode);
    info.directory = S_ISDIR(st.st_mode);
    info.symbolicLink = S_ISLNK(st.st_mode);
    info.links = static_cast<uint64_t>(st.st_nlink);
    info.permissions = st.st_mode & 0777;
    info.special = st.st_mode & 07000;
    info.size = static_cast<uint64_t>(st.st_size);
    info.owner = st.st_uid;
    info.group = st.st_gid;
    info.accessed = {st.st_atim.tv_sec, st.st_atim.tv_nsec};
    info.modified = {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    info.identity = identity_of(st);
}

// The descriptor for reading, made blocking for the reads; -1 with errno set. Unless
// told to wait, it is opened without waiting, which a FIFO without a writer would do.
int open_for_reading(const std::string &path, InputFile::Fifo fifo)
{
    const int wait = fifo == InputFile::kWaitForWriter ? 0 : O_NONBLOCK;
    const int fd = ::open(path.c_str(), O_RDONLY | wait | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

#if defined(__GLIBC__)

// glibc's streams read through an internal entry; this one calls read(2) itself,
// so that whatever traces or interposes the system's read sees every read of an input.
struct Descriptor {
    int fd;
    bool owned;
};

ssize_t read_descriptor(void *cookie, char *bytes, size_t size)
{
    ssize_t n;
    do
        n = ::read(static_cast<Descriptor *>(cookie)->fd, bytes, size);
    while (n < 0 && errno == EINTR);
    return n;
}

int close_descriptor(void *cookie)
{
    auto *d = static_cast<Descriptor *>(cookie);
    const int status = d->owned ? close(d->fd) : 0;
    delete d;
    return status;
}

FILE *stream_of(int fd, bool owned)
{
    const cookie_io_functions_t io = {read_descriptor, nullptr, nullptr, close_descriptor};
    auto *d = new Descriptor{fd, owned};
    FILE *stream = fopencookie(d, "rb", io);
    if (stream == nullptr)
        delete d;
    return stream;
}

#else

FILE *stream_of(int fd, bool owned) { return owned ? fdopen(fd, "rb") : stdin; }

#endif

#endif

} // namespace

bool file_info(const std::string &path, bool followLinks, FileInfo &info)
{
    info = FileInfo();
#if defined(_WIN32)
    (void)followLinks;
    Stat st;
    if (_stat64(path.c_str(), &st) != 0)
        return false;
    fill(st, info);
    info.identity = identity_of_path(path);
#else
    Stat st;
    if ((followLinks ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0)
        return false;
    fill(st, info);
#endif
    return true;
}

bool may_write_file(const std::string &path)
{
#if defined(_WIN32)
    return _access(path.c_str(), 2) == 0;
#else
    return access(path.c_str(), W_OK) == 0;
#endif
}

std::string link_target(const std::string &path)
{
    // The system's own limit on the links one name may go through.
    constexpr int kMostLinks = 40;
    std::filesystem::path resolved = path;
    for (int hop = 0; hop < kMostLinks; ++hop) {
        FileInfo own;
        std::error_code failure;
        if (!file_info(resolved.string(), false, own) || !own.symbolicLink)
            break;
        const std::filesystem::path to = std::filesystem::read_symlink(resolved, failure);
        if (failure)
            break;
        resolved = to.is_absolute() ? to : resolved.parent_path() / to;
    }
    return resolved.string();
}

bool is_standard_output(const FileInfo &info)
{
    FileInfo out;
    Stat st;
#if defined(_WIN32)
    if (_fstat64(_fileno(stdout), &st) != 0)
        return false;
    fill(st, out);
    out.identity = identity_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout))));
#else
    if (fstat(STDOUT_FILENO, &st) != 0)
        return false;
    fill(st, out);
#endif
    return out.identity.same_as(info.identity);
}

InputFile::~InputFile()
{
    if (stream_ != nullptr && stream_ != stdin)
        fclose(stream_);
}

#if defined(_WIN32)

bool InputFile::open(const std::string &path, Fifo)
{
    // Windows has no FIFOs.
    name_ = path == "-" ? "stdin" : path;
    stream_ = path == "-" ? stdin : fopen(path.c_str(), "rb");
    if (stream_ == nullptr) {
        report(name_, system_reason(errno));
        return false;
    }
    // What the open file is, not what the name may have become since.
    Stat st;
    if (_fstat64(_fileno(stream_), &st) == 0)
        fill(st, info_);
    info_.identity = identity_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream_))));
    return true;
}

#else

bool InputFile::open(const std::string &path, Fifo fifo)
{
    const bool standardInput = path == "-";
    name_ = standardInput ? "stdin" : path;
    const int fd = standardInput ? STDIN_FILENO : open_for_reading(path, fifo);
    stream_ = fd < 0 ? nullptr : stream_of(fd, !standardInput);
    if (stream_ == nullptr) {
        report(name_, system_reason(errno));
        if (fd >= 0 && !standardInput)
            close(fd);
        return false;
    }
    // What the open file is, not what the name may have become since.
    Stat st;
    if (fstat(fd, &st) == 0)
        fill(st, info_);
    return true;
}

#endif

size_t InputFile::read(void *bytes, size_t size)
{
    if (error_ != 0)
        return 0;
    errno = 0;
    const size_t got = fread(bytes, 1, size, stream_);
    if (got < size && ferror(stream_))
        error_ = errno != 0 ? errno : EIO;
    return got;
}

void use_binary_stdio()
{
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

bool is_terminal(FILE *stream)
{
#if defined(_WIN32)
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

} // namespace command
