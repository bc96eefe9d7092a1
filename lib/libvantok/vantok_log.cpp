// vantok_log.cpp - the log hook: the one piece of process-wide state, an
// atomic pointer, so that a handler can be set while other threads parse;
// the escaping of the user's text that every message writes; and the
// places that the start-up call's messages start with.

#include "fuse_log.h"
#include "vantok_escape.h"
#include "vantok_place.h"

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

// Writes `len` bytes of `s` as a message writes them into `local` (of
// `size` bytes) or, when longer, a new *heap; sets *p and *n to the text.
static void escape(const char *s, size_t len, char *local, size_t size, char **heap, const char **p,
                   int *n) {
    *p = s;
    *n = int(len);
    size_t need = 0;
    for (size_t i = 0; i < len; i++)
        need += escaped_size(static_cast<unsigned char>(s[i]));
    if (need == len && len <= size_t(INT_MAX)) return; // nothing to escape
    char *out = local;
    if (need > size)
        out = *heap = need <= size_t(INT_MAX) ? static_cast<char *>(std::malloc(need)) : nullptr;
    char *w = out;
    if (out) {
        for (size_t i = 0; i < len; i++)
            w = put(w, static_cast<unsigned char>(s[i]));
    } else {
        // No room for all of it: as much as the stack holds, then "...".
        w = local;
        for (size_t i = 0; i < len; i++) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (w + escaped_size(c) > local + size - 3) break;
            w = put(w, c);
        }
        std::memcpy(w, "...", 3);
        w += 3;
        out = local;
    }
    *p = out;
    *n = int(w - out);
}

vantok_impl::shown::shown(const char *s, size_t len) {
    escape(s, len, local, sizeof local, &heap, &p, &n);
}

vantok_impl::shown::shown(const char *s) : shown(s, std::strlen(s)) {}

vantok_impl::shown::~shown() {
    std::free(heap);
}

vantok_impl::place_name::place_name(const origins *book, place at) : sep("") {
    line[0] = '\0';
    const char *name = book && !on_command_line(at) ? book->name(at.origin) : "";
    escape(name, std::strlen(name), local, sizeof local, &heap, &p, &n);
    if (on_command_line(at)) return;
    sep = ": ";
    if (at.line) std::snprintf(line, sizeof line, ":%u", unsigned(at.line));
}

vantok_impl::place_name::~place_name() {
    std::free(heap);
}

bool vantok_impl::place_text(const place_list *pl, place at, char **text) {
    *text = nullptr;
    if (on_command_line(at)) return true;
    place_name pn(pl, at);
    size_t line = std::strlen(pn.line);
    *text = static_cast<char *>(std::malloc(size_t(pn.n) + line + 1));
    if (!*text) return false;
    std::memcpy(*text, pn.p, size_t(pn.n));
    std::memcpy(*text + pn.n, pn.line, line + 1);
    return true;
}
