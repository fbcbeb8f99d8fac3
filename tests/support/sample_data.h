// Deterministic sample data for tests, fuzz targets and benchmarks: a text-like and
// a binary-like corpus, incompressible bytes and random strings, the same bytes on
// every machine and every run (no library random engines, whose distributions
// differ between implementations).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// splitmix64: small, fast, and fully specified.
class SplitMix64 {
public:
    explicit SplitMix64(uint64_t seed) : state_(seed) {}
    uint64_t next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t below(uint32_t n) { return static_cast<uint32_t>((next() >> 32) * n >> 32); }

private:
    uint64_t state_;
};

enum class CorpusKind { Text, Binary };

// Produces a corpus piece by piece, so that a stream of any length can be made
// without holding it: the first n bytes are the same whatever the piece sizes.
class CorpusGenerator {
public:
    explicit CorpusGenerator(CorpusKind kind);
    // Appends exactly `bytes` more bytes of the corpus to out.
    void append(std::string &out, size_t bytes);

private:
    void text_line(std::string &out);
    void binary_record(std::string &out);

    CorpusKind kind_;
    SplitMix64 random_;
    std::string pending_; // generated but not yet handed out
    uint32_t counter_ = 0;
    uint32_t clock_ = 1700000000;
    int32_t level_ = 0;
};

// The first `bytes` bytes of a corpus.
std::string make_corpus(CorpusKind kind, size_t bytes);

// `count` strings of 8 to 32 random lowercase letters, the sort benchmarks' items.
std::vector<std::string> random_strings(size_t count);

// "text" or "binary"; false for any other name.
bool corpus_kind_from_name(std::string_view name, CorpusKind &kind);

// The first `size` bytes of the text corpus: compressible.
std::string sample_text(size_t size);

// `size` bytes that deflate cannot shrink.
std::string sample_random(size_t size);
