/* fuse_log.h - where the library's diagnostics go. By default each one is
 * written to stderr; a daemon that has left its terminal behind sets a
 * handler of its own (syslog, a log file) with fuse_set_log_func. */
#ifndef VANTOK_FUSE_LOG_H
#define VANTOK_FUSE_LOG_H

#include <stdarg.h>

/* Marks what the library exports; the other headers take it from here,
 * as this one needs nothing else. */
#if defined(VANTOK_STATIC) || !defined(__GNUC__)
#define VANTOK_EXPORT
#else
#define VANTOK_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The levels have syslog's values, so that a handler can pass them on to
 * syslog(3) as they are. */
enum fuse_log_level {
    FUSE_LOG_EMERG,
    FUSE_LOG_ALERT,
    FUSE_LOG_CRIT,
    FUSE_LOG_ERR,
    FUSE_LOG_WARNING,
    FUSE_LOG_NOTICE,
    FUSE_LOG_INFO,
    FUSE_LOG_DEBUG
};

/* A handler gets each message whole, in one call: `fmt` and `ap` format
 * it, newline included. It may be called from any thread that parses. */
typedef void (*fuse_log_func_t)(enum fuse_log_level level, const char *fmt, va_list ap);

/* Sends every later message to `func`; NULL puts back the default, which
 * writes to stderr. Safe to call while other threads parse: a message
 * goes either to the old handler or to the new one. */
VANTOK_EXPORT void fuse_set_log_func(fuse_log_func_t func);

/* Formats a message as printf does and hands it to the handler. */
VANTOK_EXPORT void fuse_log(enum fuse_log_level level, const char *fmt, ...)
#ifdef __GNUC__
    __attribute__((format(printf, 2, 3)))
#endif
    ;

#ifdef __cplusplus
}
#endif

#endif
