// vantok_kinds.cpp - the values of the "%{...}" kinds: sizes with units,
// booleans, durations, choices and bounded integers, read strictly, so
// that what a file system used to check by hand after the parse fails the
// parse with a message instead. The grammar is fuse_opt.h's.

#include "vantok_escape.h"
#include "vantok_opt_internal.h"
#include "vantok_place.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using vantok_check::read_status;
using vantok_impl::bad_value;

namespace {

// The reason of a message, built up in pieces: a choice's names make it
// as long as its template. On the stack unless it is that long.
struct reason_text {
    char local[256];
    char *p = local;
    size_t n = 0, cap = sizeof local;
    bool failed = false;
    reason_text() = default;
    reason_text(const reason_text &) = delete;
    reason_text &operator=(const reason_text &) = delete;
    ~reason_text() {
        if (p != local) std::free(p);
    }
    void add(const char *s, size_t len) {
        if (failed) return;
        if (n + len + 1 > cap) {
            size_t want = 2 * (n + len + 1);
            char *q = static_cast<char *>(std::malloc(want));
            if (!q) {
                failed = true;
                return;
            }
            std::memcpy(q, p, n);
            if (p != local) std::free(p);
            p = q;
            cap = want;
        }
        std::memcpy(p + n, s, len);
        n += len;
        p[n] = '\0';
    }
    void add(const char *s) {
        add(s, std::strlen(s));
    }
};

// What store_kind says: stored, refused with a message, or short of
// memory, with none.
constexpr int stored = 1, refused = 0, no_memory = -1;

// The option and its value are the user's, and are written escaped,
// after the place of the option, when there is one.
__attribute__((noinline)) int fail(const vantok_impl::where *w, const char *arg, bool apart,
                                   const char *value, const reason_text &why) {
    if (why.failed) return no_memory;
    vantok_impl::place_name at(w ? w->pl : nullptr, w ? w->p : vantok_impl::place{});
    vantok_impl::shown a(arg), v(apart ? value : "");
    fuse_log(FUSE_LOG_ERR, "fuse: " VANTOK_PLACE_FMT "invalid value in option '%.*s%s%.*s': %s\n",
             VANTOK_PLACE_ARGS(at), a.n, a.p, apart ? " " : "", v.n, v.p, why.p);
    return refused;
}

__attribute__((noinline)) int fail(const vantok_impl::where *w, const char *arg, bool apart,
                                   const char *value, const char *why) {
    reason_text t;
    t.add(why);
    return fail(w, arg, apart, value, t);
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool same_word(const char *text, const char *word) {
    for (; *text && *word; text++, word++)
        if (lower(*text) != *word) return false;
    return !*text && !*word;
}

} // namespace

int vantok_impl::read_bool(const char *text) {
    static const char *const yes[] = {"1", "true", "yes", "on"};
    static const char *const no[] = {"0", "false", "no", "off"};
    for (int i = 0; i < 4; i++) {
        if (same_word(text, yes[i])) return 1;
        if (same_word(text, no[i])) return 0;
    }
    return -1;
}

// The digits times the unit's seconds are written out as a decimal, which
// is read as %lf reads one.
bad_value vantok_impl::seconds_value(const char *p, const char *number_end, const char *e,
                                     double *v) {
    unsigned factor = 1, shift = 0; // the value is digits * factor / 10^(fraction + shift)
    size_t unit = size_t(e - number_end);
    if (unit == 2) {
        shift = 3; // "ms"
    } else if (unit == 1) {
        char u = *number_end;
        factor = u == 'm' ? 60 : u == 'h' ? 3600 : u == 'd' ? 86400 : 1;
    }
    size_t digits = 0, fraction = 0;
    bool point = false;
    for (const char *q = p; q < number_end; q++) {
        if (*q == '.') {
            point = true;
            continue;
        }
        digits++;
        fraction += point;
    }
    size_t places = fraction + shift;
    // The digits, up to 5 more from the factor, a point, zeros before the
    // first digit when the value is below 1, and the NUL.
    size_t room = digits + places + 8;
    char local[96];
    char *buf = room <= sizeof local ? local : static_cast<char *>(std::malloc(room));
    if (!buf) return bad_value::no_memory;
    // Right to left: each digit times the factor, with the carry.
    char *end = buf + room - 1, *w = end;
    *w = '\0';
    unsigned long carry = 0;
    for (const char *q = number_end; q-- > p;) {
        if (*q == '.') continue;
        unsigned long x = (unsigned long)(*q - '0') * factor + carry;
        *--w = char('0' + x % 10);
        carry = x / 10;
    }
    for (; carry; carry /= 10)
        *--w = char('0' + carry % 10);
    while (size_t(end - w) <= places)
        *--w = '0';
    // The point goes `places` digits from the end.
    std::memmove(w - 1, w, size_t(end - w) - places);
    w[size_t(end - w) - places - 1] = '.';
    w--;
    bad_value why = vantok_impl::read_double(w, v);
    if (buf != local) std::free(buf);
    return why;
}

namespace {

// A value of a bounded or unbounded numeric kind, as the kind reads it.
struct number {
    read_status status;
    uint64_t u;  // %{size}
    long long i; // %{int}
    double d;    // %{seconds}
};

number read_number(int kind, const char *p, const char *e, bad_value *memory) {
    number n{};
    if (kind == VANTOK_KIND_CODE_size) {
        vantok_check::size_read r = vantok_check::read_size(p, e);
        n.status = r.status;
        n.u = r.v;
    } else if (kind == VANTOK_KIND_CODE_int) {
        vantok_check::int_read r = vantok_check::read_int(p, e);
        n.status = r.status;
        n.i = r.v;
    } else {
        vantok_check::seconds_read r = vantok_check::read_seconds(p, e);
        n.status = r.status;
        if (n.status == read_status::bad) return n;
        bad_value why = vantok_impl::seconds_value(p, r.number_end, e, &n.d);
        if (why == bad_value::no_memory) *memory = why;
        n.status = why == bad_value::none ? read_status::ok : read_status::over;
    }
    return n;
}

// Whether a is below b, for numbers of one kind.
bool below(int kind, const number &a, const number &b) {
    if (kind == VANTOK_KIND_CODE_size) return a.u < b.u;
    if (kind == VANTOK_KIND_CODE_int) return a.i < b.i;
    return a.d < b.d;
}

void store_number(int kind, const number &n, void *field) {
    if (kind == VANTOK_KIND_CODE_size) {
        std::memcpy(field, &n.u, sizeof n.u);
    } else if (kind == VANTOK_KIND_CODE_int) {
        int i = int(n.i);
        std::memcpy(field, &i, sizeof i);
    } else {
        std::memcpy(field, &n.d, sizeof n.d);
    }
}

const char *not_a(int kind) {
    return kind == VANTOK_KIND_CODE_size  ? "not a size"
           : kind == VANTOK_KIND_CODE_int ? "not a number"
                                          : "not a duration";
}

// A numeric kind's bounds, after the ':' that follows its name: [range,
// lo_end) is LO, and HI runs from lo_end + 2 to range_end. range is NULL
// for a kind without bounds. The table's reading checked them, so they
// are taken apart here without a second check.
struct bounds {
    const char *range, *lo_end, *range_end;
};

bounds bounds_of(int kind, const char *directive) {
    size_t name = kind == VANTOK_KIND_CODE_size ? 4 : kind == VANTOK_KIND_CODE_int ? 3 : 7;
    const char *after = directive + 1 + name;
    if (*after != ':') return {nullptr, nullptr, nullptr};
    bounds b{after + 1, after + 1, after + 1};
    while (!(b.lo_end[0] == '.' && b.lo_end[1] == '.'))
        b.lo_end++;
    b.range_end = b.lo_end + 2;
    while (*b.range_end != '}')
        b.range_end++;
    return b;
}

int store_numeric(const vantok_impl::where *w, const vantok_impl::row &r, int kind,
                  const char *directive, const char *arg, bool apart, const char *value,
                  void *field) {
    bad_value memory = bad_value::none;
    const char *end = value + std::strlen(value);
    number n = read_number(kind, value, end, &memory);
    if (memory == bad_value::no_memory) return no_memory;
    if (n.status == read_status::bad) return fail(w, arg, apart, value, not_a(kind));
    bool inside = n.status == read_status::ok;
    bounds b = bounds_of(kind, directive);
    if (b.range && inside) {
        const char *hi = b.lo_end + 2;
        if (b.range < b.lo_end)
            inside = !below(kind, n, read_number(kind, b.range, b.lo_end, &memory));
        if (inside && hi < b.range_end)
            inside = !below(kind, read_number(kind, hi, b.range_end, &memory), n);
        if (memory == bad_value::no_memory) return no_memory;
    }
    if (!inside) {
        reason_text why;
        if (b.range) {
            why.add("out of range ");
            why.add(b.range, size_t(b.range_end - b.range));
        } else {
            why.add("out of range for ");
            why.add(r.conv->type);
        }
        return fail(w, arg, apart, value, why);
    }
    if (field) store_number(kind, n, field);
    return stored;
}

int refuse_choice(const vantok_impl::where *w, const char *directive, const char *arg, bool apart,
                  const char *value);

// The names of a choice, "{a|b|c}": one pass over them, each compared
// with the value as it is met.
inline int store_choice(const vantok_impl::where *w, const char *directive, const char *arg,
                        bool apart, const char *value, void *field) {
    const char *p = directive + 1;
    for (int index = 0;; index++) {
        const char *v = value;
        // A name holds neither '|' nor '}' nor a NUL, so a match stops at
        // its end, or at the value's.
        while (*p == *v && *p != '|' && *p != '}') {
            p++;
            v++;
        }
        if (!*v && (*p == '|' || *p == '}')) {
            if (field) std::memcpy(field, &index, sizeof index);
            return stored;
        }
        while (*p != '|' && *p != '}')
            p++;
        if (*p++ == '}') return refuse_choice(w, directive, arg, apart, value);
    }
}

// None of a choice's names is the value: the message names them all, and
// the nearest, by the last-stage check's rule, if one is near.
__attribute__((noinline, cold)) int refuse_choice(const vantok_impl::where *w,
                                                  const char *directive, const char *arg,
                                                  bool apart, const char *value) {
    size_t len = std::strlen(value);
    unsigned best = vantok_impl::near_limit(len) + 1;
    const char *near = nullptr, *near_end = nullptr;
    const char *body = directive + 1, *body_end = std::strchr(body, '}');
    for (const char *n = body; len && n < body_end;) {
        const char *q = n;
        while (q < body_end && *q != '|')
            q++;
        unsigned d = vantok_impl::near_distance(value, len, n, size_t(q - n));
        if (d < best) {
            best = d;
            near = n;
            near_end = q;
        }
        n = q + 1;
    }
    reason_text why;
    why.add("not one of ");
    for (const char *n = body; n < body_end; n++) {
        if (*n == '|')
            why.add(", ");
        else
            why.add(n, 1);
    }
    if (near) {
        why.add("; did you mean '");
        why.add(near, size_t(near_end - near));
        why.add("'?");
    }
    return fail(w, arg, apart, value, why);
}

} // namespace

int vantok_impl::store_kind(const row &r, const char *arg, bool apart, const char *value,
                            void *field, const where *w) {
    int kind = r.conv->kind;
    // The kind's text, "{...}", follows the template's '%'.
    const char *directive = r.templ + r.len + (r.how == form::spaced) + 1;
    if (kind == VANTOK_KIND_CODE_choice)
        return store_choice(w, directive, arg, apart, value, field);
    if (kind == VANTOK_KIND_CODE_bool) {
        int b = value ? vantok_impl::read_bool(value) : 1;
        if (b < 0) return fail(w, arg, apart, value, "not a boolean");
        if (field) std::memcpy(field, &b, sizeof b);
        return stored;
    }
    // What most size rows meet: a size with no bounds, read and stored.
    // Anything else takes the whole path, which reads it again.
    if (kind == VANTOK_KIND_CODE_size && directive[5] == '}') {
        vantok_check::size_read v = vantok_check::read_size<true>(value, nullptr);
        if (v.status == read_status::ok) {
            if (field) std::memcpy(field, &v.v, sizeof v.v);
            return stored;
        }
    }
    return store_numeric(w, r, kind, directive, arg, apart, value, field);
}
