// A file of this process's own in the system's temporary folder (unique_temp_path),
// for the targets whose streams go to or come from a file; removed with the object.
//
// Files stay small: what a target writes itself is refused beyond kMaxBytes, and
// where the system can cap the size of the files a process writes (RLIMIT_FSIZE),
// the cap is set to kMaxBytes when the first TempFile is made, so that a stream
// that wrote without end fails there instead of filling the disk.
#pragma once

#include <cstddef>
#include <string>

class TempFile {
public:
    static constexpr size_t kMaxBytes = 64u << 20;

    explicit TempFile(const std::string &tag); // the name says which target made it
    ~TempFile();
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    const std::string &path() const { return path_; }
    void write(const std::string &bytes) const; // replaces the contents

private:
    std::string path_;
};
