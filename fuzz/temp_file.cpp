/*
 * Construction caps the process's file sizes before choosing a path, write checks the size on disk
 * afterwards, and destruction removes the file.
 */
#include "temp_file.h"

#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

#include "files.h"
#include "fuzz_check.h"

namespace {

// Past the cap a write fails (EFBIG) instead of raising SIGXFSZ, so the stream
// that wrote it has to report the failure.
void cap_file_sizes()
{
#ifndef _WIN32
    static const bool capped = [] {
        rlimit limit{};
        // Only a soft limit above the cap is lowered; a stricter inherited one stays.
        if (getrlimit(RLIMIT_FSIZE, &limit) == 0 &&
            (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > TempFile::kMaxBytes)) {
            limit.rlim_cur = TempFile::kMaxBytes;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // Ignored even when the limit was left alone, since an inherited limit raises the signal
        // too.
        signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)capped;
#endif
}

} // namespace

TempFile::TempFile(const std::string &tag)
{
    cap_file_sizes();
    path_ = unique_temp_path("kp_fuzz_" + tag);
}

TempFile::~TempFile()
{
    // The error code keeps remove from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

void TempFile::write(const std::string &bytes) const
{
    require(bytes.size() <= kMaxBytes, "a target made more bytes for a file than a file may hold");
    write_file(path_, bytes);
    // With an error code, a failed size query reaches require instead of throwing
    // filesystem_error.
    std::error_code error;
    require(std::filesystem::file_size(path_, error) == bytes.size() && !error,
            "the temporary file could not be written");
}
