// vantok_log.cpp - the log hook: the one piece of process-wide state, an
// atomic pointer, so that a handler can be set while other threads parse;
// and the escaping of the user's text that every message writes.

#include "fuse_log.h"
#include "vantok_escape.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

static size_t escaped_size(unsigned char c) {
    if (!vantok_impl::needs_escape(c)) return 1;
    return c == '\n' || c == '\t' || c == '\\' ? 2 : 4;
}

// Writes byte `c` as a message does; returns the end.
static char *put(char *w, unsigned char c) {
    if (!vantok_impl::needs_escape(c)) {
        *w++ = char(c);
        return w;
    }
    *w++ = '\\';
    if (c == '\n' || c == '\t' || c == '\\') {
        *w++ = c == '\n' ? 'n' : c == '\t' ? 't' : '\\';
        return w;
    }
    static const char hex[] = "0123456789abcdef";
    *w++ = 'x';
    *w++ = hex[c >> 4];
    *w++ = hex[c & 15];
    return w;
}

vantok_impl::shown::shown(const char *s, size_t len) : p(s), n(int(len)) {
    size_t need = 0;
    for (size_t i = 0; i < len; i++)
        need += escaped_size(static_cast<unsigned char>(s[i]));
    if (need == len && len <= size_t(INT_MAX)) return; // nothing to escape
    char *out = local;
    if (need > sizeof local)
        out = heap = need <= size_t(INT_MAX) ? static_cast<char *>(std::malloc(need)) : nullptr;
    char *w = out;
    if (out) {
        for (size_t i = 0; i < len; i++)
            w = put(w, static_cast<unsigned char>(s[i]));
    } else {
        // No room for all of it: as much as the stack holds, then "...".
        w = local;
        for (size_t i = 0; i < len; i++) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (w + escaped_size(c) > local + sizeof local - 3) break;
            w = put(w, c);
        }
        std::memcpy(w, "...", 3);
        w += 3;
        out = local;
    }
    p = out;
    n = int(w - out);
}

vantok_impl::shown::shown(const char *s) : shown(s, std::strlen(s)) {}

vantok_impl::shown::~shown() {
    std::free(heap);
}
