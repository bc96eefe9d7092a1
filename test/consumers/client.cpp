// client.cpp - a C++ file-system start-up built against vantok as an
// installed or embedded library.
#include <fuse_lowlevel.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main() {
    char prog[] = "/usr/bin/cppfs", f[] = "-f", o[] = "-o", list[] = "ro,debug", mnt[] = "/mnt/cpp";
    char *argv[] = {prog, f, o, list, mnt, nullptr};
    fuse_args args = FUSE_ARGS_INIT(5, argv);
    fuse_cmdline_opts opts;
    // Parsing takes -f, the debug item and the mount point out of the list. Three arguments
    // remain: the program, -oro, and an fsname item made from the last part of the program's path,
    // cppfs. The entry after the last must be null, as in main's own argv.
    bool ok = fuse_parse_cmdline(&args, &opts) == 0 && opts.foreground == 1 && opts.debug == 1 &&
              opts.mountpoint && std::strcmp(opts.mountpoint, "/mnt/cpp") == 0 && args.argc == 3 &&
              std::strcmp(args.argv[1], "-oro") == 0 &&
              std::strcmp(args.argv[2], "-ofsname=vantok:cppfs") == 0 && !args.argv[3];
    std::free(opts.mountpoint);
    fuse_opt_free_args(&args);
    std::puts(ok ? "client: parsed as expected" : "client: FAIL: unexpected parse");
    return ok ? 0 : 1;
}
