/*
 * Parses the shared arguments, checks whether an output may be replaced, draws progress and
 * manages the output's life. An Output starts unkept: open creates its file unless the plug-in
 * does, finish closes it and alone can mark it kept, and the destructor removes whatever was not
 * kept. Since that removal does not depend on open having been called, may_create has to be asked
 * before an Output is built for an existing path.
 */
#include "stream_command.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "channels.h"

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace stream_command {

int parse_arguments(const char *command, const char *usage, int argc, char **argv, Options &o,
                    const std::function<int(const char *arg)> &own)
{
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        int status = kNotMine;
        if (strcmp(a, "-c") == 0) {
            o.toStdout = true;
            continue;
        }
        if (strcmp(a, "-f") == 0) {
            o.force = true;
            continue;
        }
        // The first argument without a dash becomes the path before `own` can see it; later ones
        // do reach `own`. With `-9 a b`, `-9` goes to `own`, `a` is the path, and `b` ends in
        // status 2 unless `own` takes it.
        if (o.path == nullptr && (a[0] != '-' || strcmp(a, "-") == 0)) {
            o.path = strcmp(a, "-") == 0 ? nullptr : a;
            continue;
        }
        if (own)
            status = own(a);
        if (status == kNotMine) {
            fprintf(stderr, "plughost %s: unexpected argument '%s'\n\n%s", command, a, usage);
            return 2;
        }
        if (status != 0)
            return status;
    }
    // No FILE and `-` both leave the path null, so there is no file name to build an output name
    // from.
    if (o.path == nullptr)
        o.toStdout = true;
    return 0;
}

bool may_create(const char *command, const Options &o, const std::string &outPath)
{
    if (o.toStdout || o.force || !exists(outPath))
        return true;
    fprintf(stderr, "plughost %s: %s already exists (-f replaces it)\n", command, outPath.c_str());
    return false;
}

uint64_t regular_file_size(const char *path)
{
    // The error_code overloads report failure without throwing. A pipe or a missing file gives 0,
    // which Progress takes as too small to show.
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return 0;
    const uintmax_t size = fs::file_size(path, error);
    return error ? 0 : static_cast<uint64_t>(size);
}

bool exists(const std::string &path)
{
    std::error_code error;
    return fs::exists(path, error);
}

// Inputs below this size finish too soon for a progress line to help.
constexpr uint64_t kLargeInput = 32ull << 20;

Progress::Progress(const char *verb, std::string name, uint64_t inputSize, uint64_t step)
    : verb_(verb), name_(std::move(name)), inputSize_(inputSize), step_(step), next_(step), shown_(false)
{
    // No real byte count reaches this threshold, so advance returns at once and shown_ stays
    // false.
    if (inputSize_ < kLargeInput || !isatty(fileno(stderr)))
        next_ = UINT64_MAX;
}

void Progress::advance(uint64_t bytes, uint64_t total)
{
    if (bytes < next_)
        return;
    // Counted from the current position, not the old threshold, so a jump over several steps draws
    // once. With a 64 MiB step, a draw at 70 MiB puts the next at 134 MiB.
    next_ = bytes + step_;
    if (total != 0)
        fprintf(stderr, "\rplughost %s: %s %3u%%", verb_, name_.c_str(),
                static_cast<unsigned>(bytes * 100 / total));
    else
        fprintf(stderr, "\rplughost %s: %s %llu MiB", verb_, name_.c_str(),
                static_cast<unsigned long long>(bytes >> 20));
    fflush(stderr);
    shown_ = true;
}

Progress::~Progress()
{
    if (shown_)
        fputc('\n', stderr);
}

// With standard output the path is left empty, which is what keeps the destructor from removing a
// file and makes name() answer "standard output".
Output::Output(const Options &o, std::string path)
    : path_(o.toStdout ? std::string() : std::move(path)), stream_(o.toStdout ? stdout : nullptr)
{
}

Output::~Output()
{
    // Closing comes before removal because Windows normally refuses to delete an open file.
    close();
    if (!kept_ && !path_.empty()) {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
}

bool Output::open(const char *command)
{
    if (stream_ == nullptr)
        stream_ = fopen(path_.c_str(), "wb");
    if (stream_ != nullptr)
        return true;
    fprintf(stderr, "plughost %s: cannot create %s: %s\n", command, name(), strerror(errno));
    return false;
}

const char *Output::name() const
{
    return path_.empty() ? "standard output" : path_.c_str();
}

bool Output::close()
{
    if (stream_ == nullptr)
        return true;
    // Standard output is only flushed and stays open, so a second close from the destructor merely
    // flushes again.
    if (stream_ == stdout)
        return fflush(stdout) == 0;
    const bool closed = fclose(stream_) == 0;
    stream_ = nullptr;
    return closed;
}

bool Output::finish(const char *command, bool ok, bool lost)
{
    // close() stands first so that it runs even when `lost` is already true.
    const bool written = close() && !lost;
    if (ok && !written) {
        fprintf(stderr, "plughost %s: cannot write %s\n", command, name());
        ok = false;
    }
    kept_ = ok;
    return ok;
}

// The codes a stream object reports: zlib's, and 1 for an open or a write that failed.
enum : int32_t { kShortWrite = 1, kChannelError = -1, kDataError = -3, kTruncated = -5 };

// The number is kept beside the words: -3 gives "corrupt data (error -3)".
std::string describe_error(int32_t lastError)
{
    const char *what;
    switch (lastError) {
    case kShortWrite: what = "cannot open or write the stream"; break;
    case kChannelError: what = "cannot read or write the data"; break;
    case kDataError: what = "corrupt data"; break;
    case kTruncated: what = "unexpected end of data"; break;
    default: what = "stream failure"; break;
    }
    return std::string(what) + " (error " + std::to_string(lastError) + ")";
}

unsigned char *block_bytes(const plughost::Object &block)
{
    return block.as<plughost::MemoryBlock>()->bytes.data();
}

} // namespace stream_command
