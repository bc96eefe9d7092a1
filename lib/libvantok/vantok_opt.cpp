// vantok_opt.cpp - the option parser. The table is read and checked once;
// then one pass over the arguments: each is classified, matched against
// the rows, and, if kept, copied into a new output list that replaces the
// caller's only when the whole parse succeeds.

#include "vantok_opt_internal.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using vantok::hit;

namespace {

// The output list under construction. `out` is a valid, NULL-terminated
// list at every moment, because the processor sees it as `outargs`.
struct builder {
    fuse_args out;
    size_t cap; // slots in out.argv, the terminating NULL included
};

// A row during one parse. A %s row's `owner` is the first %s row into the
// same field; the owner's `stored` is the copy this parse last put there,
// the only string in that field that the parse may free.
struct live_row {
    vantok::row r;
    size_t owner;
    char *stored;
};

// The table as this parse reads it: on the stack for tables of the usual
// size, on the heap beyond.
struct rows {
    live_row local[32];
    live_row *v = local;
    size_t n = 0;
    rows() = default;
    rows(const rows &) = delete;
    rows &operator=(const rows &) = delete;
    ~rows() {
        if (v != local) std::free(v);
    }
};

struct parse_ctx {
    void *data;
    fuse_opt_proc_t proc;
    rows table;
    builder b;
};

// A whole option being matched, and whether one of its rows took the
// argument after it as its value.
struct option_at {
    char **argv;
    int argc;
    int i;
    bool took_next;
};

} // namespace

static bool is_option(const char *arg) {
    return arg[0] == '-' && arg[1] != '\0';
}

static bool is_special(char c) {
    return c == ',' || c == '\\';
}

static bool is_string_row(const vantok::row &r) {
    return r.conv && !r.conv->convert;
}

// Reads the table and refuses one whose field rows the parser cannot
// serve, before anything has been changed.
static bool read_table(rows &t, const fuse_opt *opts) {
    size_t n = 0;
    while (opts && opts[n].templ)
        n++;
    if (n > sizeof(t.local) / sizeof(t.local[0])) {
        t.v = static_cast<live_row *>(std::malloc(n * sizeof(live_row)));
        if (!t.v) {
            t.v = t.local;
            return false;
        }
    }
    for (size_t i = 0; i < n; i++) {
        live_row &lr = t.v[i];
        lr.r = vantok::read_row(opts[i]);
        if (const char *why = vantok::check_row(lr.r)) {
            std::fprintf(stderr, "fuse: invalid option template '%s': %s\n", opts[i].templ, why);
            return false;
        }
        lr.owner = i;
        lr.stored = nullptr;
        if (!is_string_row(lr.r)) continue;
        for (size_t j = 0; j < i; j++)
            if (is_string_row(t.v[j].r) && opts[j].offset == opts[i].offset) {
                lr.owner = j;
                break;
            }
    }
    t.n = n;
    return true;
}

static bool reserve(builder &b, size_t slots) {
    if (slots <= b.cap) return true;
    if (slots > size_t(INT_MAX)) return false;
    size_t cap = vantok::list_slots(slots);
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
    // After fuse_opt_add_arg, the only room we can count on is what argc
    // shows.
    if (c.b.out.argv != argv || c.b.out.argc != argc) c.b.cap = size_t(c.b.out.argc) + 1;
    return r < 0 ? -1 : r > 0;
}

// "-x" "VALUE" reaches the processor as "-xVALUE", as "-xVALUE" would.
static int call_proc_joined(parse_ctx &c, const char *arg, const char *value, int key) {
    size_t a = std::strlen(arg), v = std::strlen(value);
    auto joined = static_cast<char *>(std::malloc(a + v + 1));
    if (!joined) return -1;
    std::memcpy(joined, arg, a);
    std::memcpy(joined + a, value, v + 1);
    int r = call_proc(c, joined, key);
    std::free(joined);
    return r;
}

static bool null_argument(int i) {
    std::fprintf(stderr, "fuse: invalid argument list: argument %d is null\n", i);
    return false;
}

static bool take_next(option_at &at, const char *arg, const char **value) {
    if (at.i + 1 >= at.argc) {
        std::fprintf(stderr, "fuse: missing argument after '%s'\n", arg);
        return false;
    }
    *value = at.argv[at.i + 1];
    if (!*value) return null_argument(at.i + 1);
    at.took_next = true;
    return true;
}

static bool store_string(parse_ctx &c, const live_row &lr, char *field, const char *value) {
    char *copy = strdup(value);
    if (!copy) return false;
    live_row &owner = c.table.v[lr.owner];
    char *old;
    std::memcpy(&old, field, sizeof old);
    if (old && old == owner.stored) std::free(old);
    std::memcpy(field, &copy, sizeof copy);
    owner.stored = copy;
    return true;
}

// A field row's effect: its int, or its value converted. `apart` says the
// value came as the next argument, for the message.
static bool store(parse_ctx &c, const live_row &lr, const char *arg, const char *value,
                  bool apart) {
    const vantok::row &r = lr.r;
    char *field = c.data ? static_cast<char *>(c.data) + r.opt->offset : nullptr;
    if (!r.conv) {
        if (field) std::memcpy(field, &r.opt->value, sizeof(int));
        return true;
    }
    if (!r.conv->convert) return !field || store_string(c, lr, field, value);
    unsigned char scratch[sizeof(uintmax_t)]; // a value is checked even with no record
    if (r.conv->convert(value, field ? static_cast<void *>(field) : scratch)) return true;
    std::fprintf(stderr, "fuse: invalid value in option '%s%s%s'\n", arg, apart ? " " : "",
                 apart ? value : "");
    return false;
}

// Applies every row that matches a whole option (`at` set) or an "-o"
// item (`at` NULL).
static int apply_rows(parse_ctx &c, const char *arg, option_at *at) {
    bool whole = at != nullptr, matched = false, keep = false;
    for (const live_row *lr = c.table.v; lr < c.table.v + c.table.n; lr++) {
        const vantok::row &r = lr->r;
        const char *value;
        if (r.whole != whole) continue;
        hit h = vantok::match(r, arg, &value);
        if (h == hit::none) continue;
        if (h == hit::next && !take_next(*at, arg, &value)) return -1;
        matched = true;
        const fuse_opt &o = *r.opt;
        if (o.offset >= 0) {
            if (!store(c, *lr, arg, value, h == hit::next)) return -1;
        } else if (o.value == FUSE_OPT_KEY_KEEP) {
            keep = true;
        } else if (o.value != FUSE_OPT_KEY_DISCARD) {
            int res = h == hit::next ? call_proc_joined(c, arg, value, o.value)
                                     : call_proc(c, arg, o.value);
            if (res < 0) return -1;
            keep = keep || res;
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
        int r = apply_rows(c, buf + start, nullptr);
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
            option_at at = {argv, argc, i, false};
            int r = apply_rows(c, arg, &at);
            if (r < 0) return false;
            // A value that came apart stays apart, and goes or stays with its option.
            if (r > 0 && !push_copy(c.b, arg)) return false;
            if (at.took_next && r > 0 && !push_copy(c.b, argv[i + 1])) return false;
            i += at.took_next;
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
    c.proc = proc;
    c.b.out.allocated = 1;
    if (!read_table(c.table, opts)) return -1;
    // Every argument gives at most one output argument; the slots are
    // rounded up, which leaves room for a fuse_opt_add_arg afterwards.
    bool ok = reserve(c.b, size_t(argc) + 2) &&
              push_copy(c.b, argc > 0 && args->argv[0] ? args->argv[0] : "") &&
              parse_args(c, argc, args->argv);
    if (!ok) {
        vantok::free_list(c.b.out.argv, c.b.out.argc);
        return -1;
    }
    fuse_opt_free_args(args);
    *args = c.b.out;
    args->allocated = 1;
    return 0;
}

extern "C" int fuse_opt_match(const fuse_opt opts[], const char *opt) {
    if (!opts || !opt) return 0;
    bool whole = opt[0] == '-';
    for (const fuse_opt *o = opts; o->templ; o++) {
        vantok::row r = vantok::read_row(*o);
        const char *value;
        if (r.whole == whole && vantok::match(r, opt, &value) != hit::none) return 1;
    }
    return 0;
}
