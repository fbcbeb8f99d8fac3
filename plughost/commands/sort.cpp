// plughost sort: the lines of a file or standard input, sorted through StringArray.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "../commands.h"
#include "host.h"

namespace {

const char kUsage[] =
    "usage: plughost sort [-r] [FILE]\n"
    "\n"
    "Appends each line of FILE (standard input when FILE is absent or '-') to a\n"
    "StringArray of KpStringArray, sorts it with the host's bytewise comparison, and\n"
    "writes the lines in order to standard output, each followed by a newline. A last\n"
    "line without a newline counts as a line. Lines may hold any bytes.\n"
    "\n"
    "  -r   sort in descending order\n";

constexpr size_t kChunk = 1 << 20;

bool read_all(FILE *in, std::string &data)
{
    size_t got;
    do {
        size_t used = data.size();
        data.resize(used + kChunk);
        got = fread(data.data() + used, 1, kChunk, in);
        data.resize(used + got);
    } while (got == kChunk);
    return !ferror(in);
}

// The routines of the three methods the loops call, found once.
struct ArrayRoutines {
    void (*append)(HostObject, HostString);
    PluginBoolean (*hasNext)(HostObject);
    HostString (*getNext)(HostObject);
};

template <class Routine>
Routine routine_of(const plughost::Object &array, std::string_view declaration, plughost::Kind result,
                   const std::vector<plughost::Kind> &params)
{
    return reinterpret_cast<Routine>(plughost::host().find_method(array.get(), declaration, result, params));
}

ArrayRoutines routines_of(const plughost::Object &array)
{
    using plughost::Kind;
    return {
        routine_of<void (*)(HostObject, HostString)>(array, "Append(item as String)", Kind::None, {Kind::String}),
        routine_of<PluginBoolean (*)(HostObject)>(array, "HasNext() as Boolean", Kind::Boolean, {}),
        routine_of<HostString (*)(HostObject)>(array, "GetNext() as String", Kind::String, {}),
    };
}

// The number of lines in `data`, a last one without its newline included.
size_t line_count(std::string_view data)
{
    size_t newlines = static_cast<size_t>(std::count(data.begin(), data.end(), '\n'));
    return newlines + (!data.empty() && data.back() != '\n' ? 1 : 0);
}

// Every line of `data` appended.
bool append_lines(const plughost::Object &array, const ArrayRoutines &r, std::string_view data)
{
    plughost::Host &host = plughost::host();
    while (!data.empty()) {
        size_t end = data.find('\n');
        std::string_view line = data.substr(0, end);
        data = end == std::string_view::npos ? std::string_view() : data.substr(end + 1);
        if (line.size() > INT32_MAX) {
            fprintf(stderr, "plughost sort: a line longer than %d bytes\n", INT32_MAX);
            return false;
        }
        plughost::String s = host.string(line);
        if (s.is_nil()) {
            fprintf(stderr, "plughost sort: out of memory\n");
            return false;
        }
        r.append(array.get(), s.get());
    }
    return true;
}

bool write_lines(const plughost::Object &array, const ArrayRoutines &r, FILE *out)
{
    std::string buffer;
    buffer.reserve(2 * kChunk);
    while (r.hasNext(array.get())) {
        plughost::String s = plughost::String::adopt(r.getNext(array.get()));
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

} // namespace

int command_sort(int argc, char **argv)
{
    if (wants_help(argc, argv, kUsage))
        return 0;
    bool descending = false;
    const char *path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "-r") == 0)
            descending = true;
        else if (path == nullptr && (argv[i][0] != '-' || strcmp(argv[i], "-") == 0))
            path = argv[i];
        else {
            fprintf(stderr, "plughost sort: unexpected argument '%s'\n\n%s", argv[i], kUsage);
            return 2;
        }
    }
    use_binary_stdio();
    bool fromStdin = path == nullptr || strcmp(path, "-") == 0;
    FILE *in = fromStdin ? stdin : fopen(path, "rb");
    if (in == nullptr) {
        fprintf(stderr, "plughost sort: cannot open %s: %s\n", path, strerror(errno));
        return 1;
    }
    std::string data;
    bool readOk = read_all(in, data);
    if (!fromStdin)
        fclose(in);
    if (!readOk) {
        fprintf(stderr, "plughost sort: cannot read %s\n", fromStdin ? "standard input" : path);
        return 1;
    }

    if (!load_command_plugin("KpStringArray", nullptr))
        return 1;
    size_t lines = line_count(data);
    if (lines > INT32_MAX) {
        fprintf(stderr, "plughost sort: more than %d lines\n", INT32_MAX);
        return 1;
    }
    // Room for every line at the first append: the storage is allocated once.
    plughost::Object array = plughost::host().create("StringArray", "Constructor(growRate as Integer)",
                                                     static_cast<int32_t>(lines));
    ArrayRoutines routines = routines_of(array);
    if (!append_lines(array, routines, data))
        return 1;
    std::string().swap(data);
    array.call("Sort(ascending as Boolean)", !descending);
    if (!write_lines(array, routines, stdout)) {
        fprintf(stderr, "plughost sort: cannot write standard output\n");
        return 1;
    }
    return 0;
}
