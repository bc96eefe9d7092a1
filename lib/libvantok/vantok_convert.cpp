// vantok_convert.cpp - the conversions a field row's template may end in,
// and the strict integer reading behind them: the whole value must be a
// number of the conversion's base that fits the field's type, so that a
// typo in a mount option fails instead of becoming 0.

#include "vantok_opt_internal.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

int digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

// Base 0 reads as C writes integer constants: 0x hexadecimal, a leading 0
// octal, decimal otherwise.
template <typename T, int Base> bool convert_int(const char *s, void *field) {
    bool negative = *s == '-';
    if (*s == '-' || *s == '+') s++;
    if (negative && !std::is_signed_v<T>) return false;
    int base = Base;
    if ((base == 16 || base == 0) && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s += 2;
        base = 16;
    } else if (base == 0) {
        base = s[0] == '0' ? 8 : 10;
    }
    uintmax_t limit = uintmax_t(std::numeric_limits<T>::max()) + negative;
    uintmax_t n = 0;
    if (!*s) return false;
    for (; *s; s++) {
        int d = digit(*s);
        if (d >= base || n > (limit - uintmax_t(d)) / uintmax_t(base)) return false;
        n = n * uintmax_t(base) + uintmax_t(d);
    }
    // -n, computed without overflowing at the type's minimum.
    T v = negative && n ? T(-intmax_t(n - 1) - 1) : T(n);
    std::memcpy(field, &v, sizeof v);
    return true;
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

template <typename T, int Base> constexpr bool (*converter())(const char *, void *) {
    if constexpr (std::is_pointer_v<T>)
        return nullptr; // %s: the parser stores a copy itself
    else
        return convert_int<T, Base>;
}

#define VANTOK_CONVERSION_ENTRY(c) {#c, converter<VANTOK_CONV_TYPE_##c, base_of(#c)>()},
constexpr vantok_impl::conversion conversions[] = {VANTOK_CONVERSIONS(VANTOK_CONVERSION_ENTRY)};
#undef VANTOK_CONVERSION_ENTRY

// A directive is a length modifier and a conversion letter. decode() reads
// one from the start of `directive` and numbers it, modifier * n_letters +
// letter, or -1; lookup[] holds the entry of conversions[] for each
// number. Both are worked out when vantok is compiled, from the list
// alone; decode() runs again for each row of a table that a parse reads.
enum { no_modifier, hh, h, ll, l, j, z, t, n_modifiers };
constexpr char letters[] = "diuoxs";
constexpr int n_letters = 6;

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
    default:
        len = 0;
    }
    if (m == hh || m == ll) len = 2;
    for (int c = 0; c < n_letters; c++)
        if (directive[len] == letters[c]) return m * n_letters + c;
    return -1;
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

// The conversion that `directive` starts with, read once per row and parse.
const vantok_impl::conversion *vantok_impl::find_conversion(const char *directive) {
    int code = decode(directive);
    return code < 0 || lookup[size_t(code)] < 0 ? nullptr : &conversions[lookup[size_t(code)]];
}
