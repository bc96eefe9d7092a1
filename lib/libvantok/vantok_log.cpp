// vantok_log.cpp - the log hook: the one piece of process-wide state, an
// atomic pointer, so that a handler can be set while other threads parse.

#include "fuse_log.h"

#include <atomic>
#include <cstdio>

static std::atomic<fuse_log_func_t> log_func{nullptr};

extern "C" void fuse_set_log_func(fuse_log_func_t func) {
    log_func.store(func, std::memory_order_release);
}

extern "C" void fuse_log(enum fuse_log_level level, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    if (fuse_log_func_t func = log_func.load(std::memory_order_acquire))
        func(level, fmt, ap);
    else
        std::vfprintf(stderr, fmt, ap); // one write of the whole message, as before
    va_end(ap);
}
