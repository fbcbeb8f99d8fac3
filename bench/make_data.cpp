// bench_data: writes benchmark data to standard output.
//
//   bench_data text|binary BYTES    a corpus (BYTES may end in K, M or G)
//   bench_data lines COUNT          COUNT lines of 8 to 32 lowercase letters
//   bench_data mixed-lines COUNT    COUNT lines of 5 to 60 letters, digits and spaces
//   bench_data long-lines COUNT     COUNT lines of 200 letters, digits and spaces
//
// The lines are the sort command's inputs, each shape its own test of the host's
// strings: short ones, longer ones of varied length, and ones past the length at
// which most comparisons are settled early.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sample_data.h"

namespace {

bool parse_size(const char *text, size_t &size)
{
    char *end = nullptr;
    unsigned long long n = strtoull(text, &end, 10);
    if (end == text)
        return false;
    int shift = 0;
    if (*end == 'K')
        shift = 10;
    else if (*end == 'M')
        shift = 20;
    else if (*end == 'G')
        shift = 30;
    if (shift != 0)
        ++end;
    if (*end != '\0')
        return false;
    size = static_cast<size_t>(n) << shift;
    return true;
}

bool put(const std::string &bytes) { return fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size(); }

int write_corpus(CorpusKind kind, size_t bytes)
{
    CorpusGenerator generator(kind);
    constexpr size_t kPiece = size_t{1} << 20;
    std::string piece;
    for (size_t left = bytes; left != 0;) {
        size_t n = left < kPiece ? left : kPiece;
        piece.clear();
        generator.append(piece, n);
        if (!put(piece))
            return 1;
        left -= n;
    }
    return fflush(stdout) == 0 ? 0 : 1;
}

int write_lines(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &s : lines) {
        text += s;
        text += '\n';
    }
    return put(text) && fflush(stdout) == 0 ? 0 : 1;
}

// `count` lines of `shortest` to `longest` bytes drawn from letters, digits and spaces.
std::vector<std::string> varied_lines(size_t count, uint32_t shortest, uint32_t longest)
{
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
    SplitMix64 r(0x11E5 + longest);
    std::vector<std::string> lines(count);
    for (std::string &s : lines) {
        s.resize(shortest + r.below(longest - shortest + 1));
        for (char &ch : s)
            ch = kAlphabet[r.below(sizeof kAlphabet - 1)];
    }
    return lines;
}

} // namespace

int main(int argc, char **argv)
{
    size_t n = 0;
    CorpusKind kind;
    if (argc == 3 && parse_size(argv[2], n)) {
        if (strcmp(argv[1], "lines") == 0)
            return write_lines(random_strings(n));
        if (strcmp(argv[1], "mixed-lines") == 0)
            return write_lines(varied_lines(n, 5, 60));
        if (strcmp(argv[1], "long-lines") == 0)
            return write_lines(varied_lines(n, 200, 200));
        if (corpus_kind_from_name(argv[1], kind))
            return write_corpus(kind, n);
    }
    fprintf(stderr,
            "usage: bench_data text|binary BYTES[K|M|G]\n       bench_data lines|mixed-lines|long-lines COUNT\n");
    return 2;
}
