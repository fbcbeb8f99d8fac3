// Seeks in a large .gz next to zlib's zran example, which keeps access points 1 MiB
// apart as the reader's index does: a random Seek then Read(4096) with the index
// and without it (IndexSpacing 0), the first full read with the index on and off,
// a Seek into the 50th of 100 members, and the index's memory per point.
//
// The data lies in the folder KP_SEEK_DATA names: text-1G.gz, a single member of
// 1 GiB of the benchmarks' text made by gzip -6 (scripts/bench makes it). The
// 100-member file and the log-like text are made here, once, beside it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "bench_host.h"
#include "index.h"
#include "sample_data.h"
#include "zlib_data.h"
#include "zstream_data.h"

extern "C" {
#include "zran.h"
}

namespace {

constexpr int32_t kReadCount = 4096;
constexpr off_t kSpan = 1048576;
constexpr size_t kMemberBytes = 1048576;
constexpr int kMembers = 100;

std::string data_folder()
{
    const char *folder = getenv("KP_SEEK_DATA");
    return folder != nullptr ? folder : ".";
}

std::string large_path() { return data_folder() + "/text-1G.gz"; }

bool file_exists(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (f != nullptr)
        fclose(f);
    return f != nullptr;
}

void write_once(const std::string &path, const std::string &(*make)())
{
    if (file_exists(path))
        return;
    FILE *f = fopen(path.c_str(), "wb");
    const std::string &bytes = make();
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// 100 members of 1 MiB of text each.
const std::string &members_bytes()
{
    static const std::string bytes = [] {
        CorpusGenerator text(CorpusKind::Text);
        std::string all;
        for (int i = 0; i < kMembers; ++i) {
            std::string piece;
            text.append(piece, kMemberBytes);
            all += gzip_member(piece, 6);
        }
        return all;
    }();
    return bytes;
}

// Lines of a service's log: time, level, worker, client, request, trace, figures;
// gzip shrinks them to about a quarter.
const std::string &log_bytes()
{
    static const std::string bytes = [] {
        static const char *const levels[] = {"INFO", "INFO", "INFO", "DEBUG", "WARN"};
        static const char *const paths[] = {"/api/items", "/api/users", "/static/app.js", "/health", "/api/orders"};
        SplitMix64 random(27);
        std::string log;
        uint64_t clock = 1767225600000;
        char line[240];
        while (log.size() < (size_t{64} << 20)) {
            clock += random.below(40);
            const int n = snprintf(
                line, sizeof line,
                "2027-01-%02u %02u:%02u:%02u.%03u %s [worker-%u] 10.%u.%u.%u GET %s?id=%u trace=%08x status=200 "
                "bytes=%u took %u ms\n",
                static_cast<unsigned>(1 + clock / 86400000 % 28), static_cast<unsigned>(clock / 3600000 % 24),
                static_cast<unsigned>(clock / 60000 % 60), static_cast<unsigned>(clock / 1000 % 60),
                static_cast<unsigned>(clock % 1000), levels[random.below(5)], random.below(16), random.below(256),
                random.below(256), random.below(256), paths[random.below(5)], random.below(100000),
                static_cast<unsigned>(random.next()), random.below(65536), random.below(250));
            log.append(line, static_cast<size_t>(n));
        }
        return gzip_member(log, 6);
    }();
    return bytes;
}

std::string members_path() { return data_folder() + "/members-100.gz"; }
std::string log_path() { return data_folder() + "/log-64M.gz"; }

const CsIndex &index_of(const plughost::Object &stream)
{
    auto *object = static_cast<char *>(static_cast<void *>(stream.get()));
    return *reinterpret_cast<ZStreamData *>(object + plughost::Host::kInstanceOffset)->stream->index;
}

plughost::Object open_reader(const std::string &path, int32_t spacing)
{
    plughost::Host &host = plughost::host();
    plughost::Object reader = host.create("ZStreamReader", "Constructor(src as FolderItem)", host.folder_item(path));
    reader.set("IndexSpacing", spacing);
    return reader;
}

// Reads the stream to its end in 64 KiB pieces: the bytes delivered.
uint64_t read_through(const plughost::Object &reader)
{
    auto read = plughost::routine<plughost::String, int32_t>(reader, "Read(count as Integer) as String");
    uint64_t delivered = 0;
    for (;;) {
        plughost::String s = plughost::String::adopt(read(reader.get(), 65536));
        if (s.view().empty())
            return delivered;
        delivered += s.view().size();
    }
}

// A reader after one full read, kept for every benchmark of that file.
struct ReadOnce {
    plughost::Object reader;
    uint64_t size = 0;
};

ReadOnce &read_once(const std::string &path, int32_t spacing)
{
    static std::vector<std::pair<std::string, ReadOnce>> kept;
    const std::string key = path + "/" + std::to_string(spacing);
    for (auto &[name, once] : kept)
        if (name == key)
            return once;
    ReadOnce once;
    once.reader = open_reader(path, spacing);
    once.size = read_through(once.reader);
    kept.emplace_back(key, std::move(once));
    return kept.back().second;
}

// Random targets, the same in every run and on every side.
struct Targets {
    SplitMix64 random{2027};
    uint64_t next(uint64_t from, uint64_t span) { return from + random.next() % span; }
};

void seek_and_read(benchmark::State &state, const plughost::Object &reader, uint64_t from, uint64_t span)
{
    auto seek = plughost::routine<void, int32_t, bool>(reader, "Seek(offset as Integer,relative as Boolean)");
    auto read = plughost::routine<plughost::String, int32_t>(reader, "Read(count as Integer) as String");
    Targets targets;
    for (auto _ : state) {
        seek(reader.get(), static_cast<int32_t>(targets.next(from, span)), false);
        plughost::String s = plughost::String::adopt(read(reader.get(), kReadCount));
        if (s.view().size() != kReadCount) {
            state.SkipWithError("the read after the seek fell short");
            break;
        }
    }
}

void BM_Seek_Zran(benchmark::State &state)
{
    FILE *in = fopen(large_path().c_str(), "rb");
    struct deflate_index *index = nullptr;
    if (in == nullptr || deflate_index_build(in, kSpan, &index) < 1) {
        state.SkipWithError("zran could not index the file");
        return;
    }
    unsigned char buffer[kReadCount];
    Targets targets;
    const auto size = static_cast<uint64_t>(index->length);
    for (auto _ : state) {
        if (deflate_index_extract(in, index, static_cast<off_t>(targets.next(0, size - kReadCount)), buffer,
                                  kReadCount) != kReadCount) {
            state.SkipWithError("zran's read fell short");
            break;
        }
    }
    deflate_index_free(index);
    fclose(in);
}

void BM_Seek_Index(benchmark::State &state)
{
    const ReadOnce &once = read_once(large_path(), 1048576);
    seek_and_read(state, once.reader, 0, once.size - kReadCount);
    const CsIndex &index = index_of(once.reader);
    uint64_t stored = 0;
    for (uint32_t i = 0; i < index.pointCount; ++i)
        stored += index.points[i].storedLength + sizeof(CsAccessPoint);
    state.counters["kib_per_point"] = static_cast<double>(stored) / index.pointCount / 1024;
    state.counters["spacing"] = static_cast<double>(index.spacing);
}

void BM_Seek_NoIndex(benchmark::State &state)
{
    const ReadOnce &once = read_once(large_path(), 0);
    seek_and_read(state, once.reader, 0, once.size - kReadCount);
}

void BM_FirstRead(benchmark::State &state)
{
    for (auto _ : state) {
        plughost::Object reader = open_reader(large_path(), static_cast<int32_t>(state.range(0)));
        benchmark::DoNotOptimize(read_through(reader));
    }
}

void BM_Seek_Member50(benchmark::State &state)
{
    const ReadOnce &once = read_once(members_path(), 1048576);
    seek_and_read(state, once.reader, 49 * kMemberBytes, kMemberBytes - kReadCount);
}

void BM_LogIndexMemory(benchmark::State &state)
{
    const ReadOnce &once = read_once(log_path(), 1048576);
    const CsIndex &index = index_of(once.reader);
    uint64_t stored = 0;
    for (uint32_t i = 0; i < index.pointCount; ++i)
        stored += index.points[i].storedLength + sizeof(CsAccessPoint);
    for (auto _ : state)
        benchmark::DoNotOptimize(stored);
    state.counters["kib_per_point"] = static_cast<double>(stored) / index.pointCount / 1024;
}

BENCHMARK(BM_Seek_Zran)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Seek_Index)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Seek_Member50)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// Each of these reads hundreds of MiB again: a few are enough.
BENCHMARK(BM_Seek_NoIndex)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_FirstRead)->Arg(1048576)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LogIndexMemory)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv) || !bench::load_plugin("KpZStream"))
        return 1;
    if (!file_exists(large_path())) {
        fprintf(stderr, "bench_seek: %s is missing (scripts/bench makes it)\n", large_path().c_str());
        return 1;
    }
    write_once(members_path(), members_bytes);
    write_once(log_path(), log_bytes);
    // Every file read once before any timing, so that interleaved runs find the
    // same state whichever comes first.
    read_once(large_path(), 1048576);
    read_once(large_path(), 0);
    read_once(members_path(), 1048576);
    read_once(log_path(), 1048576);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
