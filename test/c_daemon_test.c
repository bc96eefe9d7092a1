/* c_daemon_test.c - a C99 daemon's start-up as such programs write it: it
 * asks for an interface level, prints the version macros for --version,
 * and, where the level has the log hook, sends the library's messages to
 * a handler of its own (syslog, in a real daemon). Built with several
 * FUSE_USE_VERSION values and with none: none is refused. */
#include <fuse.h>
#include <fuse_lowlevel.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures;
static char logged[256];
static int log_calls, log_level = -1;

static void check(int ok, const char *what) {
    if (!ok) {
        fprintf(stderr, "FAIL: %s\n", what);
        failures++;
    }
}

#if FUSE_VERSION >= FUSE_MAKE_VERSION(3, 7)
static void to_daemon_log(enum fuse_log_level level, const char *fmt, va_list ap) {
    log_calls++;
    log_level = (int)level;
    vsnprintf(logged, sizeof logged, fmt, ap);
}
#endif

int main(void) {
    char *argv[] = {"daemonfs", "/srv/a", "/srv/b", NULL};
    struct fuse_args args = FUSE_ARGS_INIT(3, argv);
    struct fuse_cmdline_opts opts;
    char version[64];

#if FUSE_VERSION < 30
    check(0, "FUSE_VERSION is below 30, so the program took its oldest branch");
#endif
    sprintf(version, "FUSE library version %d.%d (%s)", FUSE_MAJOR_VERSION, FUSE_MINOR_VERSION,
            fuse_pkgversion());
    check(strncmp(version, "FUSE library version 3.7 (", 26) == 0, "version macros");
    check(fuse_version() == FUSE_VERSION, "fuse_version");

#if FUSE_VERSION >= FUSE_MAKE_VERSION(3, 7)
    fuse_set_log_func(to_daemon_log);
#endif
    check(fuse_parse_cmdline(&args, &opts) == -1, "second mount point fails");
    check(log_calls == 1 && log_level == FUSE_LOG_ERR, "the handler got one error");
    check(strcmp(logged, "fuse: invalid argument: /srv/b\n") == 0, "the whole message");
    free(opts.mountpoint);
    fuse_set_log_func(NULL);

    if (failures) return 1;
    printf("c_daemon: all checks passed\n");
    return 0;
}
