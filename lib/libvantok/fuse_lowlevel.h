/* fuse_lowlevel.h - the start-up of a file-system program: parse its
 * command line into options and a mount point, and print the option
 * help. Including this header alone gives everything the start-up needs. */
#ifndef VANTOK_FUSE_LOWLEVEL_H
#define VANTOK_FUSE_LOWLEVEL_H

#include "fuse.h"
#include "fuse_common.h"
#include "fuse_opt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The options found on a command line. */
struct fuse_cmdline_opts {
    int singlethread;     /* always 1: "-s" is accepted and changes nothing */
    int foreground;       /* "-f", "-d" or "-o debug" */
    int debug;            /* "-d" or "-o debug" */
    int nodefault_fsname; /* an "-o fsname=..." item was given */
    char *mountpoint;     /* the first non-option, or NULL; the caller frees it */
    int show_version;     /* "-V" or "--version" */
    int show_help;        /* "-h" or "--help" */
};

/* Parses `args` into `opts`, which is cleared first (a string that
 * opts->mountpoint held before is not freed). The first non-option becomes
 * opts->mountpoint; a second one fails with "fuse: invalid argument: ARG".
 * On return `args` holds the rewritten list: the options that were
 * consumed and the mount point are gone, and unless an "fsname=" item was
 * given, "-ofsname=vantok:BASENAME" (or "-ofsname=vantok" when there is no
 * program name) is added. Nothing is printed for "-h" or "-V".
 * Returns 0 on success and -1 on failure; on failure `args` is exactly as
 * given. After either, the caller frees opts->mountpoint (NULL or a
 * malloc'd string) and releases `args` with fuse_opt_free_args. */
/* Returns -1 at once when `args` or `opts` is NULL. */
VANTOK_EXPORT int fuse_parse_cmdline(struct fuse_args *args, struct fuse_cmdline_opts *opts);

/* Writes the help for the options above to stdout. */
VANTOK_EXPORT void fuse_cmdline_help(void);

/* The version entry of the interface; it writes nothing. */
VANTOK_EXPORT void fuse_lowlevel_version(void);

#ifdef __cplusplus
}
#endif

#endif
