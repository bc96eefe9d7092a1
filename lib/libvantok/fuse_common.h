/* fuse_common.h - the interface's version, and what every part of it
 * shares: the option parser and the log hook.
 *
 * FUSE_MAJOR_VERSION and FUSE_MINOR_VERSION give the interface level that
 * these headers serve, 3.7: the level that brought the log hook, the
 * newest part of the interface that vantok provides. Programs test it with
 * "#if FUSE_VERSION >= FUSE_MAKE_VERSION(3, 7)". FUSE_USE_VERSION, the
 * level a program asks for, is not checked: the parser serves a program
 * written for any level as it is. */
#ifndef VANTOK_FUSE_COMMON_H
#define VANTOK_FUSE_COMMON_H

#include "fuse_log.h"
#include "fuse_opt.h"

#define FUSE_MAJOR_VERSION          3
#define FUSE_MINOR_VERSION          7
#define FUSE_MAKE_VERSION(maj, min) ((maj)*100 + (min))
#define FUSE_VERSION                FUSE_MAKE_VERSION(FUSE_MAJOR_VERSION, FUSE_MINOR_VERSION)

#ifdef __cplusplus
extern "C" {
#endif

/* FUSE_VERSION, as the library was built: 307. */
VANTOK_EXPORT int fuse_version(void);

/* vantok's own version, "MAJOR.MINOR.PATCH", as its package names it. A
 * static string: not to be freed. */
VANTOK_EXPORT const char *fuse_pkgversion(void);

#ifdef __cplusplus
}
#endif

#endif
