/* vantok_example.c - the start-up of a file-system program: parse the
 * command line, answer --help and --version, and show what was parsed. */
#include <fuse_lowlevel.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char *argv[]) {
    struct fuse_args args = FUSE_ARGS_INIT(argc, argv);
    struct fuse_cmdline_opts opts;
    int status = 0;
    int i;

    if (fuse_parse_cmdline(&args, &opts) != 0) {
        /* the module has already said what was wrong */
        status = 1;
    } else if (opts.show_help) {
        printf("usage: %s [options] <mountpoint>\n\n", args.argv[0]);
        fuse_cmdline_help();
    } else if (opts.show_version) {
        fuse_lowlevel_version();
        printf("vantok version %s\n", VANTOK_VERSION);
    } else {
        printf("mountpoint:       %s\n", opts.mountpoint ? opts.mountpoint : "(none)");
        printf("debug:            %d\n", opts.debug);
        printf("foreground:       %d\n", opts.foreground);
        printf("singlethread:     %d\n", opts.singlethread);
        printf("nodefault_fsname: %d\n", opts.nodefault_fsname);
        printf("arguments:\n");
        for (i = 0; i < args.argc; i++)
            printf("  %s\n", args.argv[i]);
    }
    free(opts.mountpoint);
    fuse_opt_free_args(&args);
    return status;
}
