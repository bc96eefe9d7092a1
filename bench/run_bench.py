#!/usr/bin/env python3
"""Run the benchmark binary and write the table that the README shows.

usage: bench/run_bench.py BENCH_BINARY [--json OUT.json] [--from IN.json]
                          [--update-readme README.md] [-- extra benchmark flags]

For every workload and size it gives vantok's and the baseline's cost per
argument, their ratio, and how each grows per 10x of size; then the peak
memory of one parse per byte of its input. The README's copy lives between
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
           "--benchmark_report_aggregates_only=true"] + args.extra
    out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    if args.json:
        with open(args.json, "w") as f:
            f.write(out)
    return json.loads(out)


def table(data):
    cost = {}    # (who, workload) -> {size: ns per argument}
    memory = {}  # workload -> counters
    for b in data["benchmarks"]:
        if b.get("aggregate_name") not in (None, "median"):
            continue
        name = re.sub(r"_median$", "", b["run_name"] if "run_name" in b else b["name"])
        parts = name.split("/")
        if parts[0] == "memory":
            memory[parts[1]] = b
        else:
            cost.setdefault((parts[0], parts[1]), {})[int(parts[2])] = b["ns_per_arg"]

    lines = []
    ctx = data.get("context", {})
    date = ctx.get("date", datetime.date.today().isoformat())[:10]
    lines.append(f"Measured on {date}, {machine()} ({ctx.get('num_cpus', '?')} cores), "
                 f"median of 5 interleaved runs; ratios only, since absolute times vary by machine.")
    lines.append("")
    lines.append("| workload | size | vantok / baseline | vantok growth per 10x | "
                 "baseline growth per 10x |")
    lines.append("|---|---:|---:|---:|---:|")
    order = ["consumed_flags", "kept_items", "kept_options", "typical"]
    workloads = sorted({w for (_, w) in cost}, key=lambda w: order.index(w) if w in order else 99)
    for w in workloads:
        v, b = cost[("vantok", w)], cost[("baseline", w)]
        sizes = sorted(v)
        for i, n in enumerate(sizes):
            grow_v = grow_b = ""
            if i > 0:
                grow_v = f"{v[n] / v[sizes[i - 1]]:.2f}x"
                grow_b = f"{b[n] / b[sizes[i - 1]]:.2f}x"
            size = f"{n:,}" if len(sizes) > 1 else "4 args"
            lines.append(f"| {w} | {size} | {v[n] / b[n]:.2f} | {grow_v} | {grow_b} |")
    lines.append("")
    lines.append("| workload | growth 10^3 to 10^6, vantok | same, baseline |")
    lines.append("|---|---:|---:|")
    for w in workloads:
        v, b = cost[("vantok", w)], cost[("baseline", w)]
        if 1000 in v and 1000000 in v:
            lines.append(f"| {w} | {v[1000000] / v[1000]:.2f}x | {b[1000000] / b[1000]:.2f}x |")
    lines.append("")
    lines.append("| workload | size | peak bytes held by a parse / bytes of its input |")
    lines.append("|---|---:|---:|")
    for w in workloads:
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
