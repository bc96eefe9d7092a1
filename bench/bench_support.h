// bench_support.h - what the benchmark files share: a workload (an argv
// made once and parsed many times), the contenders' signature, and the
// registration of a workload with its contenders and sizes.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

namespace vantok_bench {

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

using make_fn = workload (*)(size_t);

// The start-up's consumed flags, "-d -f -s -h -V -odebug" in turn, then a
// mount point.
workload consumed_flags(size_t n);
// Parses the workload once and releases all it made; returns 0 on success.
using parse_fn = int (*)(workload &);

struct contender {
    const char *name;
    parse_fn parse;
};

// Registers "<contender>/<name>/<size>" for every contender and size, and
// "memory/<name>/<size>", the peak memory of the first contender's parse
// at `memory_size`.
void register_workload(const char *name, make_fn make, const std::vector<contender> &contenders,
                       const std::vector<long> &sizes, long memory_size);

} // namespace vantok_bench
