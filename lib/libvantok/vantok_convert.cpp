// vantok_convert.cpp - the conversions a field row's template may end in,
// and the strict readings of numbers behind them: the whole value must be
// a number of the conversion's kind that fits the field's type, so that a
// typo in a mount option fails instead of becoming 0.

#include "vantok_opt_internal.h"

#include <array>
#include <cfenv>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>
#include <type_traits>

using vantok_impl::bad_value;

namespace {

int digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

bool is_decimal(char c) {
    return c >= '0' && c <= '9';
}

// Base 0 reads as C writes integer constants: 0x hexadecimal, a leading 0
// octal, decimal otherwise. The digits are judged before the sign, so that
// "-x" into an unsigned field is not a number rather than negative.
template <typename T, int Base> bad_value convert_int(const char *s, void *field) {
    constexpr bad_value not_digits = Base == 8    ? bad_value::not_octal
                                     : Base == 16 ? bad_value::not_hexadecimal
                                                  : bad_value::not_a_number;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+') s++;
    int base = Base;
    if ((base == 16 || base == 0) && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s += 2;
        base = 16;
    } else if (base == 0) {
        base = s[0] == '0' ? 8 : 10;
    }
    uintmax_t limit = uintmax_t(std::numeric_limits<T>::max()) + negative;
    uintmax_t n = 0;
    bool over = false;
    if (!*s) return not_digits;
    for (; *s; s++) {
        int d = digit(*s);
        if (d >= base) return not_digits;
        if (over || n > (limit - uintmax_t(d)) / uintmax_t(base))
            over = true;
        else
            n = n * uintmax_t(base) + uintmax_t(d);
    }
    if (negative && !std::is_signed_v<T>) return bad_value::negative;
    if (over) return bad_value::out_of_range;
    // -n, computed without overflowing at the type's minimum.
    T v = negative && n ? T(-intmax_t(n - 1) - 1) : T(n);
    std::memcpy(field, &v, sizeof v);
    return bad_value::none;
}

// Most floating values are short decimals ("1.5", "30"): digits that fit
// the type's mantissa, over a power of ten that the type holds exactly.
// One division then gives the correctly rounded value, the one from_chars
// gives, at a fraction of its cost. Reads the whole of `s` in one pass;
// false for anything else, which takes the full reading.
template <typename T> bool short_decimal(const char *s, T *v) {
    constexpr int mantissa = std::numeric_limits<T>::digits;
    constexpr int exact_powers = mantissa == 24 ? 10 : 22; // 10^k = 2^k 5^k, 5^k < 2^mantissa
    static_assert(mantissa == 24 || mantissa == 53, "float or double");
    constexpr T powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    bool negative = *s == '-';
    if (*s == '-' || *s == '+') s++;
    uint64_t m = 0;
    int fraction = 0;
    bool digits = false, point = false;
    for (; *s; s++) {
        if (*s == '.' && !point) {
            point = true;
            continue;
        }
        if (!is_decimal(*s)) return false;
        digits = true;
        m = m * 10 + uint64_t(*s - '0');
        if (m >> mantissa) return false;
        fraction += point;
    }
    if (!digits || fraction > exact_powers) return false;
    T x = T(m) / powers[fraction];
    *v = negative ? -x : x;
    return true;
}

// A floating value is decimal, as C writes it, with '.' as the point
// whatever the locale: [+-]? (D+ ('.' D*)? | '.' D+) ([eE] [+-]? D+)?. No
// white space, no inf or nan, no hexadecimal. A value that overflows the
// type, or a non-zero one that would round to zero, is out of range.
// Every step rounds in the current mode; convert_float sets it.
template <typename T> __attribute__((noinline)) bad_value read_float(const char *s, void *field) {
    if constexpr (!std::is_same_v<T, long double>) {
        T v;
        if (short_decimal(s, &v)) {
            std::memcpy(field, &v, sizeof v);
            return bad_value::none;
        }
    }
    const char *p = s;
    if (*p == '+' || *p == '-') p++;
    bool digits = false, nonzero = false;
    for (; is_decimal(*p); p++) {
        digits = true;
        nonzero |= *p != '0';
    }
    if (*p == '.')
        for (p++; is_decimal(*p); p++) {
            digits = true;
            nonzero |= *p != '0';
        }
    if (!digits) return bad_value::not_a_number;
    if (*p == 'e' || *p == 'E') {
        p++;
        if (*p == '+' || *p == '-') p++;
        if (!is_decimal(*p)) return bad_value::not_a_number;
        while (is_decimal(*p))
            p++;
    }
    if (*p) return bad_value::not_a_number;
    T v;
#ifdef __GLIBC__
    if constexpr (std::is_same_v<T, long double>) {
        // libstdc++ reads a long double with strtold and calls every
        // subnormal result out of range; read it so in the C locale (a
        // static object, not allocated) and judge the value itself.
        locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        if (!c_locale) return bad_value::no_memory;
        char *end;
        v = strtold_l(s, &end, c_locale);
        freelocale(c_locale);
        if (end != p) return bad_value::not_a_number;
        if (!std::isfinite(v) || (nonzero && v == 0)) return bad_value::out_of_range;
        std::memcpy(field, &v, sizeof v);
        return bad_value::none;
    }
#endif
    // from_chars is locale-independent but takes no '+'.
    auto [end, ec] = std::from_chars(*s == '+' ? s + 1 : s, p, v, std::chars_format::general);
    if (ec == std::errc::not_enough_memory) return bad_value::no_memory;
    if (ec == std::errc::result_out_of_range ||
        (ec == std::errc() && end == p && (!std::isfinite(v) || (nonzero && v == 0))))
        return bad_value::out_of_range;
    if (ec != std::errc() || end != p) return bad_value::not_a_number;
    std::memcpy(field, &v, sizeof v);
    return bad_value::none;
}

// A text gives the same value in every program: read to nearest, even in
// one that has called fesetround, whose mode is then put back. The short
// path's division, from_chars' own quick path and strtold all round in
// the current mode. read_float is a call apart, so that none of its
// arithmetic can move out of the stretch where the mode is set.
template <typename T> bad_value convert_float(const char *s, void *field) {
    const int mode = std::fegetround();
    if (mode == FE_TONEAREST) return read_float<T>(s, field);
    std::fesetround(FE_TONEAREST);
    bad_value why = read_float<T>(s, field);
    std::fesetround(mode);
    return why;
}

// The header's list names %zd's type ptrdiff_t and %tu's size_t, which
// scanf's rules call the signed type of size_t and the unsigned type of
// ptrdiff_t; here they are.
static_assert(std::is_same_v<ptrdiff_t, std::make_signed_t<size_t>> &&
                  std::is_same_v<size_t, std::make_unsigned_t<ptrdiff_t>>,
              "ptrdiff_t and size_t are not one type's two signs here");

constexpr int base_of(const char *directive) {
    while (directive[1])
        directive++;
    return *directive == 'i' ? 0 : *directive == 'o' ? 8 : *directive == 'x' ? 16 : 10;
}

template <typename T, int Base> constexpr bad_value (*converter())(const char *, void *) {
    if constexpr (std::is_pointer_v<T>)
        return nullptr; // %s: the parser stores a copy itself
    else if constexpr (std::is_floating_point_v<T>)
        return convert_float<T>;
    else
        return convert_int<T, Base>;
}

#define VANTOK_STRINGIFY(x) #x
#define VANTOK_TYPE_NAME(x) VANTOK_STRINGIFY(x)
#define VANTOK_CONVERSION_ENTRY(c)                                                                 \
    {#c, VANTOK_TYPE_NAME(VANTOK_CONV_TYPE_##c), converter<VANTOK_CONV_TYPE_##c, base_of(#c)>(),   \
     0, sizeof(#c) - 1},
constexpr vantok_impl::conversion conversions[] = {VANTOK_CONVERSIONS(VANTOK_CONVERSION_ENTRY)};
#undef VANTOK_CONVERSION_ENTRY

// The kinds, in the order of their codes, which count from 1; store_kind
// reads and stores them.
#define VANTOK_KIND_ENTRY(k)                                                                       \
    {"{" #k "}", VANTOK_TYPE_NAME(VANTOK_KIND_TYPE_##k), nullptr, VANTOK_KIND_CODE_##k, 0},
constexpr vantok_impl::conversion kinds[] = {VANTOK_KINDS(VANTOK_KIND_ENTRY)};
#undef VANTOK_KIND_ENTRY

constexpr bool kinds_in_code_order() {
    for (size_t i = 0; i < sizeof kinds / sizeof kinds[0]; i++)
        if (kinds[i].kind != int(i) + 1) return false;
    return true;
}
static_assert(kinds_in_code_order(), "a kind's entry is found by its code");

// A directive is a length modifier and a conversion letter. decode() reads
// one from the start of `directive` and numbers it, modifier * n_letters +
// letter, or -1; lookup[] holds the entry of conversions[] for each
// number. Both are worked out when vantok is compiled, from the list
// alone; decode() runs again for each row of a table that a parse reads.
enum { no_modifier, hh, h, ll, l, j, z, t, L, n_modifiers };
constexpr char letters[] = "diuoxsfegaFEGA";
constexpr int n_letters = 14;

// Each byte's place in letters[], or -1.
constexpr std::array<signed char, 256> make_letter_of() {
    std::array<signed char, 256> t{};
    for (signed char &e : t)
        e = -1;
    for (int c = 0; c < n_letters; c++)
        t[static_cast<unsigned char>(letters[c])] = static_cast<signed char>(c);
    return t;
}
constexpr auto letter_of = make_letter_of();

constexpr int decode(const char *directive) {
    int m = no_modifier, len = 1;
    switch (directive[0]) {
    case 'h':
        m = directive[1] == 'h' ? hh : h;
        break;
    case 'l':
        m = directive[1] == 'l' ? ll : l;
        break;
    case 'j':
        m = j;
        break;
    case 'z':
        m = z;
        break;
    case 't':
        m = t;
        break;
    case 'L':
        m = L;
        break;
    default:
        len = 0;
    }
    if (m == hh || m == ll) len = 2;
    int c = letter_of[static_cast<unsigned char>(directive[len])];
    return c < 0 ? -1 : m * n_letters + c;
}

constexpr int n_conversions = sizeof(conversions) / sizeof(conversions[0]);

constexpr std::array<signed char, n_modifiers * n_letters> make_lookup() {
    std::array<signed char, n_modifiers * n_letters> t{};
    for (signed char &e : t)
        e = -1;
    for (int i = 0; i < n_conversions; i++)
        t[size_t(decode(conversions[i].directive))] = static_cast<signed char>(i);
    return t;
}
constexpr auto lookup = make_lookup();

constexpr bool every_entry_decodes_to_itself() {
    for (int i = 0; i < n_conversions; i++) {
        int code = decode(conversions[i].directive);
        if (code < 0 || lookup[size_t(code)] != i) return false;
    }
    return true;
}
static_assert(every_entry_decodes_to_itself(), "a listed conversion is outside the grammar");

} // namespace

// The conversions of a letter alone, by that letter.
constexpr std::array<const vantok_impl::conversion *, 256> make_plain() {
    std::array<const vantok_impl::conversion *, 256> t{};
    for (int c = 0; c < n_letters; c++) {
        signed char i = lookup[size_t(no_modifier * n_letters + c)];
        if (i >= 0) t[size_t(static_cast<unsigned char>(letters[c]))] = &conversions[i];
    }
    return t;
}
constexpr std::array<const vantok_impl::conversion *, 256> vantok_impl::plain_conversions =
    make_plain();

// The conversion that `directive` starts with, read once per row and parse.
const vantok_impl::conversion *vantok_impl::find_conversion(const char *directive) {
    if (*directive == '{') {
        int kind = vantok_check::read_kind(directive).code;
        return kind ? &kinds[kind - 1] : nullptr;
    }
    int code = decode(directive);
    return code < 0 || lookup[size_t(code)] < 0 ? nullptr : &conversions[lookup[size_t(code)]];
}

bad_value vantok_impl::read_double(const char *text, double *v) {
    return convert_float<double>(text, v);
}

const char *vantok_impl::reason(bad_value why) {
    switch (why) {
    case bad_value::not_octal:
        return "not an octal number";
    case bad_value::not_hexadecimal:
        return "not a hexadecimal number";
    case bad_value::negative:
        return "negative, but the field is unsigned";
    case bad_value::out_of_range:
        return "out of range for ";
    default:
        return "not a number";
    }
}
