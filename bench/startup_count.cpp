// startup_count.cpp - a file system's start-up run a given number of
// times, or only the reading of its table, for callgrind to count the
// instructions of (bench/count_startup.sh): "read" parses a bare program
// name against the start-up's 30-row table, "empty" the same with no
// table, and "startup" the whole start-up line through both stages.
#include "startup_table.h"

#include <fuse_lowlevel.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace vantok_bench;

int main(int argc, char *argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s read|empty|startup TIMES\n", argv[0]);
        return 2;
    }
    const char *mode = argv[1];
    long times = std::atol(argv[2]);
    bool whole = std::strcmp(mode, "startup") == 0;
    const fuse_opt *table = std::strcmp(mode, "empty") == 0 ? nullptr : fs_opts;
    for (long i = 0; i < times; i++) {
        fs_config cfg{};
        fuse_cmdline_opts opts{};
        fuse_args args = {whole ? startup_argc : 1, const_cast<char **>(startup_line), 0};
        if (fuse_opt_parse(&args, &cfg, table, fs_proc) != 0) return 1;
        if (whole && fuse_parse_cmdline(&args, &opts) != 0) return 1;
        std::free(opts.mountpoint);
        std::free(cfg.root);
        std::free(cfg.log);
        std::free(cfg.name);
        fuse_opt_free_args(&args);
    }
    return 0;
}
