/* c_api_test.c - the interface used from C99, through the public header
 * alone: parse a start-up line, check the record and the rewritten list,
 * and release everything. */
#include <fuse_lowlevel.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Checks add to this count instead of stopping, so one run reports each mismatch, and main turns a
   nonzero count into exit status 1. The first half of main follows a successful parse through to
   release; the second shows what a failed parse leaves behind. */
static int failures;

static void check(int ok, const char *what) {
    if (!ok) {
        fprintf(stderr, "FAIL: %s\n", what);
        failures++;
    }
}

int main(void) {
    char *argv[] = {"/sbin/cfs", "-d", "-o", "ro,fsname=cfs", "/mnt", NULL};
    struct fuse_args args = FUSE_ARGS_INIT(5, argv);
    struct fuse_cmdline_opts opts;

    check(fuse_parse_cmdline(&args, &opts) == 0, "parse succeeds");
    check(opts.debug == 1 && opts.foreground == 1 && opts.singlethread == 1, "flags from -d");
    /* The fsname=cfs item sets this, so no default name is added and the list below has just two
       entries. */
    check(opts.nodefault_fsname == 1, "fsname given");
    check(opts.mountpoint != NULL && strcmp(opts.mountpoint, "/mnt") == 0, "mountpoint");
    check(args.argc == 2, "two arguments left");
    /* argc is tested again first, so a wrong count fails the check without indexing past the list. */
    check(args.argc == 2 && strcmp(args.argv[0], "/sbin/cfs") == 0, "program name first");
    check(args.argc == 2 && strcmp(args.argv[1], "-oro,fsname=cfs") == 0, "items kept");
    check(args.argv[args.argc] == NULL, "NULL-terminated");
    check(strcmp(argv[3], "ro,fsname=cfs") == 0, "caller's strings untouched");
    free(opts.mountpoint);
    fuse_opt_free_args(&args);
    check(args.argc == 0 && args.argv == NULL, "released");

    {
        char *bad[] = {"cfs", "/a", "/b", NULL};
        /* opts is reused with its old, freed mountpoint pointer, so the last free depends on the
           parse setting that field even when it fails. */
        struct fuse_args a2 = FUSE_ARGS_INIT(3, bad);
        check(fuse_parse_cmdline(&a2, &opts) == -1, "second mount point fails");
        check(a2.argv == bad, "failed parse leaves the list");
        free(opts.mountpoint);
    }
    fuse_lowlevel_version();

    if (failures) return 1;
    printf("c_api: all checks passed\n");
    return 0;
}
