// plughost gzip and gunzip: files or standard input through the stream classes of
// KpZStream, with the options, messages and exit statuses of gzip where the
// classes can do what it does.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "../commands.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/options.h"
#include "common/output_file.h"
#include "common/plugins.h"
#include "transfer.h"

namespace fs = std::filesystem;
using namespace command;

namespace {

const char kHelpStart[] =
    "usage: plughost %s [OPTION]... [FILE]...\n"
    "\n"
    "%s each FILE through the stream classes of KpZStream (a ZStreamWriter to\n"
    "compress, a ZStreamReader to decompress). With no FILE, or when FILE is -, standard\n"
    "input goes to standard output.\n"
    "\n";

const char kHelpEnd[] =
    "\n"
    "Unlike gzip: the input files are always kept; the header holds no name and no\n"
    "time, as with gzip -n (-N is refused when compressing); gunzip -N takes a stored\n"
    "name only when it names a file in the output's folder (not empty, no slash, not\n"
    ". or ..), else it warns and keeps the usual name; compressed data never goes to\n"
    "a terminal or comes from one without -f, -c FILE included; an existing output is\n"
    "never asked about, only replaced with -f; an output never replaces its own\n"
    "input. When decompressing, zlib data is read as pigz -d reads it (bytes after\n"
    "the zlib stream are ignored with a warning), a header CRC is not checked (the\n"
    "data's CRC and length are); -z is for compressing only; -l reads each file\n"
    "through and counts an 18-byte (zlib: 6-byte)\n"
    "header and trailer in its ratio; -l -v adds no columns; -v's ratio is of the\n"
    "command's own output, a few bytes larger than gzip's. --rsyncable is refused\n"
    "(zlib has no such mode). A name whose output name would be too long fails with\n"
    "\"File name too long\" where gzip shortens it; a run killed by SIGKILL leaves its\n"
    "hidden temporary (.plughost-...) beside the output; on Windows, which has no such\n"
    "permission bits, the temporary is made as a plain create makes it, not readable\n"
    "by its owner alone.\n"
    "\n"
    "Exit status: 0 when all went well, 1 when any file had an error, else 2 when any\n"
    "had a warning (an existing output, a folder without -r, an unknown suffix). A\n"
    "read that fails stops the run: no trailer follows what was written, so the\n"
    "output reads as cut.\n";

struct Settings {
    bool decompress = false;
    bool toStdout = false;
    bool force = false;
    bool list = false;
    bool recursive = false;
    bool test = false;
    bool raw = false;
    bool zlib = false;
    bool quiet = false;
    bool synchronous = false;
    bool restoreName = false; // -N: the stored name and time go to the output
    int verbose = 0;
    int level = 6;
    std::string suffix = ".gz";
};

// An option: how it is written, what --help says of it (nil: not listed), and what
// it does to the settings, answering 0 to go on, else the exit status after a
// message (-1: help, version or license printed, status 0).
struct GzipOption {
    OptionSpelling spelling;
    const char *help;
    int (*action)(Settings &s, const GzipOption &self, const std::string &value);
};

int nothing(Settings &, const GzipOption &, const std::string &) { return 0; }

template <bool Settings::*flag, bool value = true>
int set(Settings &s, const GzipOption &, const std::string &)
{
    s.*flag = value;
    return 0;
}

// -1 to -9: the row's digit is the level.
int level(Settings &s, const GzipOption &self, const std::string &)
{
    s.level = self.spelling.shortName - '0';
    return 0;
}

int quiet(Settings &s, const GzipOption &, const std::string &)
{
    s.quiet = true;
    s.verbose = 0;
    return 0;
}

int verbose(Settings &s, const GzipOption &, const std::string &)
{
    ++s.verbose;
    s.quiet = false;
    return 0;
}

int suffix(Settings &s, const GzipOption &, const std::string &value)
{
    s.suffix = value;
    return 0;
}

// As pigz: the suffix becomes .zz, until a later -S.
int zlib(Settings &s, const GzipOption &, const std::string &)
{
    s.zlib = true;
    s.suffix = ".zz";
    return 0;
}

int plugins(Settings &, const GzipOption &, const std::string &value)
{
    set_plugin_option(value);
    return 0;
}

int help(Settings &, const GzipOption &, const std::string &);

int version(Settings &, const GzipOption &, const std::string &)
{
    print_version();
    return -1;
}

int license(Settings &, const GzipOption &, const std::string &)
{
    print_license();
    return -1;
}

int rsyncable(Settings &, const GzipOption &, const std::string &)
{
    say("--rsyncable is not available: zlib has no rsyncable mode");
    return 1;
}

const GzipOption kOptions[] = {
    {{'c', "stdout", nullptr}, "write to standard output, keep the files as they are", set<&Settings::toStdout>},
    {{'\0', "to-stdout", nullptr}, nullptr, set<&Settings::toStdout>},
    {{'d', "decompress", nullptr}, "decompress (plughost gzip -d is plughost gunzip)", set<&Settings::decompress>},
    {{'\0', "uncompress", nullptr}, nullptr, set<&Settings::decompress>},
    {{'f', "force", nullptr},
     "replace existing outputs; compress files that already have\n"
     "the suffix; with -d -c copy data that is not gzip unchanged;\n"
     "read from or write compressed data to a terminal",
     set<&Settings::force>},
    {{'k', "keep", nullptr}, "keep the input files (always the case)", nothing},
    {{'l', "list", nullptr}, "list compressed size, uncompressed size, ratio and name", set<&Settings::list>},
    {{'L', "license", nullptr}, "the license", license},
    {{'n', "no-name", nullptr},
     "store no name or time (always the case); when decompressing,\n"
     "leave the stored ones unused (the default)",
     set<&Settings::restoreName, false>},
    {{'N', "name", nullptr},
     "when decompressing, give the output the stored name and time;\n"
     "refused when compressing (the header holds neither)",
     set<&Settings::restoreName>},
    {{'q', "quiet", nullptr}, "no warnings", quiet},
    {{'r', "recursive", nullptr}, "work through folders", set<&Settings::recursive>},
    {{'S', "suffix", "SUF"}, "use SUF instead of .gz (at most 30 characters)", suffix},
    {{'\0', "synchronous", nullptr},
     "wait until each output file and its name are on the disk",
     set<&Settings::synchronous>},
    {{'t', "test", nullptr}, "check the compressed files", set<&Settings::test>},
    {{'v', "verbose", nullptr}, "a line for each file", verbose},
    {{'1', "fast", nullptr}, "compress faster", level},
    {{'2', nullptr, nullptr}, nullptr, level},
    {{'3', nullptr, nullptr}, nullptr, level},
    {{'4', nullptr, nullptr}, nullptr, level},
    {{'5', nullptr, nullptr}, nullptr, level},
    {{'6', nullptr, nullptr}, "the default level; -2 to -8 lie between -1 and -9", level},
    {{'7', nullptr, nullptr}, nullptr, level},
    {{'8', nullptr, nullptr}, nullptr, level},
    {{'9', "best", nullptr}, "compress better", level},
    {{'\0', "raw", nullptr}, "compress to bare deflate data (FILE.deflate)", set<&Settings::raw>},
    {{'z', "zlib", nullptr}, "compress to zlib format (FILE.zz)", zlib},
    {{'\0', "plugins", "DIR"}, "load the plug-ins from DIR (also PLUGHOST_PLUGINS)", plugins},
    {{'h', "help", nullptr}, "this text", help},
    {{'V', "version", nullptr}, "the version", version},
    {{'\0', "rsyncable", nullptr}, nullptr, rsyncable},
};

int help(Settings &, const GzipOption &, const std::string &)
{
    printf(kHelpStart, verb(), verb() == std::string("gzip") ? "Compresses" : "Decompresses");
    for (const GzipOption &o : kOptions)
        if (o.help != nullptr)
            fputs(help_line(o.spelling, o.help).c_str(), stdout);
    fputs(kHelpEnd, stdout);
    return -1;
}

std::vector<OptionRow> option_rows()
{
    std::vector<OptionRow> rows;
    for (const GzipOption &o : kOptions)
        rows.push_back({static_cast<int>(rows.size()), o.spelling.shortName, o.spelling.longName,
                        o.spelling.valueName != nullptr});
    return rows;
}

// As gzip: a longer -S is refused.
constexpr size_t kLongestSuffix = 30;

// Reads the options into `s`; 0, or the exit status after a message (-1: help,
// version or license printed, status 0).
int read_options(const CommandLine &line, Settings &s)
{
    for (const Option &o : line.options)
        if (int status = kOptions[o.id].action(s, kOptions[o.id], o.value))
            return status;
    if (s.test || s.list)
        s.decompress = true;
    if (s.suffix.empty() || s.suffix.size() > kLongestSuffix)
        return usage_error("invalid suffix '" + s.suffix + "'", 1);
    if (s.raw && s.decompress)
        return usage_error("--raw only compresses", 1);
    if (s.zlib && s.decompress)
        return usage_error("--zlib only compresses (zlib input is read without it)", 1);
    if (s.zlib && s.raw)
        return usage_error("--zlib and --raw exclude each other", 1);
    if (s.restoreName && !s.decompress) {
        say("-N is not available when compressing: the stream classes store no name or time in the header");
        return 1;
    }
    set_quiet(s.quiet);
    return 0;
}

Format compressed_format(const Settings &s)
{
    if (s.raw)
        return Format::Deflate;
    return s.zlib ? Format::Zlib : Format::Gzip;
}

// The state of a whole run: settings, what went wrong so far, the -l totals.
struct Run {
    Settings s;
    bool error = false;
    bool warning = false;
    bool stop = false; // standard output failed: nothing more can be written
    bool listed = false;
    int listCount = 0;
    Transfer totals;
};

void warning(Run &run, const std::string &file, const std::string &reason)
{
    warn(file, reason);
    run.warning = true;
}

void error(Run &run, const std::string &file, const std::string &reason)
{
    report(file, reason);
    run.error = true;
}

bool ends_with_folded(const std::string &name, const std::string &suffix)
{
    if (name.size() <= suffix.size())
        return false;
    return std::equal(suffix.rbegin(), suffix.rend(), name.rbegin(), [](char a, char b) {
        return tolower(static_cast<unsigned char>(a)) == tolower(static_cast<unsigned char>(b));
    });
}

// The suffix `name` ends with among -S's and the ones gzip knows (whatever the case), or empty.
std::string known_suffix(const std::string &name, const Settings &s)
{
    static const char *const kKnown[] = {".gz", "-gz", ".zz", ".z", "-z", "_z", ".tgz", ".taz"};
    const std::string base = fs::path(name).filename().string();
    if (ends_with_folded(base, s.suffix))
        return name.substr(name.size() - s.suffix.size());
    for (const char *suffix : kKnown)
        if (ends_with_folded(base, suffix))
            return name.substr(name.size() - strlen(suffix));
    return std::string();
}

// The decompressed name of `name`, which ends in `suffix`: .tgz and .taz give .tar.
std::string decompressed_name(const std::string &name, const std::string &suffix)
{
    std::string folded(suffix);
    for (char &c : folded)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    const std::string stem = name.substr(0, name.size() - suffix.size());
    return folded == ".tgz" || folded == ".taz" ? stem + ".tar" : stem;
}

// gzip's ratio: a percentage rounded to one decimal, its sign next to the digits.
void print_ratio(FILE *to, int64_t saved, uint64_t of)
{
    fprintf(to, "%5.1f%%", of == 0 ? 0.0 : 100.0 * static_cast<double>(saved) / static_cast<double>(of));
}

int64_t saved_by(const Transfer &t, bool decompress)
{
    const uint64_t plain = decompress ? t.out : t.in;
    const uint64_t packed = decompress ? t.in : t.out;
    return static_cast<int64_t>(plain) - (static_cast<int64_t>(packed) - static_cast<int64_t>(t.framing));
}

void print_list_line(const Transfer &t, const std::string &name)
{
    printf("%19" PRIu64 " %19" PRIu64 " ", t.in, t.out);
    print_ratio(stdout, saved_by(t, true), t.out);
    printf(" %s\n", name.c_str());
}

void list(Run &run, const Transfer &t, const std::string &name)
{
    if (!run.listed && !run.s.quiet)
        printf("         compressed        uncompressed  ratio uncompressed_name\n");
    run.listed = true;
    ++run.listCount;
    run.totals.in += t.in;
    run.totals.out += t.out;
    run.totals.framing = t.framing; // as gzip, the totals' ratio counts one file's framing
    print_list_line(t, name);
}

void print_verbose_line(const Run &run, const std::string &inName, const Transfer &t, const std::string &outName)
{
    fprintf(stderr, "%s:\t", inName.c_str());
    if (run.s.test) {
        fprintf(stderr, " OK\n");
        return;
    }
    print_ratio(stderr, saved_by(t, run.s.decompress), run.s.decompress ? t.out : t.in);
    if (!outName.empty())
        fprintf(stderr, " -- created %s", outName.c_str());
    fputc('\n', stderr);
}

// A zlib stream's first two bytes: deflate, a window of at most 32 KiB, the check bits.
bool zlib_header(const char *bytes)
{
    const auto cmf = static_cast<unsigned char>(bytes[0]);
    const auto flg = static_cast<unsigned char>(bytes[1]);
    return (cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0;
}

// Reads the first bytes (at most the four up to the header's flags), which must
// begin with gzip's magic number or a zlib header, whose format goes to `format`,
// unless -f copies the input unchanged to standard output (with -c, or from
// standard input); false after a message.
bool check_magic(Run &run, InputFile &input, bool toStandardOutput, std::string &taken, Format &format)
{
    char bytes[4];
    const size_t n = input.read(bytes, sizeof bytes);
    taken.assign(bytes, n);
    format = Format::Gzip;
    if (n >= 2 && bytes[0] == '\x1f' && bytes[1] == '\x8b')
        return true;
    if (n >= 2 && zlib_header(bytes)) {
        format = Format::Zlib;
        return true;
    }
    if (input.error() != 0) {
        error(run, input.name(), system_reason(input.error()));
        run.stop = true;
        return false;
    }
    if (run.s.force && toStandardOutput && !run.s.test && !run.s.list)
        return true;
    error(run, input.name(),
          n == 0 || (n == 1 && bytes[0] == '\x1f') ? "unexpected end of file" : "not in gzip format");
    return false;
}

// True when `outName` may be written: absent, or replaced with -f unless it is the
// input itself or a folder. False after a message.
bool may_write(Run &run, const InputFile &input, const std::string &outName)
{
    FileInfo existing;
    if (!file_info(outName, false, existing))
        return true;
    if (!run.s.force) {
        report(outName, "already exists; not overwritten");
        run.warning = true;
        return false;
    }
    FileInfo target;
    if (file_info(outName, true, target) && target.identity.same_as(input.info().identity)) {
        error(run, outName, "is the same file as " + input.name() + "; not overwritten");
        return false;
    }
    if (existing.directory) {
        error(run, outName, system_reason(EISDIR));
        return false;
    }
    return true;
}

// One transfer into `out` (nil: nowhere, for -t and -l) that `outName` names in messages.
using Work = std::function<bool(FILE *out, const std::string &outName, Transfer &t)>;

// The transfer to standard output (or nowhere, for -t and -l); false after a message.
bool to_stream(Run &run, const Work &work, Transfer &t)
{
    FILE *out = run.s.test || run.s.list ? nullptr : stdout;
    if (work(out, "stdout", t))
        return true;
    run.error = true;
    run.stop = t.inputFailed || (out != nullptr && ferror(out));
    return false;
}

// The transfer into a new file that replaces `outName` once complete, with the
// permission bits, owner and times of `like`; false after a message.
bool to_file(Run &run, const Work &work, const std::string &outName, const FileInfo &like, Transfer &t)
{
    OutputFile file;
    if (run.s.synchronous)
        file.sync_on_commit();
    if (file.create(outName) && work(file.stream(), outName, t) && file.commit(&like))
        return true;
    run.error = true;
    run.stop = t.inputFailed;
    return false;
}

// What follows a complete transfer: gzip's warning, the -l line or the -v line.
void finish(Run &run, const InputFile &input, const Transfer &t, const std::string &outName,
            const std::string &listName)
{
    if (!run.s.decompress && input.info().regular && t.in != input.info().size)
        report(input.name(), "file size changed while zipping");
    if (t.trailingGarbage) // zero padding is dropped silently
        warning(run, input.name(), "decompression OK, trailing garbage ignored");
    if (t.trailingIgnored) // as pigz words it
        warning(run, input.name(), "trailing junk was ignored");
    if (run.s.list)
        list(run, t, listName);
    else if (run.s.verbose)
        print_verbose_line(run, input.name(), t, outName);
}

// What ends a folder's part of a path.
#if defined(_WIN32)
constexpr const char *kPathSeparators = "/\\:";
#else
constexpr const char *kPathSeparators = "/";
#endif

// A stored name the output may take: a name in the output's folder, never a path.
bool plain_name(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of(kPathSeparators) == std::string::npos;
}

// `path` with its last name replaced by `name`, the bytes as they are.
std::string with_last_name(const std::string &path, const std::string &name)
{
    const size_t separator = path.find_last_of(kPathSeparators);
    return path.substr(0, separator == std::string::npos ? 0 : separator + 1) + name;
}

// The last part of a stored path, as gzip lists it: what follows the last separator
// that has a name after it, trailing separators kept ("a/b/" gives "b/", "/" nothing).
std::string last_part(const std::string &path)
{
    size_t start = path.find_first_not_of(kPathSeparators);
    if (start == std::string::npos)
        return std::string();
    for (size_t at = start; (at = path.find_first_of(kPathSeparators, at)) != std::string::npos;) {
        at = path.find_first_not_of(kPathSeparators, at);
        if (at == std::string::npos)
            break;
        start = at;
    }
    return path.substr(start);
}

// -N: the stored name takes the place of the output's and the listed name, and a
// stored time that this system can set becomes the output's modification time.
// A listing, which makes no file, shows the stored path's last part; for an output
// a name that is no plain name is refused with a warning, the name left as it is.
void use_stored_header(Run &run, const InputFile &input, const StoredHeader &header, bool nameStored,
                       std::string &outName, std::string &listName, FileInfo &like)
{
    if (header.time != 0 && static_cast<uint64_t>(std::numeric_limits<time_t>::max()) >= header.time)
        like.modified = {header.time, 0};
    if (!nameStored || (outName.empty() && !run.s.list))
        return;
    if (run.s.list)
        listName = with_last_name(listName, last_part(header.name));
    else if (!plain_name(header.name))
        warning(run, input.name(), "stored name '" + header.name + "' is not a plain file name -- ignored");
    else
        outName = with_last_name(outName, header.name);
}

// The FNAME bit of a gzip header's flags, the fourth byte.
constexpr unsigned char kNameFlag = 0x08;

// Works on an open input: into `outName`, or to standard output (or nowhere) when it is empty.
void process_input(Run &run, InputFile &input, std::string outName, std::string listName)
{
    const uint64_t size = input.info().regular ? input.info().size : 0;
    FileInfo like = input.info();
    std::optional<Decompression> decompression;
    Work work;
    if (run.s.decompress) {
        std::string taken;
        Format format;
        if (!check_magic(run, input, outName.empty(), taken, format))
            return;
        const bool nameStored = format == Format::Gzip && taken.size() >= 4 &&
                                (static_cast<unsigned char>(taken[3]) & kNameFlag);
        decompression.emplace(input, std::move(taken), format);
        if (run.s.restoreName)
            use_stored_header(run, input, decompression->header(), nameStored, outName, listName, like);
        // As gzip, -f with standard output (or -t) passes trailing bytes as it
        // passes input that is not gzip; otherwise they are dropped.
        const bool keepTrailing = run.s.force && outName.empty() && !run.s.list;
        work = [&, keepTrailing](FILE *out, const std::string &name, Transfer &t) {
            return decompression->run(input.name(), size, out, name, keepTrailing, t);
        };
    } else {
        work = [&](FILE *out, const std::string &name, Transfer &t) {
            return compress(input, size, out, name, compressed_format(run.s), run.s.level, t);
        };
    }
    Transfer t;
    const bool done = outName.empty() ? to_stream(run, work, t)
                                      : may_write(run, input, outName) && to_file(run, work, outName, like, t);
    if (done)
        finish(run, input, t, outName, listName);
}

// The name of the output file `name` makes (empty: none, standard output or
// nowhere); false, after a message where gzip gives one, when `name` is passed over.
bool output_name(Run &run, const std::string &name, const std::string &suffix, std::string &outName)
{
    const Settings &s = run.s;
    const bool named = !s.toStdout && !s.test && !s.list;
    // gzip's -r passes over what it would only warn about, unless -v asks.
    const bool speak = s.verbose || (!s.recursive && !s.quiet);
    if (!s.decompress && named) {
        if (!suffix.empty() && !s.force) {
            if (speak)
                report(name, "already has " + suffix + " suffix -- unchanged");
            return false;
        }
        outName = name + (s.raw ? ".deflate" : s.suffix);
    } else if (s.decompress && (named || s.list || s.test)) {
        // -t and -l read any file named, but under -r only those with a suffix, as -d.
        if (suffix.empty() && (named || s.recursive)) {
            if (speak)
                warning(run, name, "unknown suffix -- ignored");
            return false;
        }
        if (named)
            outName = decompressed_name(name, suffix);
    }
    return true;
}

// A regular file (or what -c, -t and -l read like one): its output name, then the work.
void process_file(Run &run, const std::string &name)
{
    const std::string suffix = known_suffix(name, run.s);
    std::string outName;
    if (!output_name(run, name, suffix, outName))
        return;
    InputFile input;
    if (!input.open(name)) {
        run.error = true;
        return;
    }
    process_input(run, input, outName, suffix.empty() ? name : decompressed_name(name, suffix));
}

void process_operand(Run &run, const std::string &name);

void process_folder(Run &run, const std::string &name)
{
    std::vector<std::string> entries;
    std::error_code failure;
    for (fs::directory_iterator it(name, failure), end; !failure && it != end; it.increment(failure))
        entries.push_back((fs::path(name) / it->path().filename()).string());
    if (failure) {
        error(run, name, failure.message());
        return;
    }
    std::sort(entries.begin(), entries.end());
    for (const std::string &entry : entries)
        process_operand(run, entry);
}

// The file gunzip reads for `name`: the name itself, else, when there is no such
// file, the first that exists of the name with a suffix added (as gzip does).
std::string compressed_file(const Settings &s, const std::string &name)
{
    FileInfo info;
    if (!s.decompress || file_info(name, false, info) || errno != ENOENT)
        return name;
    for (const std::string &suffix :
         {s.suffix, std::string(".gz"), std::string(".z"), std::string("-z"), std::string(".Z")})
        if (file_info(name + suffix, false, info))
            return name + suffix;
    return name;
}

// As gzip, an output file is not made of an input with the set-user-ID or
// set-group-ID bit, nor without -f of one with the sticky bit; true after a warning.
bool special_bit_refused(Run &run, const std::string &name, const FileInfo &info)
{
    static const struct {
        uint32_t bit;
        bool forced; // -f makes it pass
        const char *reason;
    } kRefused[] = {
        {04000, false, "is set-user-ID on execution - ignored"},
        {02000, false, "is set-group-ID on execution - ignored"},
        {01000, true, "has the sticky bit set - file ignored"},
    };
    for (const auto &r : kRefused)
        if ((info.special & r.bit) && !(r.forced && run.s.force)) {
            warning(run, name, r.reason);
            return true;
        }
    return false;
}

void process_operand(Run &run, const std::string &operand)
{
    if (run.stop)
        return;
    if (operand == "-") {
        InputFile input;
        if (input.open(operand))
            process_input(run, input, std::string(), "stdout");
        return;
    }
    const std::string name = compressed_file(run.s, operand);
    FileInfo own, info;
    if (!file_info(name, false, own) || !file_info(name, true, info)) {
        error(run, name, system_reason(errno));
        return;
    }
    // Where an output file is made, gzip follows no link and leaves a file with
    // other names alone (it would remove the input), unless -f.
    const bool writesFile = !run.s.toStdout && !run.s.test && !run.s.list;
    if (writesFile && !run.s.force && own.symbolicLink) {
        error(run, name, system_reason(ELOOP));
        return;
    }
    if (info.directory) {
        if (run.s.recursive)
            process_folder(run, name);
        else
            warning(run, name, "is a directory -- ignored");
        return;
    }
    if (!info.regular && writesFile) {
        warning(run, name, "is not a directory or a regular file - ignored");
        return;
    }
    if (writesFile && special_bit_refused(run, name, info))
        return;
    if (writesFile && !run.s.force && info.links > 1) {
        const uint64_t others = info.links - 1;
        warning(run, name,
                "has " + std::to_string(others) + " other link" + (others == 1 ? "" : "s") + " -- file ignored");
        return;
    }
    process_file(run, name);
}

// Compressed data neither goes to a terminal nor comes from one, unless -f.
bool terminal_refused(const Settings &s, const std::vector<std::string> &operands)
{
    if (s.force || s.list)
        return false;
    const bool readsStdin = std::find(operands.begin(), operands.end(), "-") != operands.end();
    if (!s.decompress && (s.toStdout || readsStdin) && is_terminal(stdout)) {
        usage_error("compressed data not written to a terminal. Use -f to force compression.", 1);
        return true;
    }
    if (s.decompress && readsStdin && is_terminal(stdin)) {
        usage_error("compressed data not read from a terminal. Use -f to force decompression.", 1);
        return true;
    }
    return false;
}

int run_gzip(int argc, char **argv, bool decompress)
{
    set_verb(decompress ? "gunzip" : "gzip");
    CommandLine line;
    std::string problem;
    if (!parse_command_line(argc, argv, option_rows(), line, problem))
        return usage_error(problem, 1);
    Run run;
    run.s.decompress = decompress;
    if (int status = read_options(line, run.s))
        return status < 0 ? 0 : status;
    if (line.operands.empty())
        line.operands.emplace_back("-");
    if (terminal_refused(run.s, line.operands))
        return 1;
    use_binary_stdio();
    remove_temporary_on_signals();
    if (!load_plugin("KpZStream"))
        return 1;
    for (const std::string &name : line.operands)
        process_operand(run, name);
    if (run.listCount > 1 && !run.s.quiet)
        print_list_line(run.totals, "(totals)");
    if (fflush(stdout) != 0 && !run.stop) {
        error(run, "stdout", system_reason(errno));
    }
    return run.error ? 1 : run.warning ? 2 : 0;
}

} // namespace

int command_gzip(int argc, char **argv) { return run_gzip(argc, argv, false); }

int command_gunzip(int argc, char **argv) { return run_gzip(argc, argv, true); }
