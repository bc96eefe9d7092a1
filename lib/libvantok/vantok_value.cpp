// vantok_value.cpp - a row's value written back as text, the inverse of
// its reading: the text, read back through the same row, stores the same
// value, bit for bit. A value that no text gives back has none. Nothing
// here logs, since the values may be secrets.

#include "vantok_value.h"
#include "vantok.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>
#include <type_traits>

using vantok_check::read_status;
using vantok_impl::field_text;
using vantok_impl::style;
using vantok_impl::text_kind;

namespace {

bool set(field_text &t, text_kind what, const char *text, size_t len) {
    t.what = what;
    t.text = text;
    t.len = len;
    return true;
}

bool set_buf(field_text &t, const char *end) {
    return set(t, text_kind::number, t.buf, size_t(end - t.buf));
}

// ---- the conversions' numbers ----

// The digits of n in `base`, at w; returns their end. (std::to_chars
// would do, but its integer templates would be exported with the
// library's symbols.)
char *put_digits(char *w, uintmax_t n, unsigned base) {
    char digits[3 * sizeof n];
    size_t k = 0;
    do {
        digits[k++] = "0123456789abcdef"[n % base];
        n /= base;
    } while (n);
    while (k)
        *w++ = digits[--k];
    return w;
}

template <typename T> bool write_integer(T v, int base, style how, field_text &t) {
    char *w = t.buf;
    if (how == style::json) base = 10;
    if (v != 0 && base == 8) *w++ = '0';
    if (v != 0 && base == 16) {
        *w++ = '0';
        *w++ = 'x';
    }
    uintmax_t magnitude = uintmax_t(v);
    if constexpr (std::is_signed_v<T>) {
        if (v < 0) {
            *w++ = '-';
            magnitude = 0 - magnitude; // the type's minimum too
        }
    }
    return set_buf(t, put_digits(w, magnitude, unsigned(base)));
}

// The shortest text that reads back to v, which the parser's grammar
// takes as it stands: no inf, no nan, "1e+300" and "1e-05".
template <typename T> bool write_floating(T v, style how, field_text &t) {
    if (!std::isfinite(v)) return false;
    if constexpr (std::is_same_v<T, long double>) {
        // JSON's readers hold a double, and a long double beyond its range
        // would come back as another number.
        long double a = std::fabs(v);
        if (how == style::json && (a > std::numeric_limits<double>::max() ||
                                   (a != 0 && a < std::numeric_limits<double>::denorm_min())))
            return set(t, text_kind::number, "null", 4);
    }
    std::to_chars_result r = std::to_chars(t.buf, t.buf + sizeof t.buf, v);
    return r.ec == std::errc() && set_buf(t, r.ptr);
}

using number_writer = bool (*)(const char *field, int base, style how, field_text &t);

template <typename T> bool write_conversion(const char *field, int base, style how, field_text &t) {
    T v;
    std::memcpy(&v, field, sizeof v);
    if constexpr (std::is_floating_point_v<T>)
        return write_floating(v, how, t);
    else
        return write_integer(v, base, how, t);
}

template <typename T> constexpr number_writer writer_of() {
    if constexpr (std::is_pointer_v<T>)
        return nullptr; // %s, written as the string it points to
    else
        return write_conversion<T>;
}

// One writer per entry of VANTOK_CONVERSIONS, of the entry's own type.
#define VANTOK_WRITER_ENTRY(c) writer_of<VANTOK_CONV_TYPE_##c>(),
constexpr number_writer writers[] = {VANTOK_CONVERSIONS(VANTOK_WRITER_ENTRY)};
#undef VANTOK_WRITER_ENTRY
template <typename T> constexpr unsigned value_bytes_of() {
    return std::is_pointer_v<T> || std::is_same_v<T, long double> ? 0 : unsigned(sizeof(T));
}
#define VANTOK_BYTES_ENTRY(c) value_bytes_of<VANTOK_CONV_TYPE_##c>(),
constexpr unsigned value_bytes[] = {VANTOK_CONVERSIONS(VANTOK_BYTES_ENTRY)};
#undef VANTOK_BYTES_ENTRY
#define VANTOK_DIRECTIVE_ENTRY(c) #c,
constexpr const char *directives[] = {VANTOK_CONVERSIONS(VANTOK_DIRECTIVE_ENTRY)};
#undef VANTOK_DIRECTIVE_ENTRY
constexpr int n_writers = sizeof writers / sizeof writers[0];

// A directive, a length modifier and a letter, numbered modifier *
// n_letters + letter, so that its writer is found without a search.
constexpr char letters[] = "diuoxsfegaFEGA";
constexpr int n_letters = 14, n_modifiers = 9;

constexpr int number_of(const char *d) {
    int m = 0, len = 1;
    switch (d[0]) {
    case 'h':
        m = d[1] == 'h' ? 1 : 2;
        break;
    case 'l':
        m = d[1] == 'l' ? 3 : 4;
        break;
    case 'j':
        m = 5;
        break;
    case 'z':
        m = 6;
        break;
    case 't':
        m = 7;
        break;
    case 'L':
        m = 8;
        break;
    default:
        len = 0;
    }
    if (m == 1 || m == 3) len = 2;
    for (int c = 0; c < n_letters; c++)
        if (letters[c] == d[len] && d[len + 1] == '\0') return m * n_letters + c;
    return -1;
}

constexpr std::array<signed char, n_modifiers * n_letters> make_writer_at() {
    std::array<signed char, n_modifiers * n_letters> at{};
    for (signed char &e : at)
        e = -1;
    for (int i = 0; i < n_writers; i++)
        at[size_t(number_of(directives[i]))] = static_cast<signed char>(i);
    return at;
}
constexpr auto writer_at = make_writer_at();

constexpr bool every_directive_numbered() {
    for (int i = 0; i < n_writers; i++)
        if (number_of(directives[i]) < 0 || writer_at[size_t(number_of(directives[i]))] != i)
            return false;
    return true;
}
static_assert(every_directive_numbered(), "a conversion's directive has no writer");

int base_of(const char *directive) {
    char letter = directive[std::strlen(directive) - 1];
    return letter == 'o' ? 8 : letter == 'x' ? 16 : 10; // %i is written in decimal
}

// ---- durations ----

// The double that the duration [p, e) stores, read as the parser reads
// it: the exact number of seconds, its digits times the unit's, written
// out as a decimal and rounded once. False when the parser refuses it.
bool duration_value(const char *p, const char *e, double *v, bool *no_memory) {
    vantok_check::seconds_read r = vantok_check::read_seconds(p, e);
    if (r.status != read_status::ok) return false;
    vantok_impl::bad_value why = vantok_impl::seconds_value(p, r.number_end, e, v);
    if (why == vantok_impl::bad_value::no_memory) *no_memory = true;
    return why == vantok_impl::bad_value::none;
}

bool reads_as(const char *text, size_t len, double v, bool *no_memory) {
    double got;
    return duration_value(text, text + len, &got, no_memory) &&
           std::memcmp(&got, &v, sizeof v) == 0;
}

// A unit of a duration's text: N of them are N * factor seconds, or N /
// 1000 for ms (factor 0).
struct unit {
    const char *name;
    unsigned factor;
};
constexpr unit units[] = {
    {"d",  86400},
    {"h",  3600 },
    {"m",  60   },
    {"s",  1    },
    {"ms", 0    },
};

// A count of units that makes v, for v of under 2^63 units: the nearest
// whole counts on either side of v are the only ones that can, and a
// count not within a few of v's ulps (each figure here is within one of
// its own) is not read at all.
bool small_count(double v, double count, const unit &u, field_text &t, bool *no_memory) {
    double below = std::floor(count);
    double ulp =
        std::fmax(std::ldexp(1.0, std::ilogb(v) - 52), std::numeric_limits<double>::denorm_min());
    double tries[2] = {below, below + 1};
    if (count - below > 0.5) std::swap(tries[0], tries[1]);
    for (double n : tries) {
        if (n < 1) continue;
        double seconds = u.factor ? n * u.factor : n / 1000;
        if (std::fabs(seconds - v) > 4 * ulp) continue;
        char *end = put_digits(t.buf, uint64_t(n), 10);
        size_t name = std::strlen(u.name);
        std::memcpy(end, u.name, name);
        end += name;
        if (reads_as(t.buf, size_t(end - t.buf), v, no_memory)) return set_buf(t, end);
    }
    return false;
}

// The same for a larger v, a whole number of seconds whose ulp is many
// days: its exact decimal divided by the unit's seconds, long hand, gives
// the two nearest counts.
bool large_count(double v, const unit &u, field_text &t, bool *no_memory) {
    char exact[vantok_impl::number_room];
    std::to_chars_result r =
        std::to_chars(exact, exact + sizeof exact, v, std::chars_format::fixed, 0);
    if (r.ec != std::errc() || !u.factor) return false;
    char q[vantok_impl::number_room];
    size_t n = 0;
    unsigned long rem = 0;
    for (const char *p = exact; p < r.ptr; p++) {
        rem = rem * 10 + unsigned(*p - '0');
        char digit = char('0' + rem / u.factor);
        rem %= u.factor;
        if (n || digit != '0') q[n++] = digit;
    }
    size_t name = std::strlen(u.name);
    bool nearer_up = 2 * rem >= u.factor;
    for (bool up : {nearer_up, !nearer_up}) {
        char *w = t.buf;
        size_t keep = n;
        if (up) {
            // q + 1: the trailing 9s become 0s, and the digit before them
            // goes up, or a 1 comes first.
            while (keep > 0 && q[keep - 1] == '9')
                keep--;
            if (keep == 0) *w++ = '1';
        }
        std::memcpy(w, q, keep);
        if (up && keep > 0) w[keep - 1]++;
        w += keep;
        std::memset(w, '0', n - keep);
        w += n - keep;
        std::memcpy(w, u.name, name);
        w += name;
        if (reads_as(t.buf, size_t(w - t.buf), v, no_memory)) return set_buf(t, w);
    }
    return false;
}

// The largest unit in which a whole count reads back to v, or else the
// shortest fixed-point decimal of seconds that does.
bool write_seconds(double v, style how, field_text &t, bool *no_memory) {
    if (!std::isfinite(v) || std::signbit(v)) return false; // -0 too: no text reads as it
    if (v == 0) return set(t, text_kind::number, "0", 1);
    if (how == style::json) return write_floating(v, how, t);
    for (const unit &u : units) {
        double count = u.factor ? v / u.factor : v * 1000;
        if (count < 0.5) continue;
        if (count < 9.2e18 ? small_count(v, count, u, t, no_memory)
                           : large_count(v, u, t, no_memory))
            return true;
        if (*no_memory) return false;
    }
    std::to_chars_result r =
        std::to_chars(t.buf, t.buf + sizeof t.buf, v, std::chars_format::fixed);
    return r.ec == std::errc() && reads_as(t.buf, size_t(r.ptr - t.buf), v, no_memory) &&
           set_buf(t, r.ptr);
}

// ---- sizes ----

// The largest unit of K M G T P E in which v is whole, else bytes.
bool write_size(uint64_t v, style how, field_text &t) {
    char *w = t.buf;
    int shift = 0;
    if (how == style::text && v)
        for (int s = 60; s >= 10 && !shift; s -= 10)
            if (!(v & ((uint64_t(1) << s) - 1))) shift = s;
    w = put_digits(w, v >> shift, 10);
    if (shift) *w++ = "KMGTPE"[shift / 10 - 1];
    return set_buf(t, w);
}

// ---- the kinds ----

// Whether a number of a bounded kind is inside the template's bounds, as
// the parser judges a value: not below LO, and HI not below it.
template <typename T, typename Read>
bool inside(const vantok_check::kind_spec &k, T v, Read read, bool *no_memory) {
    if (!k.range) return true;
    const char *hi = k.lo_end + 2;
    T bound{};
    if (k.range < k.lo_end && read(k.range, k.lo_end, &bound, no_memory) && v < bound) return false;
    if (hi < k.body_end && read(hi, k.body_end, &bound, no_memory) && bound < v) return false;
    return !*no_memory;
}

bool read_size_bound(const char *p, const char *e, uint64_t *v, bool *) {
    vantok_check::size_read r = vantok_check::read_size(p, e);
    *v = r.v;
    return r.status == read_status::ok;
}

bool read_int_bound(const char *p, const char *e, long long *v, bool *) {
    vantok_check::int_read r = vantok_check::read_int(p, e);
    *v = r.v;
    return r.status == read_status::ok;
}

bool write_kind(const vantok_check::kind_spec &k, const char *field, style how, field_text &t) {
    bool *no_memory = &t.no_memory;
    switch (k.code) {
    case VANTOK_KIND_CODE_size: {
        uint64_t v;
        std::memcpy(&v, field, sizeof v);
        return inside(k, v, read_size_bound, no_memory) && write_size(v, how, t);
    }
    case VANTOK_KIND_CODE_int: {
        int v;
        std::memcpy(&v, field, sizeof v);
        return inside(k, (long long)v, read_int_bound, no_memory) && write_integer(v, 10, how, t);
    }
    case VANTOK_KIND_CODE_seconds: {
        double v;
        std::memcpy(&v, field, sizeof v);
        return inside(k, v, duration_value, no_memory) && write_seconds(v, how, t, no_memory);
    }
    case VANTOK_KIND_CODE_bool: {
        int v;
        std::memcpy(&v, field, sizeof v);
        if (v != 0 && v != 1) return false;
        t.yes = v == 1;
        return set(t, text_kind::boolean, v ? "yes" : "no", v ? 3 : 2);
    }
    case VANTOK_KIND_CODE_choice: {
        int v;
        std::memcpy(&v, field, sizeof v);
        if (v < 0) return false;
        const char *name = k.body, *end;
        for (int i = 0;; i++, name = end + 1) {
            end = static_cast<const char *>(std::memchr(name, '|', size_t(k.body_end - name)));
            if (!end) end = k.body_end;
            if (i == v) break;
            if (end == k.body_end) return false;
        }
        return set(t, text_kind::choice, name, size_t(end - name));
    }
    }
    return false;
}

} // namespace

void vantok_impl::read_value_row(const fuse_opt &o, value_row &v) {
    v.o = &o;
    bool check = fill_row(v.r, o).check;
    v.usable = o.offset >= 0; // a key row stores nothing
    v.write = nullptr;
    v.base = 10;
    v.value_bytes = 0;
    const conversion *c = v.r.conv;
    if (!v.usable || !c) {
        v.usable = v.usable && !has_conversion(v.r);
        v.value_bytes = sizeof(int);
    } else if (c->kind) {
        // check_row's rule for a kind, on the kind read here once: a kind
        // the parser knows, ending the template, and made for by the row.
        v.kind = vantok_check::read_kind(v.r.templ + v.r.len + (v.r.how == form::spaced) + 1);
        v.usable = v.kind.code && !*v.kind.end && (!o.value || o.value == v.kind.code);
        v.value_bytes = v.kind.code == VANTOK_KIND_CODE_secret    ? 0
                        : v.kind.code == VANTOK_KIND_CODE_size    ? sizeof(uint64_t)
                        : v.kind.code == VANTOK_KIND_CODE_seconds ? sizeof(double)
                                                                  : sizeof(int);
    } else {
        v.usable = !check || !check_row(v.r).what;
        int at = number_of(c->directive);
        if (c->convert && at >= 0 && writer_at[size_t(at)] >= 0) {
            v.write = writers[writer_at[size_t(at)]];
            v.base = base_of(c->directive);
            v.value_bytes = value_bytes[writer_at[size_t(at)]];
        }
    }
}

void vantok_impl::read_field(const value_row &v, const void *data, style how, field_text &t) {
    t.what = text_kind::none;
    t.yes = t.secret = t.no_memory = false;
    t.text = nullptr;
    t.len = 0;
    if (!v.usable) return;
    const fuse_opt &o = *v.o;
    const conversion *c = v.r.conv;
    const char *field = static_cast<const char *>(data) + o.offset;
    bool ok = false;
    if (!c) {
        int i;
        std::memcpy(&i, field, sizeof i);
        if (i != o.value && i != 0) return;
        t.yes = i == o.value;
        ok = set(t, text_kind::flag, t.yes ? "yes" : "no", t.yes ? 3 : 2);
    } else if (c->kind == VANTOK_KIND_CODE_secret || (!c->kind && !c->convert)) {
        char *s;
        std::memcpy(&s, field, sizeof s);
        if (!s) return;
        t.secret = c->kind != 0;
        ok = set(t, text_kind::string, s, std::strlen(s));
    } else if (c->kind) {
        ok = write_kind(v.kind, field, how, t);
    } else {
        ok = v.write && v.write(field, v.base, how, t);
    }
    if (!ok) t.what = text_kind::none;
}

extern "C" int vantok_opt_value_text(const struct fuse_opt *row, const void *data, char **text) {
    if (!text) return -1;
    *text = nullptr;
    if (!row || !row->templ || !data) return 0;
    vantok_impl::value_row v;
    vantok_impl::read_value_row(*row, v);
    field_text t;
    vantok_impl::read_field(v, data, style::text, t);
    if (t.no_memory) return -1;
    if (t.what == text_kind::none) return 0;
    char *copy = static_cast<char *>(std::malloc(t.len + 1));
    if (!copy) return -1;
    std::memcpy(copy, t.text, t.len);
    copy[t.len] = '\0';
    *text = copy;
    return 0;
}
