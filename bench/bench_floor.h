// bench_floor.h - the floor: hand-written parsers for the module's table
// and for a file system's start-up, which make one pass over the bytes,
// pick an option by a switch on its name and malloc only the strings they
// hand over. They give exactly vantok's output; side_by_side() checks that
// before it times anything, then times vantok, the floor and the getopt
// baselines interleaved, and keeps the best of many rounds of each.
#pragma once

#include "bench_support.h"

#include <fuse_lowlevel.h>

#include <string>
#include <vector>

namespace vantok_bench {

// What a parse left behind, in words that two parsers can be compared by:
// its result, the output list, and the record's fields.
struct outcome {
    int rc = 0;
    std::vector<std::string> list, fields;
    bool operator==(const outcome &o) const {
        return rc == o.rc && list == o.list && fields == o.fields;
    }
};
using observe_fn = outcome (*)(workload &);

// The floor's fuse_parse_cmdline: the same record and list for any command
// line, its messages aside.
int floor_parse_cmdline(fuse_args *args, fuse_cmdline_opts *opts);

// A strict unsigned int in base 10 or 8, as %u and %o read one: an
// optional '+', digits, and in range.
bool floor_unsigned(const char *s, unsigned base, unsigned *field);

std::vector<std::string> list_words(const fuse_args &args);
void add_cmdline_fields(outcome &o, const fuse_cmdline_opts &opts);

// fuse_parse_cmdline on the workload, by vantok and by the floor.
int cmdline_vantok(workload &w);
int cmdline_floor(workload &w);
outcome observe_cmdline_vantok(workload &w);
outcome observe_cmdline_floor(workload &w);

// One side of a comparison: how to time it and, for the first two sides
// (vantok and its floor), how to see what it made.
struct side {
    const char *name;
    parse_fn parse;
    observe_fn observe; // NULL for sides that are not checked
};

// Registers "<name>/<size>": sides[0] (vantok) and sides[1] (the floor,
// or another build of vantok) are checked to give the same outcome; then every side is timed,
// in a rotating order, over `rounds` rounds of `reps` parses each, and
// the best round of each gives its ns_per_arg counter ("<side>_ns").
void register_side_by_side(const char *name, make_fn make, long size, std::vector<side> sides,
                           int reps, int rounds = 31);

} // namespace vantok_bench
