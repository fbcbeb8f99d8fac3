// An output file written safely: the data goes to a new temporary file in the
// output's folder, readable and writable by the caller alone (on Windows, which has
// no such bits, as a plain create makes it), which is given its final mode and
// owner and then replaces the output's name only once it is complete and closed. A
// link at that name is replaced, never written through, and nothing but the
// temporary is ever removed. An interrupting signal removes the temporary first.
#pragma once

#include <cstdio>
#include <string>

#include "files.h"

namespace command {

// Every asynchronous signal that ends the process removes the temporary being
// written, then ends it as it would have (default action, raised again). Signals
// ignored at start stay ignored.
void remove_temporary_on_signals();

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile(); // removes the temporary unless it was committed
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // A new temporary beside `path`; false after a message about `path`.
    bool create(const std::string &path);
    FILE *stream() const { return stream_; }
    // The commit then waits until the data and the new name are on the disk.
    void sync_on_commit() { sync_ = true; }

    // What the output takes of the file it is like.
    enum Keep { kEverything, kPermissionsAndOwner };

    // Gives the temporary the permission bits, (where permitted) owner and group,
    // and unless told otherwise the times of `like` (nil: the mode of a new file,
    // 0666 less the umask), closes it and renames it over the output's name; false
    // after a message, the temporary removed.
    bool commit(const FileInfo *like, Keep keep = kEverything);

private:
    void discard();

    std::string path_;
    std::string temporary_;
    FILE *stream_ = nullptr;
    bool sync_ = false;
};

} // namespace command
