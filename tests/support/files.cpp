/*
 * Reads and writes whole files in binary mode, makes temporary paths and, outside Windows, lowers
 * the process's file size limit for a scope. A folder's path comes from the same function as a
 * file's, so both draw on one serial counter.
 */
#include "files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#if defined(_WIN32)
#include <process.h>
#define getpid _getpid
#else
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a write that fails only at that point also shows
    // in the stream state tested next.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + std::to_string(bytes.size()) + " bytes to " + path);
}

bool file_exists(const std::string &path) { return std::filesystem::exists(path); }

std::string unique_temp_path(const std::string &stem)
{
    static int serial = 0;
    const std::string name = stem + "-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    return (std::filesystem::temp_directory_path() / name).string();
}

std::string fresh_temp_folder(const std::string &stem)
{
    const std::string folder = unique_temp_path(stem);
    // A process id can come round again, so a folder left by an earlier run may already have this
    // name.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

#if !defined(_WIN32)
FileSizeLimit::FileSizeLimit(unsigned long long bytes)
{
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    before_ = limit.rlim_cur;
    // Only the soft limit moves; the hard limit stays, so the destructor can raise the soft one
    // back without privileges.
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error("cannot set a file size limit");
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = before_;
    setrlimit(RLIMIT_FSIZE, &limit);
}
#endif
