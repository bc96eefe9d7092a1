#!/usr/bin/env python3
"""Run the benchmark binary and write the tables of bench/README.md.

usage: bench/run_bench.py BENCH_BINARY [--json OUT.json] [--from IN.json]
                          [--update-readme bench/README.md] [-- extra benchmark flags]

The ratios with a target come first, the dump against the parse among
them. For every workload and size it gives vantok's cost per argument over the
equal-ownership baseline's and over the pointer-only one's, and how vantok
and the equal-ownership baseline grow per 10x of size; then how a 100-row
table compares with the start-up's 12 rows, and the peak memory of one
parse per byte of its input. The copy in bench/README.md lives between
the markers <!-- bench:begin --> and <!-- bench:end -->.
"""
import argparse
import datetime
import json
import platform
import re
import subprocess
import sys


def machine():
    cpu = platform.processor() or "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return cpu


def load(args):
    if args.from_json:
        with open(args.from_json) as f:
            return json.load(f)
    cmd = [args.binary, "--benchmark_format=json", "--benchmark_repetitions=5",
           "--benchmark_enable_random_interleaving=true",
           "--benchmark_report_aggregates_only=false"] + args.extra
    out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    if args.json:
        with open(args.json, "w") as f:
            f.write(out)
    return json.loads(out)


# The most, and the aim, of vantok's cost over the floor's.
TARGETS = {"consumed_flags": (2.3, 2.0), "kept_items": (1.3, 1.2), "kept_options": (1.15, 1.1),
           "fs_startup": (2.0, 1.5)}


def figure(x):
    """1.15 as 1.15, 2.3 as 2.3, 2 as 2.0."""
    t = f"{x:.2f}".rstrip("0")
    return t + "0" if t.endswith(".") else t


def targets_table(reps):
    """Each ratio with a target, per repetition: the median of the five
    runs, their range, and the target and goal. `reps` maps a benchmark's
    name to its counters in each repetition, in repetition order."""
    def ratios(name, num, den):
        return [r[num] / r[den] for r in reps.get(name, []) if num in r and den in r]

    rows = []
    for w, label in [("consumed_flags", "consumed flags, 10^5 arguments"),
                     ("kept_items", "`-o` items, 10^5"), ("kept_options", "kept options, 10^5"),
                     ("fs_startup", "the start-up")]:
        name = next((n for n in reps if n.startswith(f"floor/{w}/")), None)
        if name:
            most, goal = TARGETS[w]
            rows.append((f"{label}, vantok / floor", ratios(name, "vantok_ns", "floor_ns"),
                         figure(most), figure(goal)))
    small = next((n for n in reps if n.startswith("check_vs_parse/100/")), None)
    large = next((n for n in reps if n.startswith("check_vs_parse/1000/")), None)
    if small:
        rows.append(("last-stage check / `fuse_opt_parse`, 100 rows, 10^4 arguments",
                     ratios(small, "check_ns", "parse_ns"), "3.0", ""))
    if large:
        rows.append(("last-stage check / `fuse_opt_parse`, 1,000 rows, 10^4 arguments",
                     ratios(large, "check_ns", "parse_ns"), "3.0", ""))
    if small and large:
        growth = [b["check_ns"] / a["check_ns"] for a, b in zip(reps[small], reps[large])]
        rows.append(("last-stage check per argument, 1,000 rows / 100 rows", growth, "1.5", ""))
    dump = next((n for n in reps if n.startswith("dump_vs_parse/100/")), None)
    if dump:
        rows.append(("a 100-row record written in LINES, `vantok_opt_dump` / `fuse_opt_parse`",
                     ratios(dump, "dump_ns", "parse_ns"), "2.0", ""))
        rows.append(("its 100 values, each by `vantok_opt_value_text` / `fuse_opt_parse`",
                     ratios(dump, "value_text_ns", "parse_ns"), "", ""))
    renames = next((n for n in reps if n.startswith("renames_10000_vs_10/")), None)
    if renames:
        rows.append(("renames per argument, 10,000 rows / 10 rows, 10^4 arguments",
                     ratios(renames, "rows10000_ns", "rows10_ns"), "2.0", ""))
    rules = next((n for n in reps if n.startswith("rules_vs_parse/")), None)
    if rules:
        rows.append(("100 rules, `vantok_opt_check_rules` / `fuse_opt_parse` of the same line",
                     ratios(rules, "rules_ns", "parse_ns"), "1.2", ""))
    start = next((n for n in reps if n.startswith("start_vs_stages/")), None)
    if start:
        rows.append(("the example's start-up, `vantok_start` / its stages one by one",
                     ratios(start, "start_ns", "stages_ns"), "1.15", ""))
    for kind, label, most in [("size", "`--n=%{size}`", "1.2"),
                              ("choice", "`--n=%{0\\|1\\|2}`", "1.2"),
                              ("choice8", "`--n=%{0\\|1\\|...\\|7}`", ""),
                              ("float", "`--n=%lf`", "")]:
        name = next((n for n in reps if n.startswith(f"values/{kind}_vs_int/")), None)
        if name:
            rows.append((f"{label} / `--n=%u`, same texts", ratios(name, f"{kind}_ns", "int_ns"),
                         most, ""))
    lines = ["| ratio, side by side | median of the runs | range | at most | goal |",
             "|---|---:|---:|---:|---:|"]
    for label, values, most, goal in rows:
        if not values:
            continue
        v = sorted(values)
        median = v[len(v) // 2] if len(v) % 2 else (v[len(v) // 2 - 1] + v[len(v) // 2]) / 2
        lines.append(f"| {label} | {median:.2f} | {v[0]:.2f} to {v[-1]:.2f} | {most} | {goal} |")
    return lines + [""]


def floor_table(floor):
    order = ["consumed_flags", "kept_items", "kept_options", "typical", "fs_table", "fs_startup"]
    rounds = {int(b.get("rounds", 0)) for b in floor.values()}
    lines = [f"Against the floor, side by side in one process: each side in turn, best of "
             f"{min(rounds)} rounds; the getopt baselines measured the same way.", "",
             "| workload | size | vantok ns/arg | floor ns/arg | vantok / floor | at most (goal) | "
             "vantok / equal ownership | vantok / pointers only |",
             "|---|---:|---:|---:|---:|---:|---:|---:|"]
    for w in [w for w in order if w in floor] + sorted(set(floor) - set(order)):
        b = floor[w]
        size = int(re.search(r"/(\d+)", b["name"]).group(1))
        size = "start-up" if w == "fs_startup" else ("4 args" if size == 1 else f"{size:,}")
        v, f = b["vantok_ns"], b["floor_ns"]
        unit = 1000.0 if w == "fs_startup" else 1.0

        def ns(x):
            return f"{x / unit:.2f} µs" if unit > 1 else f"{x:.1f}"

        target = TARGETS.get(w)
        target = f"{figure(target[0])} ({figure(target[1])})" if target else ""
        vs = [f"{v / b[k]:.2f}" if k in b else "" for k in ("owning_ns", "baseline_ns")]
        lines.append(f"| {w} | {size} | {ns(v)} | {ns(f)} | {v / f:.2f} | {target} | "
                     f"{vs[0]} | {vs[1]} |")
    lines.append("")
    return lines


def threshold_table(threshold):
    kinds = [("flags", "short flags"), ("long_options", "long options"), ("items", "-o items")]
    kinds = [k for k in kinds if any(key[0] == k[0] for key in threshold)]
    sizes = sorted({key[2] for key in threshold})
    lines = ["| rows | " + " | ".join(f"{label}, {n:,} args" for _, label in kinds for n in sizes)
             + " |", "|---:|" + "---:|" * (len(kinds) * len(sizes))]
    for rows in sorted({key[1] for key in threshold}):
        cells = [threshold.get((k, rows, n)) for k, _ in kinds for n in sizes]
        lines.append(f"| {rows} | " + " | ".join("" if c is None else f"{c:.2f}" for c in cells)
                     + " |")
    return ["Indexed / scanned by groups, cost per argument with the table's reading, side by "
            "side (below 1: the index pays). Short flags take one group each; the long options "
            "(`--optK=%u`) and items (`itemK=%u`) all crowd into one.", ""] + lines


def table(data):
    cost = {}    # (who, workload) -> {size: ns per argument}
    memory = {}  # workload -> counters
    floor = {}   # workload -> counters of the side-by-side run
    threshold = {}  # (kind, rows, arguments) -> index cost / scan cost
    values = None   # a floating value against an integer one, side by side
    reps = {}       # a side-by-side benchmark's name -> its counters in each repetition
    for b in data["benchmarks"]:
        if b.get("run_type") == "iteration" and re.match(r"(floor|values|check_vs_parse|dump_vs_parse|start_vs_stages|rules_vs_parse|renames_10000_vs_10)/", b["name"]):
            reps.setdefault(b["name"], []).append(b)
        if b.get("run_type") == "iteration" and any(
                x.get("run_name") == b.get("run_name") and x.get("aggregate_name") == "median"
                for x in data["benchmarks"]):
            continue
        if b.get("aggregate_name") not in (None, "median"):
            continue
        name = re.sub(r"_median$", "", b["run_name"] if "run_name" in b else b["name"])
        parts = name.split("/")
        if parts[0] == "floor":
            if "vantok_ns" in b:
                floor[parts[1]] = b
        elif parts[0] == "values":
            for kind in ("float", "size", "choice", "choice8"):
                if f"{kind}_ns" in b:
                    values = values or {}
                    values[kind] = b[f"{kind}_ns"] / b["int_ns"]
        elif parts[0] == "threshold":
            if "index_ns" in b:
                threshold[(parts[1], int(parts[2]), int(parts[3]))] = b["index_ns"] / b["scan_ns"]
        elif parts[0] == "memory":
            memory[parts[1]] = b
        elif parts[0] in ("check_vs_parse", "dump_vs_parse", "start_vs_stages", "rules_vs_parse",
                          "renames_10000_vs_10"):
            continue  # in the targets' table only
        else:
            cost.setdefault((parts[0], parts[1]), {})[int(parts[2])] = b["ns_per_arg"]

    def growth(series, sizes, i):
        return f"{series[sizes[i]] / series[sizes[i - 1]]:.2f}x" if i > 0 else ""

    lines = []
    ctx = data.get("context", {})
    date = ctx.get("date", datetime.date.today().isoformat())[:10]
    lines.append(f"Measured on {date}, {machine()} ({ctx.get('num_cpus', '?')} cores), "
                 f"median of 5 interleaved runs; ratios only, since absolute times vary by machine.")
    lines.append("")
    if reps:
        lines += targets_table(reps)
    if floor:
        lines += floor_table(floor)
    lines.append("| workload | size | vantok / equal ownership | vantok / pointers only | "
                 "vantok growth per 10x | equal-ownership growth per 10x |")
    lines.append("|---|---:|---:|---:|---:|---:|")
    order = ["consumed_flags", "kept_items", "kept_options", "typical", "fs_table"]
    workloads = [w for w in order if ("vantok", w) in cost]
    for w in workloads:
        v, o = cost[("vantok", w)], cost[("owning", w)]
        p = cost.get(("baseline", w), {})
        sizes = sorted(v)
        for i, n in enumerate(sizes):
            size = f"{n:,}" if len(sizes) > 1 else "4 args"
            vs_p = f"{v[n] / p[n]:.2f}" if n in p else ""
            lines.append(f"| {w} | {size} | {v[n] / o[n]:.2f} | {vs_p} | {growth(v, sizes, i)} | "
                         f"{growth(o, sizes, i)} |")
    lines.append("")
    lines.append("| workload | growth over the sizes, vantok | same, equal ownership |")
    lines.append("|---|---:|---:|")
    for w in workloads:
        v, o = cost[("vantok", w)], cost[("owning", w)]
        sizes = sorted(v)
        if len(sizes) > 2:
            lo, hi = (1000 if 1000 in sizes else sizes[0]), sizes[-1]
            lines.append(f"| {w}, {lo:,} to {hi:,} | {v[hi] / v[lo]:.2f}x | {o[hi] / o[lo]:.2f}x |")
    if ("rows100", "table_rows") in cost:
        lines.append("")
        lines.append("| consumed flags, fuse_opt_parse | size | 100-row table / 12-row table | "
                     "1,000-row table / 12-row table |")
        lines.append("|---|---:|---:|---:|")
        big, small = cost[("rows100", "table_rows")], cost[("rows12", "table_rows")]
        huge = cost.get(("rows1000", "table_rows"), {})
        for n in sorted(big):
            vs_huge = f"{huge[n] / small[n]:.2f}" if n in huge else ""
            lines.append(f"| table_rows | {n:,} | {big[n] / small[n]:.2f} | {vs_huge} |")
    if ("check", "check_args") in cost:
        c = cost[("check", "check_args")]
        sizes = sorted(c)
        lines.append("")
        lines.append("| vantok_opt_check_args on fs_table | size | growth per 10x |")
        lines.append("|---|---:|---:|")
        for i, n in enumerate(sizes):
            lines.append(f"| check_args | {n:,} | {growth(c, sizes, i)} |")
    if values:
        lines.append("")
        lines.append("| a value, against a `%u` value on the same texts, side by side | "
                     "vantok / `%u` | at most |")
        lines.append("|---|---:|---:|")
        said = {"float": ("`--n=%lf` on `--n=N`", ""),
                "size": ("`--n=%{size}` on `--n=N`", "1.2"),
                "choice": ("`--n=%{0|1|2}` on `--n=0` ... `--n=2`", "1.2"),
                "choice8": ("`--n=%{0|1|2|3|4|5|6|7}` on `--n=0` ... `--n=7`", "")}
        for kind, ratio in values.items():
            what, most = said[kind]
            lines.append(f"| {what.replace('|', chr(92) + '|')} | {ratio:.2f} | {most} |")
    if threshold:
        lines.append("")
        lines += threshold_table(threshold)
    lines.append("")
    lines.append("| workload | size | peak bytes held by a parse / bytes of its input |")
    lines.append("|---|---:|---:|")
    for w in workloads + ["table_rows"]:
        if w not in memory:
            continue
        m = memory[w]
        size = re.search(r"/(\d+)", m["name"]).group(1)
        lines.append(f"| {w} | {int(size):,} | {m['peak_per_input_byte']:.2f} |")
    return "\n".join(lines) + "\n"


def main():
    argv = sys.argv[1:]
    extra = []
    if "--" in argv:
        i = argv.index("--")
        argv, extra = argv[:i], argv[i + 1:]
    p = argparse.ArgumentParser()
    p.add_argument("binary", nargs="?")
    p.add_argument("--json")
    p.add_argument("--from", dest="from_json")
    p.add_argument("--update-readme")
    args = p.parse_args(argv)
    args.extra = extra
    if not args.binary and not args.from_json:
        p.error("give the benchmark binary or --from a JSON file")
    text = table(load(args))
    sys.stdout.write(text)
    if args.update_readme:
        with open(args.update_readme) as f:
            readme = f.read()
        new, n = re.subn(r"(<!-- bench:begin -->\n).*?(<!-- bench:end -->)",
                         lambda m: m.group(1) + text + m.group(2), readme, flags=re.S)
        if n != 1:
            sys.exit("README has no bench:begin/bench:end block")
        with open(args.update_readme, "w") as f:
            f.write(new)


if __name__ == "__main__":
    main()
