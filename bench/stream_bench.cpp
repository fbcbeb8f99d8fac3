// The stream classes next to zlib used directly on the same data with the same
// settings: raw deflate at level 6 with memory level 8, 16 KiB buffers and a
// CRC-32 alongside. Everything stays in memory (a counting writer, a reader over a
// string), so the gap between a pair is the plug-in's own cost and the host's
// string traffic. Argument 0 is the text corpus, 1 the binary one.
#include <cstdio>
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
#include "files.h"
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

// ---- Small reads, lines and small writes, beside zlib's gz* functions ----
//
// Both sides read the same .gz file (in the page cache after the first pass) with
// the same count per call, and write to /dev/null at level 6. The host string a
// Read or ReadLine answers is the plug-in's to make; the floor of a small read is
// what the host alone costs: the same number of strings of that size, cut by the
// caller from Read(16384) pieces.

constexpr size_t kLargeTextBytes = size_t{128} << 20; // Read(n) against gzread(n)
constexpr size_t kSmallTextBytes = size_t{8} << 20;   // Read(1), Read(16) and small writes
constexpr int kLogLines = 2000000;

// A file of its own for the run, holding `bytes` or what `write` puts there;
// removed at exit.
class BenchFile {
public:
    BenchFile(const std::string &stem, const std::string &bytes) : path(unique_temp_path(stem))
    {
        write_file(path, bytes);
    }
    template <class Writer>
    BenchFile(const std::string &stem, Writer write) : path(unique_temp_path(stem))
    {
        write(path);
    }
    ~BenchFile() { std::remove(path.c_str()); }
    const std::string path;
};

const std::string &large_text_gz()
{
    static const BenchFile file("bench-large-text.gz", gzip_member(make_corpus(CorpusKind::Text, kLargeTextBytes)));
    return file.path;
}

const std::string &small_text()
{
    static const std::string text = make_corpus(CorpusKind::Text, kSmallTextBytes);
    return text;
}

const std::string &small_text_gz()
{
    static const BenchFile file("bench-small-text.gz", gzip_member(small_text()));
    return file.path;
}

// 2,000,000 log lines of 20 to 200 bytes: a time, a level, a source and words.
void write_log(const std::string &path)
{
    static const char *const kWords[] = {"request", "served", "in",  "ms",    "user",     "session", "opened", "closed",
                                         "cache",   "miss",   "hit", "retry", "upstream", "timeout", "ok",     "bytes"};
    static const char *const kLevels[] = {"INFO ", "WARN ", "DEBUG", "ERROR"};
    SplitMix64 random(26);
    gzFile out = gzopen(path.c_str(), "wb6");
    std::string line;
    for (int i = 0; i < kLogLines; ++i) {
        const size_t length = 20 + random.below(181);
        line = std::to_string(1700000000 + i / 50) + " " + kLevels[random.below(4)] + " w" +
               std::to_string(random.below(64));
        while (line.size() < length)
            line += std::string(" ") + kWords[random.below(16)] + std::to_string(random.below(1000));
        line.resize(length);
        line += '\n';
        gzwrite(out, line.data(), static_cast<unsigned>(line.size()));
    }
    gzclose(out);
}

const std::string &log_gz()
{
    static const BenchFile file("bench-log.gz", write_log);
    return file.path;
}

// gzread(count) until the end: the bytes delivered.
size_t gzread_all(const std::string &path, int32_t count)
{
    gzFile in = gzopen(path.c_str(), "rb");
    std::vector<unsigned char> out(static_cast<size_t>(count));
    size_t delivered = 0;
    for (int n; (n = gzread(in, out.data(), static_cast<unsigned>(count))) > 0;)
        delivered += static_cast<size_t>(n);
    gzclose(in);
    return delivered;
}

plughost::Object file_reader(const std::string &path)
{
    plughost::Host &host = plughost::host();
    return host.create("ZStreamReader", "Constructor(src as FolderItem)", host.folder_item(path));
}

// Read(count) until it answers nothing: the bytes delivered.
size_t read_all(const std::string &path, int32_t count)
{
    plughost::Object reader = file_reader(path);
    auto read = plughost::routine<plughost::String, int32_t>(reader, "Read(count as Integer) as String");
    static const auto unlock = service<void (*)(HostString)>("REALUnlockString");
    size_t delivered = 0;
    for (;;) {
        HostString s = read(reader.get(), count); // the host's now
        const size_t n = plughost::text_of(s).size();
        unlock(s);
        if (n == 0)
            break;
        delivered += n;
    }
    return reader.call<int32_t>("LastError() as Integer") == 0 ? delivered : 0;
}

// The host's floor for strings of `count` bytes: Read(16384), and each piece cut
// into host strings of that size, each built, looked at and released as a Read's.
size_t floor_all(const std::string &path, int32_t count)
{
    plughost::Object reader = file_reader(path);
    auto read = plughost::routine<plughost::String, int32_t>(reader, "Read(count as Integer) as String");
    static const auto build = service<HostString (*)(const void *, PluginInteger)>("REALBuildString");
    static const auto unlock = service<void (*)(HostString)>("REALUnlockString");
    size_t delivered = 0;
    for (;;) {
        HostString piece = read(reader.get(), 16384);
        const std::string_view bytes = plughost::text_of(piece);
        for (size_t at = 0; at < bytes.size(); at += static_cast<size_t>(count)) {
            const size_t n = std::min(bytes.size() - at, static_cast<size_t>(count));
            HostString s = build(bytes.data() + at, static_cast<PluginInteger>(n)); // the caller's
            delivered += plughost::text_of(s).size();
            unlock(s);
        }
        unlock(piece);
        if (bytes.empty())
            break;
    }
    return delivered;
}

// One way of reading a file to its end, range(0) bytes per call.
void bench_reading(benchmark::State &state, size_t (*way)(const std::string &, int32_t), const std::string &path,
                   size_t expected)
{
    size_t delivered = 0;
    for (auto _ : state)
        delivered = way(path, static_cast<int32_t>(state.range(0)));
    if (delivered != expected)
        state.SkipWithError("the wrong amount was delivered");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(expected));
}

void BM_SmallRead_Gzread(benchmark::State &state)
{
    bench_reading(state, gzread_all, large_text_gz(), kLargeTextBytes);
}
void BM_SmallRead_Read(benchmark::State &state) { bench_reading(state, read_all, large_text_gz(), kLargeTextBytes); }
void BM_TinyRead_Gzread(benchmark::State &state) { bench_reading(state, gzread_all, small_text_gz(), kSmallTextBytes); }
void BM_TinyRead_Read(benchmark::State &state) { bench_reading(state, read_all, small_text_gz(), kSmallTextBytes); }
void BM_TinyRead_HostFloor(benchmark::State &state)
{
    bench_reading(state, floor_all, small_text_gz(), kSmallTextBytes);
}

void BM_Lines_Gzgets(benchmark::State &state)
{
    int lines = 0;
    for (auto _ : state) {
        gzFile in = gzopen(log_gz().c_str(), "rb");
        char line[1024];
        lines = 0;
        while (gzgets(in, line, sizeof line) != nullptr)
            ++lines;
        gzclose(in);
    }
    if (lines != kLogLines)
        state.SkipWithError("gzgets read the wrong number of lines");
    state.SetItemsProcessed(state.iterations() * kLogLines);
}

void BM_Lines_ReadLine(benchmark::State &state)
{
    static const auto unlock = service<void (*)(HostString)>("REALUnlockString");
    int lines = 0;
    for (auto _ : state) {
        plughost::Object reader = file_reader(log_gz());
        auto readLine = plughost::routine<plughost::String>(reader, "ReadLine() as String");
        lines = 0;
        for (HostString s; (s = readLine(reader.get())) != nullptr; unlock(s))
            ++lines;
    }
    if (lines != kLogLines)
        state.SkipWithError("ReadLine read the wrong number of lines");
    state.SetItemsProcessed(state.iterations() * kLogLines);
}

// The small text as host strings of `size` bytes, made once.
const std::vector<plughost::String> &small_pieces(size_t size)
{
    static std::vector<plughost::String> sets[2];
    std::vector<plughost::String> &set = sets[size == 10 ? 0 : 1];
    if (set.empty())
        for (size_t at = 0; at < small_text().size(); at += size)
            set.push_back(plughost::host().string(std::string_view(small_text()).substr(at, size)));
    return set;
}

// range(0): the bytes per call, 10 or 100.
void BM_SmallWrite_Gzwrite(benchmark::State &state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    const std::string &data = small_text();
    for (auto _ : state) {
        gzFile out = gzopen("/dev/null", "wb6");
        for (size_t at = 0; at < data.size(); at += size)
            gzwrite(out, data.data() + at, static_cast<unsigned>(std::min(size, data.size() - at)));
        gzclose(out);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}

void BM_SmallWrite_Write(benchmark::State &state)
{
    const auto &strings = small_pieces(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        plughost::Object writer = plughost::host().create("ZStreamWriter", "Constructor(dst as FolderItem)",
                                                          plughost::host().folder_item("/dev/null"));
        auto write = plughost::routine<void, HostString>(writer, "Write(data as String)");
        for (const plughost::String &s : strings)
            write(writer.get(), s.get());
        writer.call("Close");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(small_text().size()));
}

BENCHMARK(BM_SmallRead_Gzread)->Arg(64)->Arg(1024)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallRead_Read)->Arg(64)->Arg(1024)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TinyRead_Gzread)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TinyRead_Read)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TinyRead_HostFloor)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lines_Gzgets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lines_ReadLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallWrite_Gzwrite)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallWrite_Write)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// Every corpus and its derived forms, made before any timing starts: the runs are
// interleaved, so whichever ran first would otherwise pay for them.
void prepare_data()
{
    for (int64_t which : {0, 1}) {
        compressed(which);
        pieces(which);
    }
    large_text_gz();
    small_text_gz();
    log_gz();
    small_pieces(10);
    small_pieces(100);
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
