/* fuse.h - the header a file-system program includes: the argument list,
 * and (through fuse_log.h, fuse_opt.h and fuse_common.h) the export
 * macro, the option parser with its keys, the interface's version and
 * the log hook. */
#ifndef VANTOK_FUSE_H
#define VANTOK_FUSE_H

/* VANTOK_EXPORT, which every header that declares functions uses. */
#include "fuse_log.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An argument list: argv[0] is the program name and argv[argc] is NULL.
 * `allocated` is nonzero when the option parser allocated the vector and
 * its strings (release them with fuse_opt_free_args); zero when they
 * belong to the caller, who keeps them and releases them as before. */
struct fuse_args {
    int argc;
    char **argv;
    int allocated;
};

/* Wraps a caller's vector, typically main's, without copying it. */
/* clang-format off */
#define FUSE_ARGS_INIT(argc, argv) {argc, argv, 0}
/* clang-format on */

#ifdef __cplusplus
}
#endif

/* Last, so that fuse_opt.h finds fuse_args declared when it is reached
 * from here, and declares it through this header when it comes first. */
#include "fuse_common.h"
#include "fuse_opt.h"

#endif
