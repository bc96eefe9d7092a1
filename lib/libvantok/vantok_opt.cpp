// vantok_opt.cpp - the option parser. The table is read and checked once;
// then one pass over the arguments: each is classified, matched against
// the rows, and, if kept, copied into a new output list that replaces the
// caller's only when the whole parse succeeds. The start-up call's form
// of it also carries each argument's place into the new list and into
// its messages; fuse_opt_parse's is compiled without a trace of that.

#include "vantok.h"
#include "vantok_escape.h"
#include "vantok_opt_internal.h"
#include "vantok_place.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using vantok_impl::hit;

namespace {

// The output list under construction. `out` is a valid, NULL-terminated
// list at every moment, because the processor sees it as `outargs`.
struct builder {
    fuse_args out;
    size_t cap;                 // slots in out.argv, the terminating NULL included
    bool out_of_memory = false; // why the parse failed, when it did for that
};

// What fuse_opt_parse's parse keeps of places: nothing.
struct no_places {
    static constexpr bool placed = false;
    static constexpr int i = 0; // the argument being read, which no place needs
};

// What the start-up call's parse keeps of places: those of its input, and
// those it gives its output, whose arguments it also keeps the pointers
// of, to follow a processor's fuse_opt_insert_arg.
struct places_kept {
    static constexpr bool placed = true;
    const vantok_impl::place_list *in;
    vantok_impl::place_list out;
    char **mine = nullptr; // per output argument, as last seen
    size_t mine_cap = 0;
    int i = 0;                   // the argument being read
    int list_i = -1;             // the argument that holds the list being read, or -1
    size_t item = 0;             // the item of it being read
    int separator = 0;           // the "--", once it is read
    vantok_impl::place cur;      // where what is pushed next comes from
    vantok_impl::place_run kept; // the places of the kept items of a list
    explicit places_kept(const vantok_impl::place_list *p) : in(p), out(p->book) {}
    places_kept(const places_kept &) = delete;
    places_kept &operator=(const places_kept &) = delete;
    ~places_kept() {
        std::free(mine);
    }
};

template <typename Places> struct parse_ctx : Places {
    using Places::Places;
    // The start-up call's other readers of "noNAME": its stages, and its
    // pass list. NULL for fuse_opt_parse, whose table is the only one.
    const vantok_impl::negation_scope *scope;
    void *data;
    fuse_opt_proc_t proc;
    const vantok_impl::table_view *table; // read once, not copied: it is large
    builder b;
    char **argv; // the input, for a value that is the next argument
    int argc;
};

// A whole option being matched, argv[i], and whether one of its rows took
// the argument after it as its value.
struct option_at {
    int i;
    bool took_next;
};

} // namespace

static bool is_option(const char *arg) {
    return arg[0] == '-' && arg[1] != '\0';
}

static bool reserve(builder &b, size_t slots) {
    if (slots <= b.cap) return true;
    if (slots > size_t(INT_MAX)) return false;
    size_t cap = vantok_impl::list_slots(slots);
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
        b.out_of_memory = true;
        return false;
    }
    b.out.argv[b.out.argc++] = s;
    b.out.argv[b.out.argc] = nullptr;
    return true;
}

// ---- Places, which only the start-up call's parse keeps ----

// The place of input argument i.
template <typename C> static vantok_impl::place place_of(const C &c, int i) {
    if constexpr (C::placed) return c.in->of(i);
    (void)c;
    (void)i;
    return {};
}

// Where a message about what is being read says it stands: the item of
// a list, or the argument.
template <typename C> static vantok_impl::where where_now(const C &c) {
    if constexpr (C::placed) {
        return {c.in, c.list_i >= 0 ? c.in->item(c.list_i, c.item) : c.in->of(c.i)};
    } else {
        (void)c;
        return {nullptr, {}};
    }
}

static bool room_for(char **&v, size_t &cap, size_t need, size_t size) {
    if (need <= cap) return true;
    size_t more = cap ? 2 * cap : 16;
    while (more < need)
        more *= 2;
    auto grown = static_cast<char **>(std::realloc(v, more * size));
    if (!grown) return false;
    v = grown;
    cap = more;
    return true;
}

// Gives output argument j place `p`, and notes its pointer.
static bool note(places_kept &k, const fuse_args &out, int j, vantok_impl::place p) {
    if (!room_for(k.mine, k.mine_cap, size_t(j) + 1, sizeof(char *)) || !k.out.set(j, p))
        return false;
    k.mine[j] = out.argv[j];
    return true;
}

// push(), and the place of what it pushed.
template <typename C> static bool push_at(C &c, char *s, vantok_impl::place p) {
    if (!push(c.b, s)) return false;
    if constexpr (C::placed) {
        if (!note(c, c.b.out, c.b.out.argc - 1, p)) {
            c.b.out_of_memory = true;
            return false;
        }
    } else {
        (void)p;
    }
    return true;
}

template <typename C> static bool push_copy_at(C &c, const char *s, vantok_impl::place p) {
    return push_at(c, strdup(s), p);
}

// The places of the output once the processor has changed it. One that
// appends (fuse_opt_add_arg) leaves the arguments before where they were;
// one that inserts (fuse_opt_insert_arg) moves those after, which are
// found again by their pointers. What it added stands where the argument
// it was handed stands.
__attribute__((noinline)) static bool follow(places_kept &k, const fuse_args &out, int before) {
    if (out.argc >= before && (before == 0 || out.argv[before - 1] == k.mine[before - 1])) {
        for (int j = before; j < out.argc; j++)
            if (!note(k, out, j, k.cur)) return false;
        return true;
    }
    vantok_impl::place_list moved(k.out.book);
    auto was = static_cast<char **>(std::malloc((size_t(before) + 1) * sizeof(char *)));
    if (!was) return false;
    std::memcpy(was, k.mine, size_t(before) * sizeof(char *));
    bool ok = true;
    for (int j = 0, m = 0; j < out.argc && ok; j++) {
        int from = -1;
        for (int t = m; t < before && t < m + 8 && from < 0; t++)
            if (was[t] == out.argv[j]) from = t;
        if (from < 0) {
            ok = moved.set(j, k.cur);
            continue;
        }
        m = from + 1;
        ok = moved.set(j, k.out.of(from));
        for (uint32_t t = 0;
             ok && k.out.has_items(from) && t < k.out.first[from + 1] - k.out.first[from]; t++)
            ok = moved.add_item(j, k.out.item(from, t));
    }
    std::free(was);
    if (!ok || !room_for(k.mine, k.mine_cap, size_t(out.argc) + 1, sizeof(char *))) return false;
    for (int j = 0; j < out.argc; j++)
        k.mine[j] = out.argv[j];
    k.out.take(moved);
    return true;
}

// Runs the processor: -1 to fail, 0 to drop, 1 to keep.
template <typename C> static int call_proc(C &c, const char *arg, int key) {
    if (!c.proc) return 1;
    char **argv = c.b.out.argv;
    int argc = c.b.out.argc;
    int r = c.proc(c.data, arg, key, &c.b.out);
    // After fuse_opt_add_arg, the only room we can count on is what argc
    // shows.
    if (c.b.out.argv != argv || c.b.out.argc != argc) {
        c.b.cap = size_t(c.b.out.argc) + 1;
        if constexpr (C::placed) {
            if (!follow(c, c.b.out, argc)) {
                c.b.out_of_memory = true;
                return -1;
            }
        }
    }
    return r < 0 ? -1 : r > 0;
}

// "-x" "VALUE" reaches the processor as "-xVALUE", as "-xVALUE" would.
template <typename C>
static int call_proc_joined(C &c, const char *arg, const char *value, int key) {
    size_t a = std::strlen(arg), v = std::strlen(value);
    auto joined = static_cast<char *>(std::malloc(a + v + 1));
    if (!joined) {
        c.b.out_of_memory = true;
        return -1;
    }
    std::memcpy(joined, arg, a);
    std::memcpy(joined + a, value, v + 1);
    int r = call_proc(c, joined, key);
    std::free(joined);
    return r;
}

bool vantok_impl::null_argument(int i) {
    fuse_log(FUSE_LOG_ERR, "fuse: invalid argument list: argument %d is null\n", i);
    return false;
}

// The messages, kept off the parser's path: they escape what they quote,
// after the place of what they are about.
__attribute__((noinline, cold)) static bool missing_after(const vantok_impl::where &w,
                                                          const char *arg) {
    vantok_impl::place_name at(w.pl, w.p);
    vantok_impl::shown a(arg);
    fuse_log(FUSE_LOG_ERR, "fuse: " VANTOK_PLACE_FMT "missing argument after '%.*s'\n",
             VANTOK_PLACE_ARGS(at), a.n, a.p);
    return false;
}

__attribute__((noinline, cold)) static bool invalid_value(const vantok_impl::where &w,
                                                          const vantok_impl::row &r,
                                                          const char *arg, const char *value,
                                                          bool apart, vantok_impl::bad_value why) {
    vantok_impl::place_name at(w.pl, w.p);
    vantok_impl::shown a(arg), v(apart ? value : "");
    bool range = why == vantok_impl::bad_value::out_of_range;
    fuse_log(FUSE_LOG_ERR, "fuse: " VANTOK_PLACE_FMT "invalid value in option '%.*s%s%.*s': %s%s\n",
             VANTOK_PLACE_ARGS(at), a.n, a.p, apart ? " " : "", v.n, v.p, vantok_impl::reason(why),
             range ? r.conv->type : "");
    return false;
}

template <typename C>
static bool take_next(const C &c, option_at &at, const char *arg, const char **value) {
    if (at.i + 1 >= c.argc) return missing_after(where_now(c), arg);
    if constexpr (C::placed) {
        // An option from a file or a variable takes its value from where
        // it stands, never from what follows it there.
        vantok_impl::place here = c.in->of(at.i);
        if (!vantok_impl::on_command_line(here) && c.in->of(at.i + 1) != here)
            return missing_after(where_now(c), arg);
    }
    *value = c.argv[at.i + 1];
    if (!*value) return vantok_impl::null_argument(at.i + 1);
    at.took_next = true;
    return true;
}

template <typename C>
static bool store_string(C &c, const vantok_impl::row &r, char *field, const char *value) {
    char *copy = strdup(value);
    if (!copy) {
        c.b.out_of_memory = true;
        return false;
    }
    char *&mine = c.table->stored[vantok_impl::owner(r)];
    char *old;
    std::memcpy(&old, field, sizeof old);
    if (old && old == mine) std::free(old);
    std::memcpy(field, &copy, sizeof copy);
    mine = copy;
    return true;
}

// A field row's effect: its int, or its value converted. `apart` says the
// value came as the next argument, for the message.
template <typename C>
static bool store(C &c, const vantok_impl::row &r, const char *arg, const char *value, bool apart) {
    char *field = c.data ? static_cast<char *>(c.data) + r.offset : nullptr;
    if (!r.conv) {
        if (field) std::memcpy(field, &r.value, sizeof(int));
        return true;
    }
    if (r.conv->kind) {
        if (r.conv->kind == VANTOK_KIND_CODE_secret)
            return !field || store_string(c, r, field, value);
        vantok_impl::where w = where_now(c);
        int stored = vantok_impl::store_kind(r, arg, apart, value, field, C::placed ? &w : nullptr);
        if (stored < 0) c.b.out_of_memory = true;
        return stored > 0;
    }
    if (!r.conv->convert) return !field || store_string(c, r, field, value);
    union {
        uintmax_t i;
        long double f;
    } scratch; // a value is checked even with no record
    vantok_impl::bad_value why =
        r.conv->convert(value, field ? static_cast<void *>(field) : &scratch);
    if (why == vantok_impl::bad_value::none) return true;
    if (why == vantok_impl::bad_value::no_memory) {
        c.b.out_of_memory = true;
        return false;
    }
    return invalid_value(where_now(c), r, arg, value, apart, why);
}

// What the rows of one argument did.
struct applied {
    bool matched = false, keep = false;
};

// A matched row's effect, unless it only stores an int: -1 to fail, else 1.
template <typename C>
__attribute__((noinline)) static int apply_match(C &c, const vantok_impl::row &r, const char *arg,
                                                 option_at *at, hit h, const char *value,
                                                 applied &a) {
    if (h == hit::next && !take_next(c, *at, arg, &value)) return -1;
    if (r.offset >= 0) return store(c, r, arg, value, h == hit::next) ? 1 : -1;
    if (r.value == FUSE_OPT_KEY_KEEP) {
        a.keep = true;
    } else if (r.value != FUSE_OPT_KEY_DISCARD) {
        int res =
            h == hit::next ? call_proc_joined(c, arg, value, r.value) : call_proc(c, arg, r.value);
        if (res < 0) return -1;
        a.keep = a.keep || res;
    }
    return 1;
}

// One row's effect: -1 to fail, 0 when it does not match, 1 when it did.
// Storing an int, what most matches do, costs no call.
template <typename C>
__attribute__((always_inline)) static inline int
apply_row(C &c, const vantok_impl::row &r, const char *arg, size_t n, option_at *at, applied &a) {
    if (r.sets_int) {
        const char *t = r.templ;
        if (!at) {
            // An item's length is known: the bytes are compared a word at a time.
            if (r.len != n || !vantok_impl::same_bytes(arg, t, n)) return 0;
        } else {
            // The template's NUL ends the comparison, so a longer argument
            // differs there; a shorter one differs at its own NUL.
            for (size_t i = r.whole, end = r.len; i <= end; i++)
                if (arg[i] != t[i]) return 0;
        }
        a.matched = true;
        if (c.data) std::memcpy(static_cast<char *>(c.data) + r.offset, &r.value, sizeof(int));
        return 1;
    }
    const char *value;
    hit h = vantok_impl::match(r, arg, &value);
    if (h == hit::none) return 0;
    a.matched = true;
    if (!r.conv && r.offset >= 0 && h == hit::here) {
        if (c.data) std::memcpy(static_cast<char *>(c.data) + r.offset, &r.value, sizeof(int));
        return 1;
    }
    return apply_match(c, r, arg, at, h, value, a);
}

// Stores 0 through each bool row whose bare form is `text`, the name that
// `arg` negates, unless another stage or the pass list has `arg` as its
// own. -1 to fail, 0 when no row took it, 1 when one did.
template <typename C> static int apply_bare(C &c, const char *arg, const char *text, bool whole) {
    if (c.scope && c.scope->claims(arg)) return 0;
    bool took = false, ok = true;
    vantok_impl::each_candidate(*c.table, text, whole, [&](uint32_t i) {
        const vantok_impl::row &r = c.table->v[i];
        if (!vantok_impl::bare_match(r, text)) return false;
        took = true;
        ok = store(c, r, arg, "0", false);
        return !ok;
    });
    return ok ? took : -1;
}

// A "noNAME" item, or a "--no-NAME" option, that no row matched: the
// bare form of a bool row NAME=%{bool}, or --NAME=%{bool}, set to 0.
// "noNAME=VALUE" is none: bare_match takes no value.
template <typename C>
__attribute__((noinline)) static int apply_negated(C &c, const char *arg, bool whole) {
    if (!whole) return arg[2] ? apply_bare(c, arg, arg + 2, false) : 0;
    if (arg[3] != 'o' || arg[4] != '-') return 0;
    vantok_impl::negated_name neg;
    if (neg.read(arg, true)) return apply_bare(c, arg, neg.text, true);
    if (neg.out_of_memory) c.b.out_of_memory = true;
    return neg.out_of_memory ? -1 : 0;
}

template <typename C>
__attribute__((always_inline)) static inline int finish(C &c, const char *arg, bool whole,
                                                        const applied &a) {
    if (!a.matched) {
        // Only an argument that starts as a negated one pays for the question.
        if (whole ? arg[1] == '-' && arg[2] == 'n' : arg[0] == 'n' && arg[1] == 'o') {
            int r = apply_negated(c, arg, whole);
            if (r) return r < 0 ? -1 : 0;
        }
        return call_proc(c, arg, FUSE_OPT_KEY_OPT);
    }
    return a.keep;
}

// apply_rows for an indexed table: the rows of the argument's key and the
// rows every argument meets, two lists in table order, merged, as
// each_indexed walks them.
template <typename C> static int apply_indexed(C &c, const char *arg, size_t n, option_at *at) {
    bool whole = at != nullptr;
    applied a;
    const vantok_impl::row_index &ix = *c.table->ix;
    size_t len;
    uint32_t h = vantok_impl::key_hash(arg, &len);
    uint32_t keyed = vantok_impl::key_rows(ix, arg, len, h, whole);
    const uint32_t *scan = ix.scan[whole];
    for (;;) {
        uint32_t k = keyed ? keyed - 1 : ix.n, i;
        if (k < *scan) {
            i = k;
            keyed = ix.next[k];
        } else if (*scan < ix.n) {
            i = *scan++;
        } else {
            break;
        }
        if (apply_row(c, ix.rows[i], arg, n, at, a) < 0) return -1;
    }
    return finish(c, arg, whole, a);
}

// apply_rows for a group whose rows are not kept as bits: a crowded one,
// or one of a table of more than stack_rows rows, kept as a list.
template <typename C>
__attribute__((noinline)) static int apply_apart(C &c, const char *arg, size_t n, option_at *at,
                                                 unsigned g) {
    const vantok_impl::table_view &t = *c.table;
    bool whole = at != nullptr;
    if (t.indexed[whole] >> g & 1) return apply_indexed(c, arg, n, at);
    applied a;
    const uint32_t *group = t.starts + (whole ? vantok_impl::n_groups : 0) + g;
    for (uint32_t k = group[0]; k < group[1]; k++)
        if (apply_row(c, t.v[t.lists[k]], arg, n, at, a) < 0) return -1;
    return finish(c, arg, whole, a);
}

// Applies every row that matches a whole option (`at` set) or an "-o"
// item (`at` NULL) of `n` bytes, in table order: -1 to fail, 0 to drop, 1
// to keep. (A whole option's length is not needed.)
template <typename C>
__attribute__((always_inline)) static inline int apply_rows(C &c, const char *arg, size_t n,
                                                            option_at *at) {
    const vantok_impl::table_view &t = *c.table;
    bool whole = at != nullptr;
    unsigned g = vantok_impl::arg_group(arg, whole);
    if (t.apart[whole] >> g & 1) return apply_apart(c, arg, n, at, g);
    applied a;
    for (uint64_t rows = t.groups[(whole ? vantok_impl::n_groups : 0) + g]; rows; rows &= rows - 1)
        if (apply_row(c, t.v[__builtin_ctzll(rows)], arg, n, at, a) < 0) return -1;
    return finish(c, arg, whole, a);
}

// apply_rows for an "-o" item, compiled on its own for that kind.
template <typename C>
__attribute__((noinline)) static int apply_item_rows(C &c, const char *item, size_t n) {
    if constexpr (C::placed) c.cur = c.in->item(c.list_i, c.item);
    int r = apply_rows(c, item, n, nullptr);
    if constexpr (C::placed) {
        // The place of a kept item goes with it, when its list has them.
        if (r > 0 && c.in->has_items(c.list_i) && !c.kept.push(c.cur)) {
            c.b.out_of_memory = true;
            return -1;
        }
        c.item++;
    }
    return r;
}

// Pushes the kept items of the list being read, `s`, with their places.
template <typename C> static bool push_list(C &c, char *s) {
    if constexpr (C::placed) {
        if (!push_at(c, s, c.in->of(c.list_i))) return false;
        for (size_t k = 0; k < c.kept.n; k++)
            if (!c.out.add_item(c.b.out.argc - 1, c.kept.p[k])) {
                c.b.out_of_memory = true;
                return false;
            }
        return true;
    } else {
        return push(c.b, s);
    }
}

// The bytes that end a run of plain text in an "-o" list.
static constexpr auto ends_plain = [] {
    std::array<bool, 256> t{};
    t[','] = t['\\'] = t['\0'] = true;
    return t;
}();

// Handles one "-o" list. Each item is unescaped into `buf` just past the
// kept items so far, so that it can be matched and handed on as a string;
// if it is kept, it is escaped again in place. The kept items never need
// more room than the list itself, plus one byte for a lone trailing
// backslash that becomes "\\", plus "-o" and the NUL. A list of the usual
// size is read on the stack, and copied out only if it keeps something.
template <typename C>
__attribute__((always_inline)) inline static bool parse_list(C &c, const char *list) {
    // A list of one item with nothing to unescape, such as "-odebug", is
    // its own item: matched where it stands, and copied only if kept.
    const char *end = list;
    while (!ends_plain[static_cast<unsigned char>(*end)])
        end++;
    if (!*end) {
        if (end == list) return true; // empty: no item
        int r = apply_item_rows(c, list, size_t(end - list));
        if (r <= 0) return r == 0;
        size_t n = size_t(end - list);
        auto kept = static_cast<char *>(std::malloc(n + 3));
        if (kept) {
            std::memcpy(kept, "-o", 2);
            std::memcpy(kept + 2, list, n + 1);
        }
        return push_list(c, kept);
    }
    char local[256];
    size_t cap = std::strlen(list) + 4;
    char *buf = cap <= sizeof local ? local : static_cast<char *>(std::malloc(cap));
    if (!buf) {
        c.b.out_of_memory = true;
        return false;
    }
    std::memcpy(buf, "-o", 2);
    size_t len = 2;
    const char *p = list;
    while (*p) {
        size_t start = len > 2 ? len + 1 : len; // leave room for the joining ','
        size_t w = start, specials = 0;
        // Items are a few bytes long: copied as they are read, two bytes a
        // step. Only an escape can put a ',' or '\\' into an item.
        for (;;) {
            char *to = buf + w;
            for (;; p += 2, to += 2) {
                if (ends_plain[static_cast<unsigned char>(p[0])]) break;
                to[0] = p[0];
                if (ends_plain[static_cast<unsigned char>(p[1])]) {
                    p++;
                    to++;
                    break;
                }
                to[1] = p[1];
            }
            w = size_t(to - buf);
            if (*p != '\\') break;
            // "\c" stands for c, and a lone backslash at the end for itself.
            if (p[1]) p++;
            specials += vantok_impl::is_special(*p);
            buf[w++] = *p++;
        }
        if (*p == ',') p++;
        if (w == start) continue;
        buf[w] = '\0';
        int r = apply_item_rows(c, buf + start, w - start);
        if (r < 0) {
            if (buf != local) std::free(buf);
            return false;
        }
        if (r == 0) continue;
        size_t to = w + specials;
        len = to;
        while (to > w) { // walk backwards so nothing is overwritten before it is read
            char ch = buf[--w];
            buf[--to] = ch;
            if (vantok_impl::is_special(ch)) buf[--to] = '\\';
        }
        if (start > 2) buf[start - 1] = ',';
    }
    if (len == 2) {
        if (buf != local) std::free(buf);
        return true;
    }
    buf[len] = '\0';
    if (buf != local) return push_list(c, buf);
    auto copy = static_cast<char *>(std::malloc(len + 1));
    if (copy) std::memcpy(copy, buf, len + 1);
    return push_list(c, copy);
}

// parse_list over the list that argument i holds.
template <typename C>
__attribute__((always_inline)) inline static bool parse_list_at(C &c, const char *list, int i) {
    if constexpr (C::placed) {
        c.list_i = i;
        c.item = 0;
        c.kept.n = 0;
        bool ok = parse_list(c, list);
        c.list_i = -1;
        return ok;
    } else {
        (void)i;
        return parse_list(c, list);
    }
}

// A non-option: the processor's to take, else kept. `after_separator`:
// it follows "--", which then goes back in before the first one kept.
template <typename C>
__attribute__((noinline)) static bool nonoption(C &c, const char *arg, bool after_separator,
                                                bool &separator_kept) {
    int r = call_proc(c, arg, FUSE_OPT_KEY_NONOPT);
    if (r <= 0) return r == 0;
    if (after_separator && !separator_kept) {
        vantok_impl::place separator{};
        if constexpr (C::placed) separator = c.in->of(c.separator);
        if (!push_copy_at(c, "--", separator)) return false;
        separator_kept = true;
    }
    return push_copy_at(c, arg, place_of(c, c.i));
}

// An "-o" that ends the list.
template <typename C> __attribute__((noinline, cold)) static bool missing_list(const C &c) {
    return missing_after(where_now(c), "-o");
}

// Notes that argument i is being read, for the places of what it gives.
template <typename C> static void reading(C &c, int i) {
    if constexpr (C::placed) {
        c.i = i;
        c.cur = c.in->of(i);
    } else {
        (void)c;
        (void)i;
    }
}

template <typename C>
__attribute__((always_inline)) inline static bool parse_args(C &c, int argc, char **argv) {
    bool separator_kept = false;
    int i = 1;
    for (; i < argc; i++) {
        const char *arg = argv[i];
        if (!arg) return vantok_impl::null_argument(i);
        reading(c, i);
        if (!is_option(arg)) {
            if (!nonoption(c, arg, false, separator_kept)) return false;
        } else if (arg[1] == '-' && !arg[2]) { // "--": what follows is no option
            if constexpr (C::placed) c.separator = i;
            i++;
            break;
        } else if (arg[1] == 'o') {
            const char *list = arg + 2;
            if (!*list) {
                if (i + 1 == argc) return missing_list(c);
                list = argv[++i];
                if (!list) return vantok_impl::null_argument(i);
                reading(c, i);
            }
            if (!parse_list_at(c, list, i)) return false;
        } else {
            option_at at = {i, false};
            int r = apply_rows(c, arg, 0, &at);
            if (r < 0) return false;
            // A value that came apart stays apart, and goes or stays with its option.
            if (r > 0 && !push_copy_at(c, arg, place_of(c, i))) return false;
            if (at.took_next && r > 0 && !push_copy_at(c, argv[i + 1], place_of(c, i + 1)))
                return false;
            i += at.took_next;
        }
    }
    for (; i < argc; i++) {
        if (!argv[i]) return vantok_impl::null_argument(i);
        reading(c, i);
        if (!nonoption(c, argv[i], true, separator_kept)) return false;
    }
    return true;
}

// The parse of `args` into a new list, which replaces it when all went
// well. False, with `args` as it was, otherwise.
template <typename C>
__attribute__((always_inline)) inline static bool
run(C &c, fuse_args *args, void *data, const vantok_impl::table_view &t, fuse_opt_proc_t proc,
    const vantok_impl::negation_scope *scope = nullptr) {
    int argc = args->argv && args->argc > 0 ? args->argc : 0;
    c.scope = scope;
    c.data = data;
    c.proc = proc;
    c.table = &t;
    c.argv = args->argv;
    c.argc = argc;
    c.b = {
        {0, nullptr, 1},
        0
    };
    // Every argument gives at most one output argument; the slots are
    // rounded up, which leaves room for a fuse_opt_add_arg afterwards.
    if (!reserve(c.b, size_t(argc) + 2)) {
        c.b.out_of_memory = true;
        return false;
    }
    bool ok = push_copy_at(c, argc > 0 && args->argv[0] ? args->argv[0] : "", place_of(c, 0)) &&
              parse_args(c, argc, args->argv);
    if (!ok) {
        vantok_impl::free_list(c.b.out.argv, c.b.out.argc);
        return false;
    }
    fuse_opt_free_args(args);
    *args = c.b.out;
    args->allocated = 1;
    return true;
}

int vantok_impl::parse(fuse_args *args, void *data, const table_view &t, fuse_opt_proc_t proc) {
    parse_ctx<no_places> c; // not {}: the caller's rows need no clearing
    return run(c, args, data, t, proc) ? 0 : -1;
}

int vantok_impl::parse_stage(fuse_args *args, void *data, const fuse_opt *opts,
                             fuse_opt_proc_t proc, place_list *pl, const negation_scope &scope) {
    vantok_impl::table_rows<vantok_impl::stack_rows> t;
    vantok_impl::table_view view;
    bool memory = false, ok;
    if (!vantok_impl::read_table(t, opts, true, &view)) {
        memory = t.out_of_memory;
        ok = false;
    } else if (pl && pl->any()) {
        parse_ctx<places_kept> c(pl);
        ok = run(c, args, data, view, proc, &scope);
        if (ok) pl->take(c.out);
        memory = !ok && c.b.out_of_memory;
    } else {
        parse_ctx<no_places> c;
        ok = run(c, args, data, view, proc, &scope);
        memory = !ok && c.b.out_of_memory;
    }
    if (memory) fuse_log(FUSE_LOG_ERR, "fuse: out of memory\n");
    return ok ? 0 : -1;
}

extern "C" int fuse_opt_parse(fuse_args *args, void *data, const fuse_opt opts[],
                              fuse_opt_proc_t proc) {
    if (!args) return -1;
    vantok_impl::table_rows<vantok_impl::stack_rows> t;
    vantok_impl::table_view view;
    if (!vantok_impl::read_table(t, opts, true, &view)) return -1;
    return vantok_impl::parse(args, data, view, proc);
}

// Whether the parser would match argument or item `opt` against no row
// of `opts`, ignoring the bare forms: it never matches "-", "--", an "-o"
// list or an empty item, so no template that starts with "-o" ever
// matches either.
static bool matchable(const char *opt) {
    bool whole = opt[0] == '-';
    return *opt && !(whole && (!opt[1] || opt[1] == 'o' || std::strcmp(opt, "--") == 0));
}

bool vantok_impl::matches_row(const fuse_opt *opts, const char *opt) {
    if (!matchable(opt)) return false;
    bool whole = opt[0] == '-';
    for (const fuse_opt *o = opts; o->templ; o++) {
        vantok_impl::row r = vantok_impl::read_row(*o);
        const char *value;
        if (r.whole == whole && vantok_impl::match(r, opt, &value) != hit::none) return true;
    }
    return false;
}

extern "C" int fuse_opt_match(const fuse_opt opts[], const char *opt) {
    if (!opts || !opt || !matchable(opt)) return 0;
    if (vantok_impl::matches_row(opts, opt)) return 1;
    bool whole = opt[0] == '-';
    // No row is "noNAME" itself: the bare form of a bool row may be.
    vantok_impl::negated_name neg;
    if (!neg.read(opt, whole)) return 0;
    for (const fuse_opt *o = opts; o->templ; o++) {
        vantok_impl::row r = vantok_impl::read_row(*o);
        if (r.whole == whole && vantok_impl::bare_match(r, neg.text)) return 1;
    }
    return 0;
}

bool vantok_impl::negated_name::read(const char *arg, bool whole) {
    if (!whole) {
        // "noNAME": NAME is already the item's own tail.
        if (arg[0] != 'n' || arg[1] != 'o' || !arg[2] || std::strchr(arg, '=')) return false;
        text = arg + 2;
        return true;
    }
    if (std::strncmp(arg, "--no-", 5) != 0 || !arg[5] || std::strchr(arg, '=')) return false;
    // "--NAME", which the rows' groups and keys are read from whole.
    size_t n = std::strlen(arg + 5);
    char *to = n + 3 <= sizeof local ? local : static_cast<char *>(std::malloc(n + 3));
    if (!to) {
        out_of_memory = true;
        return false;
    }
    if (to != local) heap = to;
    std::memcpy(to, "--", 2);
    std::memcpy(to + 2, arg + 5, n + 1);
    text = to;
    return true;
}

bool vantok_impl::negation_scope::claims(const char *arg) const {
    for (size_t i = 0; i < n_stages; i++)
        if (stages[i].opts && vantok_impl::matches_row(stages[i].opts, arg)) return true;
    for (const char *const *p = pass; p && *p; p++) {
        const fuse_opt one[] = {
            {*p, -1, FUSE_OPT_KEY_KEEP},
            FUSE_OPT_END
        };
        if (vantok_impl::matches_row(one, arg)) return true;
    }
    return false;
}
