#include "sample_data.h"

#include <algorithm>
#include <array>

#include "zlib_data.h"

namespace {

constexpr size_t kVocabulary = 4096;

// Words of letters drawn with English letter frequencies; common words are short,
// as in prose.
const std::array<std::string, kVocabulary> &vocabulary()
{
    static const std::array<std::string, kVocabulary> words = [] {
        // Letters repeated roughly in proportion to their frequency in English.
        static const char kLetters[] =
            "eeeeeeeeeeeetttttttttaaaaaaaaoooooooiiiiiiinnnnnnnsssssshhhhhhrrrrrrddddllllcccuuummmwwffggyyppbbvkjxqz";
        constexpr uint32_t kCount = sizeof kLetters - 1;
        std::array<std::string, kVocabulary> w;
        SplitMix64 r(0x5EED0001);
        for (size_t i = 0; i < kVocabulary; ++i) {
            uint32_t length = 2 + r.below(3) + (i > 32 ? r.below(4) : 0) + (i > 512 ? r.below(5) : 0);
            for (uint32_t k = 0; k < length; ++k)
                w[i] += kLetters[r.below(kCount)];
        }
        return w;
    }();
    return words;
}

} // namespace

CorpusGenerator::CorpusGenerator(CorpusKind kind)
    : kind_(kind), random_(kind == CorpusKind::Text ? 0x7E47C0DEull : 0xB1A4C0DEull)
{
}

// A sentence of words drawn with a skewed (roughly Zipf-like) frequency, with
// capitals, commas, numbers now and then, and a line break.
void CorpusGenerator::text_line(std::string &out)
{
    const auto &words = vocabulary();
    uint32_t count = 6 + random_.below(12);
    for (uint32_t i = 0; i < count; ++i) {
        double u = static_cast<double>(random_.next() >> 11) * 0x1.0p-53;
        const std::string &word = words[static_cast<size_t>(u * u * u * kVocabulary)];
        size_t start = out.size();
        out += word;
        if (i == 0)
            out[start] = static_cast<char>(out[start] - 'a' + 'A');
        uint32_t roll = random_.below(100);
        if (roll < 3) {
            out += ' ';
            out += std::to_string(random_.below(10000));
        }
        out += i + 1 == count ? (roll < 10 ? "?" : ".") : roll < 12 ? ", " : " ";
    }
    out += random_.below(8) == 0 ? "\n\n" : "\n";
}

// A 64-byte record as a program's binary output might hold it: a counter, a clock
// with small steps, a random walk, flags from a small set, a tag of letters, eight
// bytes of noise and zero padding; now and then a block of pure noise.
void CorpusGenerator::binary_record(std::string &out)
{
    if (random_.below(64) == 0) {
        for (int i = 0; i < 512; ++i)
            put_u32le(out, static_cast<uint32_t>(random_.next()));
        return;
    }
    put_u32le(out, ++counter_);
    clock_ += random_.below(16);
    put_u32le(out, clock_);
    level_ += static_cast<int32_t>(random_.below(201)) - 100;
    put_u32le(out, static_cast<uint32_t>(level_));
    put_u32le(out, 1u << random_.below(6));
    for (int i = 0; i < 16; ++i)
        out.push_back(static_cast<char>('A' + random_.below(8)));
    put_u32le(out, static_cast<uint32_t>(random_.next()));
    put_u32le(out, static_cast<uint32_t>(random_.next()));
    out.append(24, '\0');
}

void CorpusGenerator::append(std::string &out, size_t bytes)
{
    while (pending_.size() < bytes) {
        if (kind_ == CorpusKind::Text)
            text_line(pending_);
        else
            binary_record(pending_);
    }
    out.append(pending_, 0, bytes);
    pending_.erase(0, bytes);
}

std::string make_corpus(CorpusKind kind, size_t bytes)
{
    std::string out;
    out.reserve(bytes);
    CorpusGenerator generator(kind);
    constexpr size_t kPiece = size_t{1} << 20;
    while (out.size() < bytes)
        generator.append(out, std::min(kPiece, bytes - out.size()));
    return out;
}

std::vector<std::string> random_strings(size_t count)
{
    SplitMix64 r(0x50A7ED);
    std::vector<std::string> strings(count);
    for (std::string &s : strings) {
        s.resize(8 + r.below(25));
        for (char &ch : s)
            ch = static_cast<char>('a' + r.below(26));
    }
    return strings;
}

bool corpus_kind_from_name(std::string_view name, CorpusKind &kind)
{
    if (name == "text")
        kind = CorpusKind::Text;
    else if (name == "binary")
        kind = CorpusKind::Binary;
    else
        return false;
    return true;
}

std::string sample_text(size_t size) { return make_corpus(CorpusKind::Text, size); }

std::string sample_random(size_t size)
{
    SplitMix64 r(0x12345);
    std::string bytes(size, '\0');
    for (char &c : bytes)
        c = static_cast<char>(r.next() >> 56);
    return bytes;
}
