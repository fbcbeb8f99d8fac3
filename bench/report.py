#!/usr/bin/env python3
"""Turns the results of scripts/bench into one table of ratios (Markdown).

Every ratio compares medians measured side by side in the same run. Speed ratios
are the other side's time over ours (above 1: we are faster); time ratios are our
time over the other side's (below 1: we are faster). The spread of a ratio is the
run-to-run variation of its two sides (each a robust relative deviation, added in
quadrature): a ratio that misses its target by less than that is not a measured
miss.
"""
import json
import math
import pathlib
import re
import statistics
import sys

results = pathlib.Path(sys.argv[1])
rows = []


class Figure:
    """The median of a side's times and their robust spread: the median absolute
    deviation, scaled to match a standard deviation, over the median."""
    def __init__(self, times, comparisons=None, ratio=None):
        self.time = statistics.median(times)
        mad = statistics.median(abs(t - self.time) for t in times)
        self.cv = 1.4826 * mad / self.time
        self.comparisons = comparisons
        self.ratio = ratio


def google_benchmark(program):
    """benchmark name -> Figure, from the repetitions in a Google Benchmark JSON file."""
    data = json.loads((results / f"{program}.json").read_text())
    runs = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "iteration":
            name = re.sub(r"/min_time:[0-9.]+", "", b["run_name"])
            runs.setdefault(name, []).append(b)
    return {name: Figure([b["real_time"] for b in bs],
                         statistics.median(b["comparisons"] for b in bs) if "comparisons" in bs[0] else None,
                         statistics.median(b["ratio"] for b in bs) if "ratio" in bs[0] else None)
            for name, bs in runs.items()}


def hyperfine(name):
    """command name -> Figure over every run of every round of a hyperfine comparison."""
    times = {}
    for path in sorted(results.glob(f"{name}.*.json")):
        for r in json.loads(path.read_text())["results"]:
            times.setdefault(r["command"], []).extend(r["times"])
    return {command: Figure(t) for command, t in times.items()}


def row(measure, value, spread=None, target=None, better=None):
    """better: 'high' when the value should be at least target, 'low' when at most,
    'below' when strictly less."""
    met = shown = ""
    if target is not None:
        ok = {"high": value >= target, "low": value <= target, "below": value < target}[better]
        within = spread is not None and abs(value - target) <= spread * value
        met = "yes" if ok else "no, within spread" if within else "**no**"
        shown = {"high": "≥ ", "low": "≤ ", "below": "< "}[better] + f"{target:g}"
    spread_text = f"±{100 * spread:.0f}%" if spread is not None else ""
    rows.append((measure, f"{value:.3f}", spread_text, shown, met))


def ratio(row_name, ours, theirs, speed, target=None, better=None):
    value = theirs.time / ours.time if speed else ours.time / theirs.time
    row(row_name, value, math.hypot(ours.cv, theirs.cv), target, better)


streams = google_benchmark("bench_streams")
corpora = {0: "text", 1: "binary"}
for arg, corpus in corpora.items():
    zlib_in = streams[f"BM_Compress_ZlibDirect/{arg}"]
    zlib_out = streams[f"BM_Decompress_ZlibDirect/{arg}"]
    ratio(f"compress, Write 64 KiB strings ({corpus}): speed vs zlib",
          streams[f"BM_Compress_Write/{arg}"], zlib_in, True, 0.97, "high")
    ratio(f"compress, WriteBlock 64 KiB ({corpus}): speed vs zlib",
          streams[f"BM_Compress_WriteBlock/{arg}"], zlib_in, True, 0.97, "high")
    ratio(f"decompress, Read(65536) ({corpus}): speed vs zlib",
          streams[f"BM_Decompress_Read/{arg}"], zlib_out, True, 0.95, "high")
    ratio(f"decompress, ReadBlock 4 KiB ({corpus}): speed vs zlib",
          streams[f"BM_Decompress_ReadBlock/{arg}/0"], zlib_out, True, 0.90, "high")
    ratio(f"decompress, ReadBlock 64 KiB ({corpus}): speed vs zlib",
          streams[f"BM_Decompress_ReadBlock/{arg}/65536"], zlib_out, True)

for arg, corpus in corpora.items():
    level6 = streams[f"BM_Compress_Level/{arg}/6"]
    for level in range(1, 10):
        if level == 6:
            continue
        ours = streams[f"BM_Compress_Level/{arg}/{level}"]
        ratio(f"compress at level {level} ({corpus}): time vs level 6", ours, level6, False)
        row(f"compress at level {level} ({corpus}): size vs level 6", ours.ratio / level6.ratio)

for corpus in corpora.values():
    gz = hyperfine(f"gzip-{corpus}")
    ratio(f"plughost gzip ({corpus}): time vs pigz -p 1 -6", gz["plughost"], gz["pigz"], False, 1.02, "low")
    ratio(f"plughost gzip ({corpus}): time vs gzip -6", gz["plughost"], gz["gzip"], False, 1.0, "below")
    gunz = hyperfine(f"gunzip-{corpus}")
    ratio(f"plughost gunzip ({corpus}): time vs gzip -dc", gunz["plughost"], gunz["gzip"], False, 1.0, "below")
    ratio(f"plughost gunzip ({corpus}): time vs pigz -dc", gunz["plughost"], gunz["pigz"], False)

arrays = google_benchmark("bench_string_array")
ratio("StringArray Append 1,000,000: time vs vector + lock",
      arrays["BM_Append_StringArray"], arrays["BM_Append_Vector"], False)
own_random = arrays["BM_Sort_StringArray/0"]
for i, pattern in enumerate(["random", "sorted", "reversed", "all-equal", "organ-pipe"]):
    ours, theirs = arrays[f"BM_Sort_StringArray/{i}"], arrays[f"BM_Sort_StdSort/{i}"]
    if pattern == "random":
        ratio(f"Sort 1,000,000 {pattern}: time vs std::sort", ours, theirs, False, 1.3, "low")
    else:
        ratio(f"Sort 1,000,000 {pattern}: time vs std::sort", ours, theirs, False)
        ratio(f"Sort 1,000,000 {pattern}: time vs Sort of random", ours, own_random, False,
              5.0 if pattern == "organ-pipe" else 2.0, "low")
    row(f"Sort 1,000,000 {pattern}: comparisons vs std::sort", ours.comparisons / theirs.comparisons)


def counter(program, benchmark, name):
    """The median of a counter over the repetitions of one benchmark."""
    data = json.loads((results / f"{program}.json").read_text())
    return statistics.median(b[name] for b in data["benchmarks"] if b.get("run_type") == "iteration"
                             and re.sub(r"/min_time:[0-9.]+", "", b["run_name"]) == benchmark)


seeks = google_benchmark("bench_seek")
ratio("1 GiB .gz, random Seek + Read(4096), index at 1 MiB: time vs zran",
      seeks["BM_Seek_Index"], seeks["BM_Seek_Zran"], False, 1.3, "low")
ratio("1 GiB .gz, random Seek + Read(4096): speed with the index vs IndexSpacing 0",
      seeks["BM_Seek_Index"], seeks["BM_Seek_NoIndex/iterations:4"], True, 300, "high")
ratio("1 GiB .gz, first full read: time with the index on vs off",
      seeks["BM_FirstRead/1048576/iterations:1"], seeks["BM_FirstRead/0/iterations:1"], False, 1.10, "low")
row("1 GiB .gz of the text: index KiB per point", counter("bench_seek", "BM_Seek_Index", "kib_per_point"),
    None, 19, "low")
row("64 MiB log-like text: index KiB per point",
    counter("bench_seek", "BM_LogIndexMemory/iterations:1", "kib_per_point"), None, 10, "low")
ratio("100 members of 1 MiB, Seek into the 50th: time vs a Seek inside one member",
      seeks["BM_Seek_Member50"], seeks["BM_Seek_Index"], False, 1.5, "low")


def max_rss_kib(path):
    """The peak a bench_max_rss run printed last."""
    return int((results / path).read_text().split()[-1])


sort_shapes = {
    "lines": "1,000,000 lines of 8-32 letters",
    "mixed-lines": "1,000,000 lines of 5-60 letters, digits, spaces",
    "long-lines": "200,000 lines of 200 bytes",
}
for shape, described in sort_shapes.items():
    sort = hyperfine(f"sort-{shape}")
    ratio(f"plughost sort {described}: time vs LC_ALL=C sort --parallel=1", sort["plughost"], sort["sort"], False,
          2.0, "low")
    row(f"plughost sort {described}: peak memory vs LC_ALL=C sort --parallel=1",
        max_rss_kib(f"sort-{shape}.plughost-rss.txt") / max_rss_kib(f"sort-{shape}.sort-rss.txt"), None, 1.5, "low")
    ratio(f"plughost sort {described}: time vs the same without accounting", sort["plughost"], sort["unaccounted"],
          False, 1.1, "low")

rss_kib = max_rss_kib("gunzip-rss.txt")
delivered = int((results / "gunzip-bytes.txt").read_text())
row(f"plughost gunzip of {delivered / 2**30:.2f} GiB: peak memory in MiB", rss_kib / 1024, None, 16, "below")

lines = ["| Measure | Value | Spread | Target | Met |", "|---|---:|---:|---|---|"]
lines += ["| " + " | ".join(r) + " |" for r in rows]
table = "\n".join(lines)
(results / "table.md").write_text(table + "\n")
print(table)
