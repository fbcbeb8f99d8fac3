// StringArray next to the obvious alternative over the same host strings: Append
// against a vector that locks each string, and Sort against std::sort with the same
// host comparison (StringStrCompare through plughost). Each run reports the host's
// comparison count per iteration as the counter "comparisons".
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_host.h"
#include "sample_data.h"

namespace {

constexpr size_t kItems = 1000000;

using AppendRoutine = void (*)(HostObject, HostString);
using SortRoutine = void (*)(HostObject, PluginBoolean);
using CompareService = PluginInteger (*)(HostString, HostString, PluginInteger);
using LockService = void (*)(HostString);

// The items as host strings, made once: each holds one reference for the benchmark.
const std::vector<plughost::String> &items()
{
    // Built on the first call and kept until the program ends, so the bare handles that
    // arrangement() takes from it stay valid in every benchmark.
    static const std::vector<plughost::String> strings = [] {
        std::vector<plughost::String> made;
        made.reserve(kItems);
        for (const std::string &s : random_strings(kItems))
            made.push_back(plughost::host().string(s));
        return made;
    }();
    return strings;
}

// The same text in every item, each its own handle.
const std::vector<plughost::String> &equal_items()
{
    static const std::vector<plughost::String> strings = [] {
        std::vector<plughost::String> made;
        made.reserve(kItems);
        for (size_t i = 0; i < kItems; ++i)
            made.push_back(plughost::host().string("all items are equal"));
        return made;
    }();
    return strings;
}

// The values double as benchmark arguments and as indexes into kPatternNames, so both lists must
// keep the same order, and OrganPipe must stay last because the registrations run from Random to
// OrganPipe.
enum Pattern { Random, Sorted, Reversed, AllEqual, OrganPipe };
const char *const kPatternNames[] = {"random", "sorted", "reversed", "all_equal", "organ_pipe"};

// Strictly less: a comparison result of 0 answers false both ways round, which std::sort requires.
// With <= equal items would break its ordering rule, and the AllEqual pattern has nothing but
// equal items.
bool ascending(HostString a, HostString b)
{
    static const auto compare = service<CompareService>("StringStrCompare");
    return compare(a, b, 1) < 0;
}

// Rising to the middle, then falling: the even places of `sorted` upwards, then the
// odd places downwards.
std::vector<HostString> organ_pipe(const std::vector<HostString> &sorted)
{
    std::vector<HostString> pipe;
    pipe.reserve(sorted.size());
    for (size_t i = 0; i < sorted.size(); i += 2)
        pipe.push_back(sorted[i]);
    // Starts two above the largest odd index, as i drops by 2 before each use. Five items start at
    // 5 and take 3, then 1, giving 0 2 4 3 1; four also start at 5, giving 0 2 3 1. With none or
    // one, i starts at 1 and the loop is skipped.
    for (size_t i = sorted.size() - sorted.size() % 2 + 1; i > 1;) {
        i -= 2;
        pipe.push_back(sorted[i]);
    }
    return pipe;
}

// The handles in the order a pattern asks for.
std::vector<HostString> arrangement(Pattern pattern)
{
    std::vector<HostString> order;
    const auto &source = pattern == AllEqual ? equal_items() : items();
    // Borrowed handles: no reference is taken here, the static vectors hold them.
    for (const plughost::String &s : source)
        order.push_back(s.get());
    if (pattern == Random || pattern == AllEqual)
        return order;
    // This sort goes through the host's comparison too, so the counter has to be cleared after an
    // arrangement is made and before a measured sort.
    std::sort(order.begin(), order.end(), ascending);
    if (pattern == Reversed)
        std::reverse(order.begin(), order.end());
    if (pattern == OrganPipe)
        order = organ_pipe(order);
    return order;
}

// A new StringArray with its two routines looked up in advance, so that a timed call is a plain
// call through a pointer. The object must stay the first member: members are initialised in order,
// and both lookups need it.
struct Array {
    plughost::Object object = plughost::host().create("StringArray", "Constructor()");
    AppendRoutine append = plughost::routine<void, HostString>(object, "Append(item as String)");
    SortRoutine sort = plughost::routine<void, bool>(object, "Sort(ascending as Boolean)");
    void fill(const std::vector<HostString> &order)
    {
        for (HostString s : order)
            append(object.get(), s);
    }
};

void BM_Append_StringArray(benchmark::State &state)
{
    const std::vector<HostString> order = arrangement(Random);
    for (auto _ : state) {
        state.PauseTiming();
        {
            // The block ends while the clock is stopped, so neither creating nor destroying the
            // array is timed, only the appends.
            Array array;
            state.ResumeTiming();
            array.fill(order);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kItems));
}

// What any array of host strings must do: keep the handle and take a reference.
void BM_Append_Vector(benchmark::State &state)
{
    static const auto lock = service<LockService>("REALLockString");
    static const auto unlock = service<LockService>("REALUnlockString");
    const std::vector<HostString> order = arrangement(Random);
    for (auto _ : state) {
        // Starts empty with no reserve, so the vector's regrowth is part of the measured time.
        std::vector<HostString> kept;
        for (HostString s : order) {
            kept.push_back(s);
            lock(s);
        }
        state.PauseTiming();
        // Returns the references taken above; otherwise every iteration would leave one more on
        // each item.
        for (HostString s : kept)
            unlock(s);
        // Frees the storage while the clock is still stopped, leaving the destructor nothing to do
        // once it runs again.
        kept = {};
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kItems));
}

void BM_Sort_StringArray(benchmark::State &state)
{
    const std::vector<HostString> order = arrangement(static_cast<Pattern>(state.range(0)));
    uint64_t comparisons = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            // Each iteration needs a newly filled array, since sorting leaves the previous one in
            // order and the pattern would be gone.
            Array array;
            array.fill(order);
            // Cleared after filling, so the count covers the sort alone.
            plughost::host().clear_comparisons();
            state.ResumeTiming();
            array.sort(array.object.get(), 1);
            state.PauseTiming();
            comparisons += plughost::host().comparisons();
        }
        state.ResumeTiming();
    }
    state.counters["comparisons"] = static_cast<double>(comparisons) / static_cast<double>(state.iterations());
    state.SetLabel(kPatternNames[state.range(0)]);
}

void BM_Sort_StdSort(benchmark::State &state)
{
    const std::vector<HostString> order = arrangement(static_cast<Pattern>(state.range(0)));
    uint64_t comparisons = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // std::sort rearranges in place, so each iteration works on a copy and order keeps the
        // pattern.
        std::vector<HostString> handles = order;
        plughost::host().clear_comparisons();
        state.ResumeTiming();
        std::sort(handles.begin(), handles.end(), ascending);
        state.PauseTiming();
        comparisons += plughost::host().comparisons();
        state.ResumeTiming();
    }
    state.counters["comparisons"] = static_cast<double>(comparisons) / static_cast<double>(state.iterations());
    state.SetLabel(kPatternNames[state.range(0)]);
}

BENCHMARK(BM_Append_StringArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Append_Vector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort_StringArray)->DenseRange(Random, OrganPipe)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort_StdSort)->DenseRange(Random, OrganPipe)->Unit(benchmark::kMillisecond);

} // namespace

// The plug-in must be loaded before the benchmarks run, since they create its class by name. The
// items are made by the first benchmark that asks for them, ahead of its timed loop.
int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv) || !bench::load_plugin("KpStringArray"))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
