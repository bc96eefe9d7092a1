// bench_cmdline.cpp - the cost of fuse_parse_cmdline per argument, from a
// handful of arguments to millions, against what a program would do
// without vantok: getopt_long for the options and getsubopt on a copy of
// each "-o" value, setting the same flags, copying the mount point and
// collecting the kept items and unknown options in a growing vector.
//
// Each vantok iteration includes releasing what the parse returned. A
// memory family measures the peak bytes a parse holds beyond its input.

#include <fuse_lowlevel.h>

#include <benchmark/benchmark.h>

#include "alloc_table.h"

#include <getopt.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// ---- a byte count of live allocations, switched on only to measure ----
//
// Requested sizes are recorded, so that the peak counts what the code asks
// for, not the allocator's rounding. Off, the hook costs one branch per
// call, in both contenders.

namespace {

bool metering;
vantok_alloc::table<size_t(1) << 20> live;

void meter_start() {
    live.clear();
    metering = true;
}

size_t meter_stop() {
    metering = false;
    return live.peak_bytes;
}

} // namespace

extern "C" void *malloc(size_t n) {
    void *p = __libc_malloc(n);
    if (metering && p) live.add(p, n);
    return p;
}

extern "C" void *calloc(size_t k, size_t n) {
    void *p = __libc_calloc(k, n);
    if (metering && p) live.add(p, k * n);
    return p;
}

extern "C" void *realloc(void *old, size_t n) {
    void *p = __libc_realloc(old, n);
    if (metering && p) {
        size_t was = old ? live.remove(old) : 0;
        // A block that moved was held twice for a moment.
        if (p != old && live.bytes + was + n > live.peak_bytes)
            live.peak_bytes = live.bytes + was + n;
        live.add(p, n);
    }
    return p;
}

extern "C" void free(void *p) {
    if (metering && p) live.remove(p);
    __libc_free(p);
}

namespace {

// ---- workloads ----

struct workload {
    std::vector<std::string> args; // argv[0] included
    std::vector<char *> ptrs;
    size_t units; // what one "per argument" cost divides by

    void finish(size_t n) {
        for (std::string &s : args)
            ptrs.push_back(&s[0]);
        ptrs.push_back(nullptr);
        units = n;
    }
    size_t bytes() const {
        size_t b = ptrs.size() * sizeof(char *);
        for (const std::string &s : args)
            b += s.size() + 1;
        return b;
    }
};

workload consumed_flags(size_t n) {
    static const char *const flags[] = {"-d", "-f", "-s", "-h", "-V", "-odebug"};
    workload w;
    w.args.push_back("prog");
    for (size_t i = 0; i < n; i++)
        w.args.push_back(flags[i % 6]);
    w.args.push_back("/mnt");
    w.finish(n);
    return w;
}

workload kept_items(size_t n) {
    workload w;
    std::string list;
    for (size_t i = 0; i < n; i++)
        list += (i ? ",item" : "item") + std::to_string(i);
    w.args = {"prog", "-o", list};
    w.finish(n);
    return w;
}

workload kept_options(size_t n) {
    workload w;
    w.args.push_back("prog");
    for (size_t i = 0; i < n; i++)
        w.args.push_back("--opt" + std::to_string(i));
    w.finish(n);
    return w;
}

workload typical(size_t) {
    workload w;
    w.args = {"prog", "-o", "ro,allow_other,fsname=x", "-d", "/mnt"};
    w.finish(4);
    return w;
}

using make_fn = workload (*)(size_t);

// ---- the two contenders ----

int parse_vantok(workload &w) {
    fuse_args args = {int(w.args.size()), w.ptrs.data(), 0};
    fuse_cmdline_opts opts;
    int rc = fuse_parse_cmdline(&args, &opts);
    benchmark::DoNotOptimize(args.argv);
    std::free(opts.mountpoint);
    fuse_opt_free_args(&args);
    return rc;
}

struct baseline_result {
    int singlethread = 1, foreground = 0, debug = 0, nodefault_fsname = 0;
    int show_version = 0, show_help = 0;
    char *mountpoint = nullptr;
    std::vector<const char *> kept;
};

int parse_baseline(workload &w) {
    static const option longopts[] = {
        {"help",    no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr,   0,           nullptr, 0  },
    };
    static char debug_tok[] = "debug", fsname_tok[] = "fsname";
    static char *const tokens[] = {debug_tok, fsname_tok, nullptr};

    std::vector<char *> argv(w.ptrs); // getopt may reorder the vector
    int argc = int(w.args.size());
    baseline_result r;
    std::vector<char *> copies;
    int rc = 0;
    optind = 0; // a full reset of glibc's getopt
    opterr = 0;
    int c;
    // A leading '-' hands non-options back in order, as code 1.
    while (rc == 0 && (c = getopt_long(argc, argv.data(), "-hVdfso:", longopts, nullptr)) != -1) {
        switch (c) {
        case 'h':
            r.show_help = 1;
            break;
        case 'V':
            r.show_version = 1;
            break;
        case 'd':
            r.debug = r.foreground = 1;
            break;
        case 'f':
            r.foreground = 1;
            break;
        case 's':
            r.singlethread = 1;
            break;
        case 'o': {
            char *copy = strdup(optarg);
            copies.push_back(copy);
            char *p = copy, *value;
            while (*p) {
                char *item = p;
                switch (getsubopt(&p, tokens, &value)) {
                case 0:
                    r.debug = r.foreground = 1;
                    break;
                case 1:
                    r.nodefault_fsname = 1;
                    r.kept.push_back(item);
                    break;
                default:
                    r.kept.push_back(item);
                    break;
                }
            }
            break;
        }
        case 1:
            if (r.mountpoint)
                rc = -1;
            else
                r.mountpoint = strdup(optarg);
            break;
        default:
            r.kept.push_back(argv[optind - 1]);
            break;
        }
    }
    benchmark::DoNotOptimize(r.kept.data());
    for (char *copy : copies)
        std::free(copy);
    std::free(r.mountpoint);
    return rc;
}

using parse_fn = int (*)(workload &);

void run(benchmark::State &state, make_fn make, parse_fn parse) {
    workload w = make(size_t(state.range(0)));
    for (auto _ : state)
        if (parse(w) != 0) state.SkipWithError("parse failed");
    state.counters["ns_per_arg"] =
        benchmark::Counter(double(w.units) * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

// One parse, measured: the most bytes held at once beyond the input.
void peak(benchmark::State &state, make_fn make) {
    workload w = make(size_t(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        fuse_args args = {int(w.args.size()), w.ptrs.data(), 0};
        fuse_cmdline_opts opts;
        meter_start();
        int rc = fuse_parse_cmdline(&args, &opts);
        bytes = meter_stop();
        if (rc != 0) state.SkipWithError("parse failed");
        std::free(opts.mountpoint);
        fuse_opt_free_args(&args);
    }
    state.counters["peak_bytes"] = double(bytes);
    state.counters["input_bytes"] = double(w.bytes());
    state.counters["peak_per_input_byte"] = double(bytes) / double(w.bytes());
}

struct named_workload {
    const char *name;
    make_fn make;
    bool sized;
};

const named_workload workloads[] = {
    {"consumed_flags", consumed_flags, true },
    {"kept_items",     kept_items,     true },
    {"kept_options",   kept_options,   true },
    {"typical",        typical,        false},
};

int register_all() {
    for (const named_workload &wl : workloads) {
        for (auto [who, fn] : {
                 std::pair{"vantok",   parse_vantok  },
                 {"baseline", parse_baseline}
        }) {
            auto *b = benchmark::RegisterBenchmark(
                (std::string(who) + "/" + wl.name).c_str(),
                [make = wl.make, fn = fn](benchmark::State &s) { run(s, make, fn); });
            if (wl.sized)
                b->RangeMultiplier(10)->Range(100, 1000000);
            else
                b->Arg(1);
        }
        benchmark::RegisterBenchmark((std::string("memory/") + wl.name).c_str(),
                                     [make = wl.make](benchmark::State &s) { peak(s, make); })
            ->Arg(wl.sized ? 100000 : 1)
            ->Iterations(1);
    }
    return 0;
}

const int registered = register_all();

} // namespace

BENCHMARK_MAIN();
