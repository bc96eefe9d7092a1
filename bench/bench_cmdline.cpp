// bench_cmdline.cpp - the cost of fuse_parse_cmdline per argument, from a
// handful of arguments to millions, against what a program would do
// without vantok: getopt_long for the options and getsubopt on a copy of
// each "-o" value, setting the same flags, copying the mount point and
// collecting what is kept in a growing vector. Two such baselines:
//
//   owning   owns its output as vantok's list does: a copy of the program
//            name and of each kept option, and one string per "-o"
//            argument holding its kept items joined; equal work.
//   baseline keeps pointers into argv and into its copy of each "-o"
//            value, which vantok's ownership contract rules out (a
//            caller may free any argv[i] of the output), for the record.
//
// Each iteration includes releasing what the parse made.

#include "bench_floor.h"

#include <fuse_lowlevel.h>

#include <getopt.h>

#include <cstdlib>
#include <cstring>

using namespace vantok_bench;

namespace {

// ---- workloads ----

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

// ---- the contenders ----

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

// Appends a kept item to the owned "-oITEM,ITEM" string of one "-o" value.
void join_item(char *joined, size_t *len, const char *item) {
    size_t n = std::strlen(item);
    if (*len > 2) joined[(*len)++] = ',';
    std::memcpy(joined + *len, item, n + 1);
    *len += n;
}

template <bool Own> int parse_getopt(workload &w) {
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
    std::vector<char *> copies; // what this parse allocated
    if (Own) r.kept.push_back(copies.emplace_back(strdup(argv[0])));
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
            size_t size = std::strlen(optarg) + 3, len = 2;
            char *copy = copies.emplace_back(static_cast<char *>(std::malloc(size)));
            std::memcpy(copy, optarg, size - 2);
            char *joined = nullptr;
            if (Own) {
                joined = copies.emplace_back(static_cast<char *>(std::malloc(size)));
                std::memcpy(joined, "-o", 3);
            }
            char *p = copy, *value;
            while (*p) {
                char *item = p;
                int token = getsubopt(&p, tokens, &value);
                if (token == 0) {
                    r.debug = r.foreground = 1;
                    continue;
                }
                r.nodefault_fsname |= token == 1;
                if (Own)
                    join_item(joined, &len, item);
                else
                    r.kept.push_back(item);
            }
            if (Own && len > 2) r.kept.push_back(joined);
            break;
        }
        case 1:
            if (r.mountpoint)
                rc = -1;
            else
                r.mountpoint = strdup(optarg);
            break;
        default:
            r.kept.push_back(Own ? copies.emplace_back(strdup(argv[optind - 1]))
                                 : argv[optind - 1]);
            break;
        }
    }
    benchmark::DoNotOptimize(r.kept.data());
    for (char *copy : copies)
        std::free(copy);
    std::free(r.mountpoint);
    return rc;
}

const int registered = [] {
    const std::vector<contender> contenders = {
        {"vantok",   parse_vantok       },
        {"owning",   parse_getopt<true> },
        {"baseline", parse_getopt<false>},
    };
    const std::vector<long> sizes = {100, 1000, 10000, 100000, 1000000};
    register_workload("consumed_flags", consumed_flags, contenders, sizes, 100000);
    register_workload("kept_items", kept_items, contenders, sizes, 100000);
    register_workload("kept_options", kept_options, contenders, sizes, 100000);
    register_workload("typical", typical, contenders, {1}, 1);
    const std::vector<side> sides = {
        {"vantok",   cmdline_vantok,      observe_cmdline_vantok},
        {"floor",    cmdline_floor,       observe_cmdline_floor },
        {"owning",   parse_getopt<true>,  nullptr               },
        {"baseline", parse_getopt<false>, nullptr               },
    };
    register_side_by_side("floor/consumed_flags", consumed_flags, 100000, sides, 1);
    register_side_by_side("floor/kept_items", kept_items, 100000, sides, 1);
    register_side_by_side("floor/kept_options", kept_options, 100000, sides, 1);
    register_side_by_side("floor/typical", typical, 1, sides, 1000);
    return 0;
}();

} // namespace
