// bench_data: writes benchmark data to standard output.
//
//   bench_data text|binary BYTES    a corpus (BYTES may end in K, M or G)
//   bench_data lines COUNT          COUNT random lines, for the sort command
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

int write_lines(size_t count)
{
    std::string text;
    for (const std::string &s : random_strings(count)) {
        text += s;
        text += '\n';
    }
    return put(text) && fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    size_t n = 0;
    CorpusKind kind;
    if (argc == 3 && parse_size(argv[2], n)) {
        if (strcmp(argv[1], "lines") == 0)
            return write_lines(n);
        if (corpus_kind_from_name(argv[1], kind))
            return write_corpus(kind, n);
    }
    fprintf(stderr, "usage: bench_data text|binary BYTES[K|M|G]\n       bench_data lines COUNT\n");
    return 2;
}
