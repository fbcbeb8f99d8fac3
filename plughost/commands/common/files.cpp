#include "files.h"

#include <cerrno>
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
    info.size = static_cast<uint64_t>(st.st_size);
    info.owner = st.st_uid;
    info.group = st.st_gid;
    info.accessed = {st.st_atim.tv_sec, st.st_atim.tv_nsec};
    info.modified = {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    info.identity = identity_of(st);
}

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

InputFile::~InputFile()
{
    if (stream_ != nullptr && stream_ != stdin)
        fclose(stream_);
}

bool InputFile::open(const std::string &path)
{
    if (path == "-") {
        stream_ = stdin;
        name_ = "stdin";
    } else {
        name_ = path;
        stream_ = fopen(path.c_str(), "rb");
        if (stream_ == nullptr) {
            report(name_, system_reason(errno));
            return false;
        }
    }
    // What the open file is, not what the name may have become since.
    Stat st;
#if defined(_WIN32)
    if (_fstat64(_fileno(stream_), &st) == 0)
        fill(st, info_);
    info_.identity = identity_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream_))));
#else
    if (fstat(fileno(stream_), &st) == 0)
        fill(st, info_);
#endif
    return true;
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
