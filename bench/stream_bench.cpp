// The stream classes next to zlib used directly on the same data with the same
// settings: raw deflate at level 6 with memory level 8, 16 KiB buffers and a
// CRC-32 alongside. Everything stays in memory (a counting writer, a reader over a
// string), so the gap between a pair is the plug-in's own cost and the host's
// string traffic. Argument 0 is the text corpus, 1 the binary one.
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "bench_channels.h"
#include "bench_host.h"
#include "channels.h"
#include "sample_data.h"
#include "zlib_data.h"

namespace {

constexpr size_t kPiece = 65536;    // what the host program hands over or asks for at once
constexpr uInt kZlibBuffer = 16384; // the engine's buffer size
constexpr int kLevel = 6;
constexpr size_t kCorpusBytes = size_t{32} << 20; // each corpus

const std::string &corpus(int64_t which)
{
    static const std::string text = make_corpus(CorpusKind::Text, kCorpusBytes);
    static const std::string binary = make_corpus(CorpusKind::Binary, kCorpusBytes);
    return which == 0 ? text : binary;
}

// ---- zlib used directly ----

// Deflates `data` in pieces as the host would hand them over, passing every full
// 16 KiB block (and the last short one) to sink; answers the CRC-32.
template <class Sink>
uint32_t deflate_direct(std::string_view data, Sink &&sink)
{
    z_stream z{};
    deflateInit2(&z, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    unsigned char out[kZlibBuffer];
    z.next_out = out;
    z.avail_out = kZlibBuffer;
    uLong crc = crc32(0, nullptr, 0);
    for (size_t at = 0; at < data.size(); at += kPiece) {
        const size_t n = std::min(kPiece, data.size() - at);
        const auto *piece = reinterpret_cast<const Bytef *>(data.data() + at);
        z.next_in = piece;
        z.avail_in = static_cast<uInt>(n);
        while (z.avail_in != 0) {
            if (z.avail_out == 0) {
                sink(out, kZlibBuffer);
                z.next_out = out;
                z.avail_out = kZlibBuffer;
            }
            deflate(&z, Z_NO_FLUSH);
        }
        crc = crc32(crc, piece, static_cast<uInt>(n));
    }
    if (z.avail_out == 0) {
        sink(out, kZlibBuffer);
        z.next_out = out;
        z.avail_out = kZlibBuffer;
    }
    while (deflate(&z, Z_FINISH) == Z_OK) { // out of room: hand the full block on
        sink(out, kZlibBuffer);
        z.next_out = out;
        z.avail_out = kZlibBuffer;
    }
    sink(out, kZlibBuffer - z.avail_out);
    deflateEnd(&z);
    return static_cast<uint32_t>(crc);
}

// The corpus as one gzip member, made with zlib directly.
const std::string &compressed(int64_t which)
{
    static std::string members[2];
    std::string &gz = members[which];
    if (gz.empty())
        gz = gzip_member(corpus(which), kLevel);
    return gz;
}

// Inflates a gzip member from memory through a 16 KiB input buffer refilled by
// copying, as a file read would, into a 64 KiB destination, as a program reading
// 64 KiB at a time would; answers the bytes delivered, or 0 when the CRC-32 does
// not match.
size_t inflate_direct(std::string_view gz)
{
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    unsigned char in[kZlibBuffer];
    std::vector<unsigned char> out(kPiece);
    size_t at = 10;
    size_t delivered = 0;
    uLong crc = crc32(0, nullptr, 0);
    int status = Z_OK;
    while (status == Z_OK) {
        if (z.avail_in == 0) {
            const size_t n = std::min<size_t>(kZlibBuffer, gz.size() - at);
            memcpy(in, gz.data() + at, n);
            at += n;
            z.next_in = in;
            z.avail_in = static_cast<uInt>(n);
        }
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(kPiece);
        status = inflate(&z, Z_NO_FLUSH);
        const size_t n = kPiece - z.avail_out;
        crc = crc32(crc, out.data(), static_cast<uInt>(n));
        delivered += n;
    }
    inflateEnd(&z);
    uint32_t expected;
    memcpy(&expected, gz.data() + gz.size() - 8, 4);
    return status == Z_STREAM_END && crc == expected ? delivered : 0;
}

// ---- Through the plug-in ----

// The corpus as 64 KiB host strings, made once.
const std::vector<plughost::String> &pieces(int64_t which)
{
    static std::vector<plughost::String> sets[2];
    std::vector<plughost::String> &set = sets[which];
    if (set.empty()) {
        std::string_view data = corpus(which);
        for (size_t at = 0; at < data.size(); at += kPiece)
            set.push_back(plughost::host().string(data.substr(at, kPiece)));
    }
    return set;
}

void finish(benchmark::State &state, int64_t which, uint64_t compressedBytes)
{
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(corpus(which).size()));
    state.SetLabel(which == 0 ? "text" : "binary");
    if (compressedBytes != 0)
        state.counters["ratio"] = static_cast<double>(compressedBytes) / static_cast<double>(corpus(which).size());
}

void BM_Compress_ZlibDirect(benchmark::State &state)
{
    const std::string &data = corpus(state.range(0));
    uint64_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        benchmark::DoNotOptimize(deflate_direct(data, [&](const unsigned char *, size_t n) { bytes += n; }));
    }
    finish(state, state.range(0), bytes);
}

// Compresses the corpus through "Write" with 64 KiB strings, at `level` when one is
// given (set right after the constructor); answers the bytes the sink received.
uint64_t compress_by_write(int64_t which, std::optional<int32_t> level)
{
    plughost::Object sink = plughost::host().make<bench::CountingWriter>();
    plughost::Object writer = plughost::host().create("ZStreamWriter", "Constructor(writer as IBinaryStreamWriter)", sink);
    if (level)
        writer.set("Level", *level);
    auto write = plughost::routine<void, HostString>(writer, "Write(data as String)");
    for (const plughost::String &s : pieces(which))
        write(writer.get(), s.get());
    writer.call("Close");
    return sink.as<bench::CountingWriter>()->bytes;
}

void BM_Compress_Write(benchmark::State &state)
{
    uint64_t bytes = 0;
    for (auto _ : state)
        bytes = compress_by_write(state.range(0), std::nullopt);
    finish(state, state.range(0), bytes);
}

// range(1): the level, 1 to 9, which the table sets against level 6's time and size.
void BM_Compress_Level(benchmark::State &state)
{
    uint64_t bytes = 0;
    for (auto _ : state)
        bytes = compress_by_write(state.range(0), static_cast<int32_t>(state.range(1)));
    finish(state, state.range(0), bytes);
}

void BM_Compress_WriteBlock(benchmark::State &state)
{
    std::string_view data = corpus(state.range(0));
    uint64_t bytes = 0;
    for (auto _ : state) {
        plughost::Object sink = plughost::host().make<bench::CountingWriter>();
        plughost::Object block = plughost::host().memory_block(static_cast<int32_t>(kPiece));
        plughost::Object writer = plughost::host().create(
            "ZStreamWriter", "Constructor(writer as IBinaryStreamWriter,buffer as MemoryBlock)", sink, block);
        auto writeBlock = plughost::routine<void, int32_t>(writer, "WriteBlock(count as Integer)");
        unsigned char *bufferBytes = block.as<plughost::MemoryBlock>()->bytes.data();
        for (size_t at = 0; at < data.size(); at += kPiece) {
            const size_t n = std::min(kPiece, data.size() - at);
            memcpy(bufferBytes, data.data() + at, n);
            writeBlock(writer.get(), static_cast<PluginInteger>(n));
        }
        writer.call("Close");
        bytes = sink.as<bench::CountingWriter>()->bytes;
    }
    finish(state, state.range(0), bytes);
}

void BM_Decompress_ZlibDirect(benchmark::State &state)
{
    const std::string &gz = compressed(state.range(0));
    for (auto _ : state) {
        if (inflate_direct(gz) != corpus(state.range(0)).size()) {
            state.SkipWithError("zlib delivered the wrong data");
            break;
        }
    }
    finish(state, state.range(0), 0);
}

plughost::Object open_reader(int64_t which, int32_t bufferSize)
{
    plughost::Host &host = plughost::host();
    plughost::Object source = host.make<bench::MemoryReader>(compressed(which));
    if (bufferSize == 0)
        return host.create("ZStreamReader", "Constructor(reader as IBinaryStreamReader)", source);
    return host.create("ZStreamReader", "Constructor(reader as IBinaryStreamReader,buffer as MemoryBlock)", source,
                       host.memory_block(bufferSize));
}

void BM_Decompress_Read(benchmark::State &state)
{
    for (auto _ : state) {
        plughost::Object reader = open_reader(state.range(0), 0);
        auto read = plughost::routine<plughost::String, int32_t>(reader, "Read(count as Integer) as String");
        size_t delivered = 0;
        for (;;) {
            plughost::String s = plughost::String::adopt(read(reader.get(), static_cast<PluginInteger>(kPiece)));
            if (s.view().empty())
                break;
            delivered += s.view().size();
        }
        if (delivered != corpus(state.range(0)).size() || reader.call<int32_t>("LastError() as Integer") != 0) {
            state.SkipWithError("Read delivered the wrong amount");
            break;
        }
    }
    finish(state, state.range(0), 0);
}

// range(1): the buffer size, 0 for the default one.
void BM_Decompress_ReadBlock(benchmark::State &state)
{
    for (auto _ : state) {
        plughost::Object reader = open_reader(state.range(0), static_cast<int32_t>(state.range(1)));
        auto readBlock = plughost::routine<int32_t>(reader, "ReadBlock() as Integer");
        size_t delivered = 0;
        for (PluginInteger n; (n = readBlock(reader.get())) > 0;)
            delivered += static_cast<size_t>(n);
        if (delivered != corpus(state.range(0)).size() || reader.call<int32_t>("LastError() as Integer") != 0) {
            state.SkipWithError("ReadBlock delivered the wrong amount");
            break;
        }
    }
    finish(state, state.range(0), 0);
}

BENCHMARK(BM_Compress_ZlibDirect)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compress_Write)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compress_WriteBlock)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compress_Level)->ArgsProduct({{0, 1}, benchmark::CreateDenseRange(1, 9, 1)})->Unit(benchmark::kMillisecond);
// Decompression takes a fifth of a second: a few passes per repetition even out
// the short stalls of a shared machine.
BENCHMARK(BM_Decompress_ZlibDirect)->DenseRange(0, 1)->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decompress_Read)->DenseRange(0, 1)->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decompress_ReadBlock)->ArgsProduct({{0, 1}, {0, 65536}})->MinTime(1.0)->Unit(benchmark::kMillisecond);

// Every corpus and its derived forms, made before any timing starts: the runs are
// interleaved, so whichever ran first would otherwise pay for them.
void prepare_data()
{
    for (int64_t which : {0, 1}) {
        compressed(which);
        pieces(which);
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv) || !bench::load_plugin("KpZStream"))
        return 1;
    prepare_data();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
