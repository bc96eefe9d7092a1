// bench_support.cpp - the timing and memory loops, and a byte count of
// live allocations: malloc is replaced in this binary, and switched on
// only to measure memory. Requested sizes are recorded, so that the peak
// counts what the code asks for, not the allocator's rounding. Off, the
// hook costs one branch per call, in every contender.

#include "bench_support.h"

#include "alloc_table.h"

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

namespace vantok_bench {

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

namespace {

void run(benchmark::State &state, make_fn make, parse_fn parse) {
    workload w = make(size_t(state.range(0)));
    for (auto _ : state)
        if (parse(w) != 0) state.SkipWithError("parse failed");
    state.counters["ns_per_arg"] =
        benchmark::Counter(double(w.units) * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

// One parse, measured: the most bytes held at once while it ran, which
// includes its output before it was released.
void peak(benchmark::State &state, make_fn make, parse_fn parse) {
    workload w = make(size_t(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        meter_start();
        int rc = parse(w);
        bytes = meter_stop();
        if (rc != 0) state.SkipWithError("parse failed");
    }
    state.counters["peak_bytes"] = double(bytes);
    state.counters["input_bytes"] = double(w.bytes());
    state.counters["peak_per_input_byte"] = double(bytes) / double(w.bytes());
}

} // namespace

void register_workload(const char *name, make_fn make, const std::vector<contender> &contenders,
                       const std::vector<long> &sizes, long memory_size) {
    for (const contender &c : contenders) {
        auto *b = benchmark::RegisterBenchmark(
            (std::string(c.name) + "/" + name).c_str(),
            [make, parse = c.parse](benchmark::State &s) { run(s, make, parse); });
        for (long n : sizes)
            b->Arg(n);
    }
    benchmark::RegisterBenchmark(
        (std::string("memory/") + name).c_str(),
        [make, parse = contenders[0].parse](benchmark::State &s) { peak(s, make, parse); })
        ->Arg(memory_size)
        ->Iterations(1);
}

} // namespace vantok_bench

BENCHMARK_MAIN();
