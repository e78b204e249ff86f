"""Writes the suite's results table and plots from the figures of one run.

  report.py latest RESULTS_DIR SIZE...   results/latest.md and latest.png
  report.py scaling RESULTS_DIR SIZE...  results/scaling.png

RESULTS_DIR holds, for each SIZE, suite-SIZE.json (suite_bench) and, for
the latest table, duckdb-SIZE.json (benchmarks/duckdb/suite.mjs); the
scaling plot reads scaling-SIZE.json. Run by /usr/bin/python3, which sees
Debian's python3-matplotlib.
"""
import json
import math
import os
import platform
import re
import subprocess
import sys

ENGINES = ["tmptbl", "sqlite", "duckdb1", "duckdb1_engine", "duckdb", "std"]
PEERS = [("sqlite", "× SQLite"), ("duckdb1", "× DuckDB 1 thread"), ("duckdb1_engine", "× DuckDB 1 thread, engine"),
         ("std", "× std")]

SORTS = ["sort_int_random", "sort_int_ascending", "sort_int_descending", "sort_int_nulls", "sort_pair",
         "sort_pair_nocase", "sort_text", "sort_pair_nulls"]
FIVE_TIMES_SQLITE = SORTS + ["search", "isuniq", "distinct", "union", "union_all", "except", "except_all",
                             "intersect", "intersect_all"]
PLAIN_AGGREGATES = ["min", "max", "sum", "avg", "count"]
TEXT_AGGREGATES = ["min_text", "max_text"]


def load(path):
    with open(path) as f:
        return json.load(f)


def figures(results_dir, size, prefix="suite"):
    """Operation name -> {engine: ms}, with the operation's record, for one size."""
    suite = load(os.path.join(results_dir, f"{prefix}-{size}.json"))
    duck_path = os.path.join(results_dir, f"duckdb-{size}.json")
    duck = load(duck_path) if prefix == "suite" and os.path.exists(duck_path) else None
    ops = []
    for op in suite["operations"]:
        ms = {engine: record["ms"] for engine, record in op["engines"].items()}
        if duck and op["name"] in duck["operations"]:
            for label, record in duck["operations"][op["name"]].items():
                ms[label] = record["ms"]
        ops.append((op, ms))
    return suite, duck, ops


def ratio(ms, peer, of="tmptbl"):
    """How many times faster `of` is than `peer` (None when either is missing)."""
    if of not in ms or peer not in ms or ms[of] <= 0:
        return None
    return ms[peer] / ms[of]


def cell(value, digits=1):
    if value is None:
        return "—"
    if value >= 100:
        return f"{value:,.0f}"
    return f"{value:.{digits}f}" if value >= 1 else f"{value:.{digits + 2}f}"


def machine():
    cpu = platform.processor() or "?"
    try:
        with open("/proc/cpuinfo") as f:
            found = re.search(r"model name\s*:\s*(.*)", f.read())
            cpu = found.group(1).strip() if found else cpu
    except OSError:
        pass
    return cpu, os.cpu_count()


def compiler(build_dir):
    cache = {}
    try:
        with open(os.path.join(build_dir, "CMakeCache.txt")) as f:
            for line in f:
                found = re.match(r"(CMAKE_CXX_COMPILER|CMAKE_CXX_FLAGS|CMAKE_CXX_FLAGS_RELEASE):\w+=(.*)", line)
                if found:
                    cache[found.group(1)] = found.group(2).strip()
    except OSError:
        return "?"
    name = cache.get("CMAKE_CXX_COMPILER", "c++")
    try:
        version = subprocess.run([name, "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    except (OSError, IndexError):
        version = name
    flags = " ".join(f for f in (cache.get("CMAKE_CXX_FLAGS", ""), cache.get("CMAKE_CXX_FLAGS_RELEASE", "")) if f)
    return f"{version}, {flags}"


def targets(size, ops, suite, duck):
    """The targets the figures are held to, each with its figure and whether it is met."""
    by_name = {op["name"]: ms for op, ms in ops}
    lines = []

    def check(what, value, goal, higher_is_better=True):
        if value is None:
            lines.append(f"| {what} | — | {goal} | tmptbl side not built yet |")
            return
        ok = value >= goal if higher_is_better else value <= goal
        lines.append(f"| {what} | {value:.2f} | {'≥' if higher_is_better else '≤'} {goal:.3g} | {'met' if ok else 'SHORT'} |")

    for name in FIVE_TIMES_SQLITE:
        if name in by_name:
            check(f"{name}: times faster than SQLite", ratio(by_name[name], "sqlite"), 5)
            # Within 2 times DuckDB's single-threaded time, with the rows read
            # into JavaScript and, stricter, with DuckDB's own time alone.
            check(f"{name}: DuckDB 1 thread time / tmptbl time", ratio(by_name[name], "duckdb1"), 0.5)
            check(f"{name}: DuckDB 1 thread engine time / tmptbl time", ratio(by_name[name], "duckdb1_engine"), 0.5)
    if "count_distinct" in by_name:
        check("count_distinct: times faster than SQLite", ratio(by_name["count_distinct"], "sqlite"), 3)
    # Each aggregate within 3 times DuckDB's single-threaded time, the five
    # of one query at least 4 times faster than SQLite's one query.
    for name in PLAIN_AGGREGATES + TEXT_AGGREGATES:
        if name in by_name:
            check(f"{name}: times faster than SQLite", ratio(by_name[name], "sqlite"), 1)
            check(f"{name}: DuckDB 1 thread time / tmptbl time", ratio(by_name[name], "duckdb1"), 1 / 3)
    if "five_aggregates" in by_name:
        check("five_aggregates: times faster than SQLite", ratio(by_name["five_aggregates"], "sqlite"), 4)
    random_std = by_name.get("sort_int_random", {}).get("std")
    for name in ("sort_int_ascending", "sort_int_descending"):
        ms = by_name.get(name, {})
        if random_std and "tmptbl" in ms:
            check(f"{name}: times faster than std::sort on random input", random_std / ms["tmptbl"], 3)
            check(f"{name}: times faster than SQLite", ratio(ms, "sqlite"), 10)
    if "search" in by_name:
        ms = by_name["search"]
        check("search: tmptbl time / std::lower_bound time", ratio(ms, "tmptbl", of="std"), 1.5, False)
    if "scan_sorted" in by_name and "scan_inserted" in by_name:
        sorted_ms = by_name["scan_sorted"].get("tmptbl")
        inserted_ms = by_name["scan_inserted"].get("tmptbl")
        check("scan after a sort / scan in insertion order", sorted_ms / inserted_ms if sorted_ms and inserted_ms else None,
              1.5, False)
    for table in suite["tables"]:
        per_row = table["bytes_per_row"]
        if per_row["tmptbl"] > 0 and per_row["sqlite"] > 0:
            check(f"table {table['name']}: bytes per row / SQLite's", per_row["tmptbl"] / per_row["sqlite"], 2, False)
    return lines


def size_section(size, suite, duck, ops):
    threads = duck["threads_default"] if duck else "?"
    out = [f"## {size:,} rows", ""]
    out.append(f"| operation | tmptbl ms | SQLite ms | DuckDB 1 thread ms | DuckDB 1 thread, engine ms "
               f"| DuckDB {threads} threads ms | std ms | " + " | ".join(label for _, label in PEERS)
               + " | tmptbl rows/s | note |")
    out.append("|---|" + "---:|" * (len(ENGINES) + len(PEERS) + 1) + "---|")
    for op, ms in ops:
        row = [op["title"]] + [cell(ms.get(engine), 2) for engine in ENGINES]
        row += [cell(ratio(ms, peer), 2) for peer, _ in PEERS]
        rate = op["input_rows"] / (ms["tmptbl"] / 1e3) if ms.get("tmptbl") else None
        row.append(f"{rate:,.0f}" if rate else "—")
        note = op["note"] + ("" if "tmptbl" in ms else ("; " if op["note"] else "") + "tmptbl side not built yet")
        row.append(note)
        out.append("| " + " | ".join(row) + " |")
    for op, ms in ops:
        if op["name"] == "insert":
            rates = ", ".join(f"{label} {op['input_rows'] / (ms[engine] / 1e3):,.0f}"
                              for engine, label in (("tmptbl", "tmptbl"), ("sqlite", "SQLite"),
                                                    ("duckdb1", "DuckDB (appender, 1 thread)"), ("std", "std::vector"))
                              if ms.get(engine))
            out += ["", f"Insert rate, rows per second: {rates}."]
    out += ["", "Memory of the loaded tables, bytes per row (tmptbl: the host allocator's live bytes; SQLite: "
            "sqlite3_memory_used):", "", "| table | rows | tmptbl | SQLite | tmptbl / SQLite |", "|---|---:|---:|---:|---:|"]
    for table in suite["tables"]:
        per_row = table["bytes_per_row"]
        share = per_row["tmptbl"] / per_row["sqlite"] if per_row["tmptbl"] > 0 and per_row["sqlite"] > 0 else None
        out.append(f"| {table['name']} | {table['rows']:,} | {cell(per_row['tmptbl'] or None)} | "
                   f"{cell(per_row['sqlite'] or None)} | {cell(share, 2)} |")
    if duck:
        memory = duck["memory"]
        out += ["", f"DuckDB (a fresh Node process): resident memory grew by {memory['bytes_per_row_loaded']:.1f} bytes "
                f"per row loading {memory['loaded_rows']:,} rows of all its tables; peak RSS "
                f"{memory['peak_rss'] / 2**20:,.0f} MiB."]
    out += ["", "Growth during the operation, bytes per input row (tmptbl: live host bytes at the operation's fullest "
            "point that can be seen, the result table included; SQLite: sqlite3_memory_highwater):", "",
            "| operation | tmptbl | SQLite |", "|---|---:|---:|"]
    for op, _ in ops:
        growth = {e: r["growth_bytes"] for e, r in op["engines"].items() if r["growth_bytes"] >= 0}
        if "tmptbl" in growth or "sqlite" in growth:
            per_row = {e: g / op["input_rows"] for e, g in growth.items()}
            out.append(f"| {op['title']} | {cell(per_row.get('tmptbl'), 2)} | {cell(per_row.get('sqlite'), 2)} |")
    out += ["", f"### Targets at {size:,} rows", "", "| target | figure | goal | |", "|---|---:|---:|---|"]
    out += targets(size, ops, suite, duck)
    out.append("")
    return out


def write_latest(results_dir, sizes, build_dir):
    cpu, cores = machine()
    loaded = [(size, *figures(results_dir, size)) for size in sizes]
    reps = loaded[0][1]["reps"]
    lines = ["# Benchmark results", "",
             f"Machine: {cpu}, {cores} cores. Compiler: {compiler(build_dir)}.",
             "",
             f"Each figure is the fastest of {reps} runs in one run of `benchmarks/run`, every engine on the same "
             "seeded data in the same run. A tmptbl sort is the whole query: initSort, utl_WaveOrderH(eTovWaveSortRuns, 0, n - 1), "
             "termSort, then a scan reading every column; every engine reads every column of every result row. "
             "× peer is the peer's time over tmptbl's (above 1: tmptbl is faster). SQLite: in-memory database, "
             "C API, prepared statements. DuckDB: @duckdb/node-api, rows read into JavaScript; \"engine\" is the same "
             "query with the values left in DuckDB (chunks fetched and counted), its own time without the "
             "conversion into JavaScript values, which costs about 1 µs a row. std: std::sort over "
             "row indices, std::unordered_set for distinct and set operations. Every engine returned the same number "
             "of rows, and for sorts the same first and last rows.", ""]
    for size, suite, duck, ops in loaded:
        lines += size_section(size, suite, duck, ops)
    with open(os.path.join(results_dir, "latest.md"), "w") as f:
        f.write("\n".join(lines))
    plot_ratios(results_dir, loaded)


def plot_ratios(results_dir, loaded):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, axes = plt.subplots(len(loaded), 1, figsize=(14, 5 * len(loaded)), squeeze=False)
    peers = PEERS
    for axis, (size, _, _, ops) in zip(axes[:, 0], loaded):
        shown = [(op, ms) for op, ms in ops if "tmptbl" in ms]
        width = 0.8 / len(peers)
        for i, (peer, label) in enumerate(peers):
            values = [ratio(ms, peer) or 0 for _, ms in shown]
            axis.bar([x + i * width for x in range(len(shown))], values, width, label=label)
        axis.axhline(1, color="black", linewidth=0.8)
        axis.axhline(5, color="gray", linewidth=0.8, linestyle="--", label="5 (the sorts' target against SQLite)")
        axis.set_yscale("log")
        axis.set_xticks([x + width for x in range(len(shown))])
        axis.set_xticklabels([op["name"] for op, _ in shown], rotation=45, ha="right")
        axis.set_ylabel("peer time / tmptbl time")
        axis.set_title(f"{size:,} rows (above 1: tmptbl is faster)")
        axis.legend()
    fig.tight_layout()
    fig.savefig(os.path.join(results_dir, "latest.png"), dpi=100)


def write_scaling(results_dir, sizes):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    series = {}
    for size in sizes:
        _, _, ops = figures(results_dir, size, prefix="scaling")
        for op, ms in ops:
            for engine, value in ms.items():
                series.setdefault((op["name"], engine), []).append((size, value * 1e6 / op["input_rows"]))
    names = sorted({name for name, _ in series})
    columns = 2
    rows = (len(names) + columns - 1) // columns
    fig, axes = plt.subplots(rows, columns, figsize=(7 * columns, 4.5 * rows), squeeze=False)
    colours = {"tmptbl": "tab:green", "sqlite": "tab:blue", "std": "tab:orange"}
    for axis, name in zip(axes.flat, names):
        lines = {engine: points for (op_name, engine), points in sorted(series.items()) if op_name == name}
        for engine, points in lines.items():
            axis.plot([p[0] for p in points], [p[1] for p in points], marker="o", label=engine,
                      color=colours.get(engine))
        # Time per row of an n log n algorithm grows with log n: the dashed
        # line starts at the first point of tmptbl (or of the first engine).
        start = (lines.get("tmptbl") or next(iter(lines.values())))[0]
        xs = [p[0] for p in next(iter(lines.values()))]
        axis.plot(xs, [start[1] * math.log(x) / math.log(start[0]) for x in xs], linestyle="--", color="gray",
                  label="n log n")
        axis.set_xscale("log")
        axis.set_xlabel("rows")
        axis.set_ylabel("ns per row")
        axis.set_title(name)
        axis.legend()
    for axis in list(axes.flat)[len(names):]:
        axis.set_visible(False)
    fig.tight_layout()
    fig.savefig(os.path.join(results_dir, "scaling.png"), dpi=100)


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in ("latest", "scaling"):
        sys.exit(__doc__)
    mode, results_dir, sizes = sys.argv[1], sys.argv[2], [int(s) for s in sys.argv[3:]]
    if mode == "latest":
        write_latest(results_dir, sizes, os.environ.get("BUILD_DIR", "build/release"))
    else:
        write_scaling(results_dir, sizes)


if __name__ == "__main__":
    main()
