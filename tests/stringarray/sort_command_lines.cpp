// Writes the input of the plughost sort check and the outputs it must produce:
//   sort_command_lines COUNT INPUT ASCENDING DESCENDING
// INPUT holds COUNT random lines of any bytes but the newline (the last one without
// its newline); the others hold the same lines sorted bytewise, each line followed
// by a newline.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

static bool write_file(const char *path, const std::string &data)
{
    FILE *f = fopen(path, "wb");
    if (f == nullptr)
        return false;
    bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    return fclose(f) == 0 && ok;
}

static std::string random_line(std::mt19937 &random, const std::vector<std::string> &earlier)
{
    std::uniform_int_distribution<int> kind(0, 9), length(0, 24), byte(0, 255), letter('a', 'e');
    std::string line;
    switch (kind(random)) {
    case 0: // a line seen before, or one of its prefixes
        if (!earlier.empty()) {
            line = earlier[std::uniform_int_distribution<size_t>(0, earlier.size() - 1)(random)];
            line.resize(line.size() / (1 + kind(random) % 2));
        }
        return line;
    case 1: // any byte but the newline, NUL and CR included
        for (int n = length(random); n > 0; --n) {
            char c = static_cast<char>(byte(random));
            line.push_back(c == '\n' ? '\r' : c);
        }
        return line;
    default: // short texts of few letters: many shared prefixes and repeats
        for (int n = length(random) % 8; n > 0; --n)
            line.push_back(static_cast<char>(letter(random)));
        return line;
    }
}

int main(int argc, char **argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: sort_command_lines COUNT INPUT ASCENDING DESCENDING\n");
        return 2;
    }
    size_t count = strtoul(argv[1], nullptr, 10);
    std::mt19937 random(20240601);
    std::vector<std::string> lines;
    lines.reserve(count);
    while (lines.size() < count)
        lines.push_back(random_line(random, lines));
    if (!lines.empty() && lines.back().empty())
        lines.back() = "last"; // an empty last line without its newline would be no line

    std::string input;
    for (size_t i = 0; i < lines.size(); ++i) {
        input += lines[i];
        if (i + 1 < lines.size())
            input += '\n';
    }
    // std::string compares as unsigned bytes, shorter prefix first.
    std::sort(lines.begin(), lines.end());
    std::string ascending, descending;
    for (const std::string &l : lines)
        ascending += l + '\n';
    for (auto l = lines.rbegin(); l != lines.rend(); ++l)
        descending += *l + '\n';
    if (!write_file(argv[2], input) || !write_file(argv[3], ascending) || !write_file(argv[4], descending)) {
        perror("sort_command_lines");
        return 1;
    }
    return 0;
}
