/* c_check_test.c - the last-stage check from C99, through <vantok.h>
 * alone: the mount helper's rows in a table, the mount options in a pass
 * list, and the lines the check logs to a handler of the program's own. */
#include <vantok.h>

#include <stdio.h>
#include <string.h>

static const struct fuse_opt disk_opts[] = {FUSE_OPT_KEY("cache=%s", FUSE_OPT_KEY_KEEP),
                                            VANTOK_OPT_MOUNT_HELPER, FUSE_OPT_END};
static const struct fuse_opt *const disk_tables[] = {disk_opts, NULL};
static const char *const disk_pass[] = {VANTOK_MOUNT_OPTIONS, NULL};

static int failures;
static char logged[512];

static void check(int ok, const char *what) {
    if (!ok) {
        fprintf(stderr, "FAIL: %s\n", what);
        failures++;
    }
}

static void record(enum fuse_log_level level, const char *fmt, va_list ap) {
    size_t used = strlen(logged);
    (void)level;
    vsnprintf(logged + used, sizeof logged - used, fmt, ap);
}

int main(void) {
    char *argv[] = {"diskfs", "-o", "cache=on,nofail,x-systemd.automount,noatime,alow_other",
                    "/mnt/disk", NULL};
    struct fuse_args args = FUSE_ARGS_INIT(4, argv);

    check(fuse_opt_parse(&args, NULL, disk_opts, NULL) == 0, "parse succeeds");
    check(args.argc == 3 && strcmp(args.argv[1], "-ocache=on,noatime,alow_other") == 0,
          "the helper's rows drop the fstab words");
    fuse_set_log_func(record);
    check(vantok_opt_check_args(&args, disk_tables, disk_pass) == -1, "a typo is unknown");
    fuse_set_log_func(NULL);
    check(strcmp(logged,
                 "fuse: unknown option '-o alow_other'; did you mean '-o allow_other'?\n") == 0,
          "the typo is named with its suggestion");
    fuse_opt_free_args(&args);
    return failures != 0;
}
