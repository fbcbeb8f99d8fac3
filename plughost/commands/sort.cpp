// plughost sort: the lines of files or standard input, sorted through StringArray.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "../commands.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/options.h"
#include "common/output_file.h"
#include "common/plugins.h"
#include "host.h"

using namespace command;

namespace {

const char kHelp[] =
    "usage: plughost sort [OPTION]... [FILE]...\n"
    "\n"
    "Appends each line of every FILE (standard input when there is none, or for -)\n"
    "to a StringArray of KpStringArray, sorts it with the host's bytewise comparison,\n"
    "and writes the lines in order, each followed by a newline. A last line without\n"
    "a newline counts as a line. Lines may hold any bytes.\n"
    "\n"
    "  -o, --output=FILE  write to FILE instead of standard output; FILE may be one of\n"
    "                     the inputs (all input is read first)\n"
    "  -r, --reverse      descending order\n"
    "  -u, --unique       equal lines once\n"
    "      --plugins=DIR  load the plug-ins from DIR (also PLUGHOST_PLUGINS)\n"
    "      --help         this text\n"
    "      --version      the version\n"
    "\n"
    "Unlike sort: lines are always compared byte by byte (as LC_ALL=C sort does), so\n"
    "every other option of sort is refused, -h and -V included (--r is --reverse:\n"
    "there is no other option it could start); a regular FILE is replaced through a\n"
    "new file and a rename (keeping its permission bits, owner and group; through a\n"
    "symbolic link the file it leads to is replaced and the link kept), or written in\n"
    "place when its folder takes no new file; a line longer than 2 GiB is refused (a\n"
    "host string's length is 32-bit); a run killed by SIGKILL leaves its hidden\n"
    "temporary (.plughost-...) beside FILE; on Windows, which has no such permission\n"
    "bits, the temporary is made as a plain create makes it, not readable by its\n"
    "owner alone. Exit status: 0, or 2 on any error.\n";

constexpr int kFailed = 2;

enum OptionId { kOutput, kReverse, kUnique, kPlugins, kHelpOption, kVersion };

const std::vector<OptionRow> kOptions = {
    {kOutput, 'o', "output", true},    {kReverse, 'r', "reverse", false},  {kUnique, 'u', "unique", false},
    {kPlugins, '\0', "plugins", true}, {kHelpOption, '\0', "help", false}, {kVersion, '\0', "version", false},
};

struct Settings {
    std::optional<std::string> output; // none: standard output
    bool descending = false;
    bool unique = false;
};

// The input, every file's bytes one after another in pieces of whole lines, and
// where each file ends. append_lines frees each piece once its lines are stored, so
// that the text of a line is held once.
struct Input {
    std::vector<std::string> pieces;
    size_t size = 0;                                  // bytes in all pieces
    size_t lines = 0;                                 // newlines in all pieces
    std::vector<std::pair<size_t, std::string>> ends; // (end offset, file name)
    void add(std::string piece)
    {
        size += piece.size();
        lines += static_cast<size_t>(std::count(piece.begin(), piece.end(), '\n'));
        pieces.push_back(std::move(piece));
    }
    const std::string &file_at(size_t offset) const
    {
        for (const auto &end : ends)
            if (offset < end.first)
                return end.second;
        return ends.back().second;
    }
};

constexpr size_t kChunk = 1 << 20;

// Appends the file to `input`, a missing last newline added so that files do not run together.
bool read_input(const std::string &name, Input &input)
{
    InputFile file;
    if (!file.open(name, InputFile::kWaitForWriter))
        return false;
    try {
        std::string piece;
        size_t got;
        do {
            const size_t used = piece.size();
            piece.resize(used + kChunk);
            got = file.read(piece.data() + used, kChunk);
            piece.resize(used + got);
            const size_t whole = piece.rfind('\n') + 1; // 0 while no line is whole
            if (got == kChunk && whole != 0) {
                input.add(piece.substr(0, whole));
                piece.erase(0, whole);
            }
        } while (got == kChunk);
        if (!piece.empty() && piece.back() != '\n')
            piece.push_back('\n');
        if (!piece.empty())
            input.add(std::move(piece));
    } catch (const std::bad_alloc &) {
        report(file.name(), "not enough memory");
        return false;
    } catch (const std::length_error &) {
        report(file.name(), "not enough memory");
        return false;
    }
    if (file.error() != 0) {
        report(file.name(), system_reason(file.error()));
        return false;
    }
    input.ends.emplace_back(input.size, file.name());
    return true;
}

// The routines of the four methods the loops call, found once.
struct ArrayRoutines {
    void (*append)(HostObject, HostString);
    PluginBoolean (*hasNext)(HostObject);
    HostString (*getNext)(HostObject);
    PluginInteger (*count)(HostObject);
};

ArrayRoutines routines_of(const plughost::Object &array)
{
    using plughost::routine;
    return {
        routine<void, HostString>(array, "Append(item as String)"),
        routine<bool>(array, "HasNext() as Boolean"),
        routine<plughost::String>(array, "GetNext() as String"),
        routine<int32_t>(array, "Count() as Integer"),
    };
}

// Every line of the input appended; false after a message naming the file whose
// line could not be stored.
// Frees a piece whose lines are stored. The array's storage lies above the pieces
// in the heap, so the C library is asked to give the freed pages back at once
// rather than keep them beneath it.
void release_piece(std::string &piece)
{
    std::string().swap(piece);
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

bool append_lines(const plughost::Object &array, const ArrayRoutines &r, Input &input)
{
    plughost::Host &host = plughost::host();
    int32_t appended = 0;
    size_t base = 0; // offset of the piece in the input
    for (std::string &piece : input.pieces) {
        const std::string_view data = piece;
        for (size_t at = 0; at < data.size();) {
            const size_t end = data.find('\n', at);
            const std::string_view line = data.substr(at, end - at);
            if (line.size() > INT32_MAX) {
                report(input.file_at(base + at), "a line longer than " + std::to_string(INT32_MAX) + " bytes");
                return false;
            }
            plughost::String s = host.string(line);
            if (!s.is_nil())
                r.append(array.get(), s.get());
            if (s.is_nil() || r.count(array.get()) != ++appended) {
                report(input.file_at(base + at), "not enough memory");
                return false;
            }
            at = end + 1;
        }
        base += piece.size();
        release_piece(piece);
    }
    return true;
}

bool write_lines(const plughost::Object &array, const ArrayRoutines &r, bool unique, FILE *out)
{
    std::string buffer;
    buffer.reserve(2 * kChunk);
    std::string previous;
    bool first = true;
    while (r.hasNext(array.get())) {
        plughost::String s = plughost::String::adopt(r.getNext(array.get()));
        if (unique) {
            if (!first && s.view() == previous)
                continue;
            previous.assign(s.view());
            first = false;
        }
        buffer.append(s.view());
        buffer.push_back('\n');
        if (buffer.size() >= kChunk) {
            if (fwrite(buffer.data(), 1, buffer.size(), out) != buffer.size())
                return false;
            buffer.clear();
        }
    }
    return fwrite(buffer.data(), 1, buffer.size(), out) == buffer.size() && fflush(out) == 0;
}

// Reads the options into `s`; 0, or the exit status after a message (-1: help or version printed).
int read_options(const CommandLine &line, Settings &s)
{
    for (const Option &o : line.options) {
        switch (o.id) {
        case kOutput:
            if (s.output && *s.output != o.value) {
                say("multiple output files specified");
                return kFailed;
            }
            s.output = o.value;
            break;
        case kReverse: s.descending = true; break;
        case kUnique: s.unique = true; break;
        case kPlugins: set_plugin_option(o.value); break;
        case kHelpOption: print_help(kHelp); return -1;
        case kVersion: print_version(); return -1;
        }
    }
    return 0;
}

// An output that exists must be one the caller may write, and a name that cannot
// be looked up (a loop of links) is refused; checked before any input is read.
// False after a message.
bool output_allowed(const std::string &name)
{
    FileInfo existing;
    if (name.empty()) {
        report("''", system_reason(ENOENT));
        return false;
    }
    if (!file_info(name, true, existing)) {
        if (errno == ENOENT)
            return true;
        report(name, system_reason(errno));
        return false;
    }
    if (existing.directory || !may_write_file(name)) {
        report(name, system_reason(existing.directory ? EISDIR : errno));
        return false;
    }
    return true;
}

// Writes the lines into `name` itself, opened for writing (created or emptied as it is).
bool write_in_place(const plughost::Object &array, const ArrayRoutines &r, bool unique, const std::string &name)
{
    FILE *out = fopen(name.c_str(), "wb");
    if (out == nullptr) {
        report(name, system_reason(errno));
        return false;
    }
    const bool written = write_lines(array, r, unique, out);
    const int error = errno;
    if (fclose(out) != 0 || !written) {
        report(name, system_reason(written ? errno : error));
        return false;
    }
    return true;
}

// True when a new file can be made in the folder of `path`.
bool folder_takes_files(const std::string &path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return may_write_file(folder.empty() ? "." : folder);
}

// The sorted lines, to standard output or to -o's file. What is not a regular file
// there (a device, a FIFO, a terminal) is written into, and so is standard output
// named by a path; a regular file, the one a link leads to, is replaced through a
// safe output file, or written in place when its folder takes no new file.
bool write_output(const plughost::Object &array, const ArrayRoutines &r, const Settings &s)
{
    FileInfo existing;
    const bool exists = s.output && file_info(*s.output, true, existing);
    if (!s.output || (exists && is_standard_output(existing))) {
        if (write_lines(array, r, s.unique, stdout))
            return true;
        report(s.output.value_or("stdout"), system_reason(errno));
        return false;
    }
    if (exists && !existing.regular)
        return write_in_place(array, r, s.unique, *s.output);
    const std::string target = link_target(*s.output);
    if (exists && !folder_takes_files(target))
        return write_in_place(array, r, s.unique, target);
    OutputFile file;
    if (!file.create(target))
        return false;
    if (!write_lines(array, r, s.unique, file.stream())) {
        report(target, system_reason(errno));
        return false;
    }
    return file.commit(exists ? &existing : nullptr, OutputFile::kPermissionsAndOwner);
}

} // namespace

int command_sort(int argc, char **argv)
{
    set_verb("sort");
    CommandLine line;
    std::string problem;
    if (!parse_command_line(argc, argv, kOptions, line, problem)) {
        say(problem +
            ": lines are always compared bytewise; the options are -o, -r, -u, --help, --version"
            " and --plugins");
        return kFailed;
    }
    Settings s;
    if (int status = read_options(line, s))
        return status < 0 ? 0 : status;
    if (s.output && !output_allowed(*s.output))
        return kFailed;
    if (line.operands.empty())
        line.operands.emplace_back("-");
    use_binary_stdio();
    remove_temporary_on_signals();

    Input input;
    for (const std::string &name : line.operands)
        if (!read_input(name, input))
            return kFailed;
    if (!load_plugin("KpStringArray"))
        return kFailed;
    const size_t lines = input.lines;
    if (lines > INT32_MAX) {
        report(input.ends.back().second, "more than " + std::to_string(INT32_MAX) + " lines");
        return kFailed;
    }
    // Room for every line at the first append: the storage is allocated once.
    plughost::Object array = plughost::host().create("StringArray", "Constructor(growRate as Integer)",
                                                     static_cast<int32_t>(std::max<size_t>(lines, 1)));
    const ArrayRoutines routines = routines_of(array);
    if (!append_lines(array, routines, input))
        return kFailed;
    array.call("Sort(ascending as Boolean)", !s.descending);
    return write_output(array, routines, s) ? 0 : kFailed;
}
