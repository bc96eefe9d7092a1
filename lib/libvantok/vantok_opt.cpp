// vantok_opt.cpp - the option parser. One pass over the arguments: each is
// classified, matched against the table, and, if kept, copied into a new
// output list that replaces the caller's only when the whole parse succeeds.

#include "fuse_opt.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The output list under construction. `out` is a valid, NULL-terminated
// list at every moment, because the processor sees it as `outargs`.
struct builder {
    fuse_args out;
    size_t cap; // slots in out.argv, the terminating NULL included
};

struct parse_ctx {
    void *data;
    const fuse_opt *opts;
    fuse_opt_proc_t proc;
    builder b;
};

} // namespace

static bool is_option(const char *arg) {
    return arg[0] == '-' && arg[1] != '\0';
}

static bool is_special(char c) {
    return c == ',' || c == '\\';
}

static void free_list(char **argv, int argc) {
    if (!argv) return;
    for (int i = 0; i < argc; i++)
        std::free(argv[i]);
    std::free(argv);
}

static bool reserve(builder &b, size_t slots) {
    if (slots <= b.cap) return true;
    if (slots > size_t(INT_MAX)) return false;
    size_t cap = b.cap * 2 > slots ? b.cap * 2 : slots;
    auto argv = static_cast<char **>(std::realloc(b.out.argv, cap * sizeof(char *)));
    if (!argv) return false;
    b.out.argv = argv;
    b.cap = cap;
    return true;
}

// Appends `s`, taking ownership of it even when it fails.
static bool push(builder &b, char *s) {
    if (!s || !reserve(b, size_t(b.out.argc) + 2)) {
        std::free(s);
        return false;
    }
    b.out.argv[b.out.argc++] = s;
    b.out.argv[b.out.argc] = nullptr;
    return true;
}

static bool push_copy(builder &b, const char *s) {
    return push(b, strdup(s));
}

// Runs the processor: -1 to fail, 0 to drop, 1 to keep.
static int call_proc(parse_ctx &c, const char *arg, int key) {
    if (!c.proc) return 1;
    char **argv = c.b.out.argv;
    int argc = c.b.out.argc;
    int r = c.proc(c.data, arg, key, &c.b.out);
    // fuse_opt_add_arg sizes the vector exactly, so after it the only room
    // we can count on is what argc shows.
    if (c.b.out.argv != argv || c.b.out.argc != argc) c.b.cap = size_t(c.b.out.argc) + 1;
    return r < 0 ? -1 : r > 0;
}

// One pass that stops at the first difference: every argument meets every
// row, and most rows differ in the first byte or two.
static bool matches(const char *templ, const char *arg) {
    if (!*templ) return !*arg;
    for (; *templ; templ++, arg++)
        if (*templ != *arg) return false;
    return !*arg || templ[-1] == '=';
}

// Applies every row that matches a whole option (`whole`) or an "-o" item.
static int apply_rows(parse_ctx &c, const char *arg, bool whole) {
    bool matched = false, keep = false;
    for (const fuse_opt *o = c.opts; o && o->templ; o++) {
        if ((o->templ[0] == '-') != whole || !matches(o->templ, arg)) continue;
        matched = true;
        if (o->offset >= 0) {
            if (c.data)
                std::memcpy(static_cast<char *>(c.data) + o->offset, &o->value, sizeof(int));
        } else if (o->value == FUSE_OPT_KEY_KEEP) {
            keep = true;
        } else if (o->value != FUSE_OPT_KEY_DISCARD) {
            int r = call_proc(c, arg, o->value);
            if (r < 0) return -1;
            keep = keep || r;
        }
    }
    if (!matched) return call_proc(c, arg, FUSE_OPT_KEY_OPT);
    return keep;
}

// Handles one "-o" list. Each item is unescaped into `buf` just past the
// kept items so far, so that it can be matched and handed on as a string;
// if it is kept, it is escaped again in place. The kept items never need
// more room than the list itself, plus one byte for a lone trailing
// backslash that becomes "\\", plus "-o" and the NUL.
static bool parse_list(parse_ctx &c, const char *list) {
    size_t cap = std::strlen(list) + 4;
    auto buf = static_cast<char *>(std::malloc(cap));
    if (!buf) return false;
    std::memcpy(buf, "-o", 2);
    size_t len = 2;
    const char *p = list;
    while (*p) {
        size_t start = len > 2 ? len + 1 : len; // leave room for the joining ','
        size_t w = start, specials = 0;
        for (; *p && *p != ','; w++) {
            if (*p == '\\' && p[1]) p++;
            specials += is_special(*p);
            buf[w] = *p++;
        }
        if (*p == ',') p++;
        if (w == start) continue;
        buf[w] = '\0';
        int r = apply_rows(c, buf + start, false);
        if (r < 0) {
            std::free(buf);
            return false;
        }
        if (r == 0) continue;
        size_t to = w + specials;
        len = to;
        while (to > w) { // walk backwards so nothing is overwritten before it is read
            char ch = buf[--w];
            buf[--to] = ch;
            if (is_special(ch)) buf[--to] = '\\';
        }
        if (start > 2) buf[start - 1] = ',';
    }
    if (len == 2) {
        std::free(buf);
        return true;
    }
    buf[len] = '\0';
    return push(c.b, buf);
}

static bool null_argument(int i) {
    std::fprintf(stderr, "fuse: invalid argument list: argument %d is null\n", i);
    return false;
}

static bool parse_args(parse_ctx &c, int argc, char **argv) {
    bool options_done = false, separator_kept = false;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (!arg) return null_argument(i);
        if (options_done || !is_option(arg)) {
            int r = call_proc(c, arg, FUSE_OPT_KEY_NONOPT);
            if (r < 0) return false;
            if (r == 0) continue;
            // The "--" goes back in only before a non-option that follows it.
            if (options_done && !separator_kept) {
                if (!push_copy(c.b, "--")) return false;
                separator_kept = true;
            }
            if (!push_copy(c.b, arg)) return false;
        } else if (std::strcmp(arg, "--") == 0) {
            options_done = true;
        } else if (arg[1] == 'o') {
            const char *list = arg + 2;
            if (!*list) {
                if (i + 1 == argc) {
                    std::fprintf(stderr, "fuse: missing argument after '-o'\n");
                    return false;
                }
                list = argv[++i];
                if (!list) return null_argument(i);
            }
            if (!parse_list(c, list)) return false;
        } else {
            int r = apply_rows(c, arg, true);
            if (r < 0 || (r > 0 && !push_copy(c.b, arg))) return false;
        }
    }
    return true;
}

extern "C" int fuse_opt_parse(fuse_args *args, void *data, const fuse_opt opts[],
                              fuse_opt_proc_t proc) {
    if (!args) return -1;
    int argc = args->argv && args->argc > 0 ? args->argc : 0;
    parse_ctx c = {};
    c.data = data;
    c.opts = opts;
    c.proc = proc;
    c.b.out.allocated = 1;
    // Every argument gives at most one output argument; one more slot
    // lets the usual single fuse_opt_add_arg afterwards fit without a move.
    bool ok = reserve(c.b, size_t(argc) + 3) &&
              push_copy(c.b, argc > 0 && args->argv[0] ? args->argv[0] : "") &&
              parse_args(c, argc, args->argv);
    if (!ok) {
        free_list(c.b.out.argv, c.b.out.argc);
        return -1;
    }
    fuse_opt_free_args(args);
    *args = c.b.out;
    args->allocated = 1;
    return 0;
}

// The index of the "--" that ends the options in `args`, or -1.
static int find_separator(const fuse_args *args) {
    for (int i = 1; i < args->argc; i++) {
        const char *a = args->argv[i];
        if (!a) continue;
        if (std::strcmp(a, "--") == 0) return i;
        if (std::strcmp(a, "-o") == 0) i++; // its list is never a separator
    }
    return -1;
}

extern "C" int fuse_opt_add_arg(fuse_args *args, const char *arg) {
    if (!args || !arg || args->argc < 0 || args->argc >= INT_MAX - 1) return -1;
    int argc = args->argv ? args->argc : 0;
    char *copy = strdup(arg);
    if (!copy) return -1;
    char **argv;
    if (args->allocated) {
        argv = static_cast<char **>(std::realloc(args->argv, (size_t(argc) + 2) * sizeof(char *)));
        if (!argv) {
            std::free(copy);
            return -1;
        }
    } else {
        // The caller's vector and strings stay theirs: take copies of both.
        argv = static_cast<char **>(std::calloc(size_t(argc) + 2, sizeof(char *)));
        bool ok = argv != nullptr;
        for (int i = 0; ok && i < argc; i++)
            ok = !args->argv[i] || (argv[i] = strdup(args->argv[i])) != nullptr;
        if (!ok) {
            free_list(argv, argc);
            std::free(copy);
            return -1;
        }
    }
    args->argv = argv;
    args->argc = argc;
    args->allocated = 1;
    int at = is_option(copy) ? find_separator(args) : -1;
    if (at < 0) at = argc;
    std::memmove(argv + at + 1, argv + at, size_t(argc - at) * sizeof(char *));
    argv[at] = copy;
    argv[++args->argc] = nullptr;
    return 0;
}

extern "C" int fuse_opt_add_opt(char **opts, const char *opt) {
    if (!opts || !opt) return -1;
    if (!*opts) {
        *opts = strdup(opt);
        return *opts ? 0 : -1;
    }
    size_t have = std::strlen(*opts), add = std::strlen(opt);
    auto s = static_cast<char *>(std::realloc(*opts, have + add + 2));
    if (!s) return -1;
    s[have] = ',';
    std::memcpy(s + have + 1, opt, add + 1);
    *opts = s;
    return 0;
}

extern "C" void fuse_opt_free_args(fuse_args *args) {
    if (!args) return;
    if (args->allocated) free_list(args->argv, args->argc);
    args->argc = 0;
    args->argv = nullptr;
    args->allocated = 0;
}
