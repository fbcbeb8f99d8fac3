#!/usr/bin/env python3
"""Turns the results of scripts/bench into one table of ratios (Markdown).

Every ratio compares medians measured side by side in the same run. Speed ratios
are the other side's time over ours (above 1: we are faster); time ratios are our
time over the other side's (below 1: we are faster).
"""
import json
import pathlib
import statistics
import sys

results = pathlib.Path(sys.argv[1])
rows = []


def medians(program):
    """run_name -> median entry of a Google Benchmark JSON file."""
    data = json.loads((results / f"{program}.json").read_text())
    return {b["run_name"]: b for b in data["benchmarks"]
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median"}


def hyperfine(name):
    """command name -> median seconds over every round of a hyperfine comparison."""
    times = {}
    for path in sorted(results.glob(f"{name}.*.json")):
        for r in json.loads(path.read_text())["results"]:
            times.setdefault(r["command"], []).extend(r["times"])
    return {command: statistics.median(t) for command, t in times.items()}


def row(measure, value, target=None, better=None):
    """better: 'high' when the value should be at least target, 'low' when at most,
    'below' when strictly less."""
    met = shown = ""
    if target is not None:
        ok = {"high": value >= target, "low": value <= target, "below": value < target}[better]
        met = "yes" if ok else "**no**"
        shown = {"high": "≥ ", "low": "≤ ", "below": "< "}[better] + f"{target:g}"
    rows.append((measure, f"{value:.3f}", shown, met))


streams = medians("bench_streams")
corpora = {0: "text", 1: "binary"}
for arg, corpus in corpora.items():
    zlib_in = streams[f"BM_Compress_ZlibDirect/{arg}"]["real_time"]
    zlib_out = streams[f"BM_Decompress_ZlibDirect/{arg}"]["real_time"]
    speed = lambda name, base: base / streams[name]["real_time"]
    row(f"compress, Write 64 KiB strings ({corpus}): speed vs zlib", speed(f"BM_Compress_Write/{arg}", zlib_in), 0.97, "high")
    row(f"compress, WriteBlock 64 KiB ({corpus}): speed vs zlib", speed(f"BM_Compress_WriteBlock/{arg}", zlib_in), 0.97, "high")
    row(f"decompress, Read(65536) ({corpus}): speed vs zlib", speed(f"BM_Decompress_Read/{arg}", zlib_out), 0.95, "high")
    row(f"decompress, ReadBlock 4 KiB ({corpus}): speed vs zlib", speed(f"BM_Decompress_ReadBlock/{arg}/0", zlib_out), 0.90, "high")
    row(f"decompress, ReadBlock 64 KiB ({corpus}): speed vs zlib", speed(f"BM_Decompress_ReadBlock/{arg}/65536", zlib_out))

for corpus in corpora.values():
    gz = hyperfine(f"gzip-{corpus}")
    row(f"plughost gzip ({corpus}): time vs pigz -p 1 -6", gz["plughost"] / gz["pigz"], 1.02, "low")
    row(f"plughost gzip ({corpus}): time vs gzip -6", gz["plughost"] / gz["gzip"], 1.0, "below")
    gunz = hyperfine(f"gunzip-{corpus}")
    row(f"plughost gunzip ({corpus}): time vs gzip -dc", gunz["plughost"] / gunz["gzip"], 1.0, "below")
    row(f"plughost gunzip ({corpus}): time vs pigz -dc", gunz["plughost"] / gunz["pigz"])

arrays = medians("bench_string_array")
row("StringArray Append 1,000,000: time vs vector + lock",
    arrays["BM_Append_StringArray"]["real_time"] / arrays["BM_Append_Vector"]["real_time"])
patterns = ["random", "sorted", "reversed", "all_equal", "organ_pipe"]
own_random = arrays["BM_Sort_StringArray/0"]["real_time"]
for i, pattern in enumerate(patterns):
    ours = arrays[f"BM_Sort_StringArray/{i}"]
    theirs = arrays[f"BM_Sort_StdSort/{i}"]
    name = pattern.replace("_", "-")
    if pattern == "random":
        row(f"Sort 1,000,000 {name}: time vs std::sort", ours["real_time"] / theirs["real_time"], 1.3, "low")
    else:
        row(f"Sort 1,000,000 {name}: time vs std::sort", ours["real_time"] / theirs["real_time"])
        limit = 5.0 if pattern == "organ_pipe" else 2.0
        row(f"Sort 1,000,000 {name}: time vs Sort of random", ours["real_time"] / own_random, limit, "low")
    row(f"Sort 1,000,000 {name}: comparisons vs std::sort", ours["comparisons"] / theirs["comparisons"])

sort = hyperfine("sort")
row("plughost sort 1,000,000 lines: time vs LC_ALL=C sort", sort["plughost"] / sort["sort"])

rss_kib = int((results / "gunzip-rss.txt").read_text().split()[-1])
delivered = int((results / "gunzip-bytes.txt").read_text())
row(f"plughost gunzip of {delivered / 2**30:.2f} GiB: peak memory in MiB", rss_kib / 1024, 16, "below")

lines = ["| Measure | Value | Target | Met |", "|---|---:|---|---|"]
lines += [f"| {m} | {v} | {t} | {ok} |" for m, v, t, ok in rows]
table = "\n".join(lines)
(results / "table.md").write_text(table + "\n")
print(table)
