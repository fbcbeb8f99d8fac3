// Whole files as byte strings, for the tests that make or check them.
#pragma once

#include <string>

std::string read_file(const std::string &path); // empty when it cannot be read
// Throws runtime_error when the file cannot be made or written in full.
void write_file(const std::string &path, const std::string &bytes);
bool file_exists(const std::string &path);

// A temporary name of its own for this process: `stem`, the process id and a serial
// number, so test programs running side by side (other flavours, other checkouts)
// never meet in the shared temporary folder.
std::string unique_temp_path(const std::string &stem);

// A new, empty folder at unique_temp_path(stem).
std::string fresh_temp_folder(const std::string &stem);

#if !defined(_WIN32)
// While it lives, files this process writes cannot grow past `bytes` (RLIMIT_FSIZE,
// SIGXFSZ ignored, so a write past it just falls short): a disk that fills up at a
// chosen point, which cannot fill the real one if the code regressed.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    unsigned long long before_;
};
#endif
