/* fuse3_client.c - a start-up written for the fuse3 layout, including
 * every header as <fuse3/NAME.h>. It is built as C and as C++, with
 * nothing but the flags that pkg-config or the CMake target gives. */
#include <fuse3/fuse.h>
#include <fuse3/fuse_common.h>
#include <fuse3/fuse_log.h>
#include <fuse3/fuse_lowlevel.h>
#include <fuse3/fuse_opt.h>
#include <fuse3/vantok.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const struct fuse_opt f3_opts[] = {FUSE_OPT_KEY("-x", FUSE_OPT_KEY_KEEP), FUSE_OPT_END};

int main(void) {
    char prog[] = "f3fs", x[] = "-x", f[] = "-f", mnt[] = "/mnt/f3";
    char *argv[] = {prog, x, f, mnt, NULL};
    struct fuse_args args = FUSE_ARGS_INIT(4, argv);
    const struct fuse_opt *const tables[] = {f3_opts, NULL};
    struct fuse_cmdline_opts opts;
    int ok;

    opts.mountpoint = NULL;
    fuse_set_log_func(NULL);
    ok = FUSE_VERSION >= FUSE_MAKE_VERSION(3, 7) && fuse_opt_match(f3_opts, "-x") &&
         vantok_cmdline_docs()->templ != NULL && vantok_opt_check_args(&args, tables, NULL) == 0 &&
         fuse_parse_cmdline(&args, &opts) == 0 && opts.foreground && opts.mountpoint &&
         strcmp(opts.mountpoint, "/mnt/f3") == 0 && args.argc == 3 &&
         strcmp(args.argv[1], "-x") == 0;
    free(opts.mountpoint);
    fuse_opt_free_args(&args);
    puts(ok ? "fuse3 client: parsed as expected" : "fuse3 client: FAIL: unexpected parse");
    return ok ? 0 : 1;
}
