// vantok_convert.cpp - the conversions a field row's template may end in,
// and the strict integer reading behind them: the whole value must be a
// number of the conversion's base that fits the field's type, so that a
// typo in a mount option fails instead of becoming 0.

#include "vantok_opt_internal.h"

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

using ssize_type = std::make_signed_t<size_t>;
using uptrdiff_type = std::make_unsigned_t<ptrdiff_t>;

// clang-format off
#define VANTOK_INT_CONVERSIONS(len, S, U)                                          \
    {len "d", convert_int<S, 10>}, {len "i", convert_int<S, 0>},                   \
    {len "u", convert_int<U, 10>}, {len "o", convert_int<U, 8>}, {len "x", convert_int<U, 16>}
// clang-format on

// Longer specs first, so that the first entry a template starts with is
// the one it names ("lld" before "ld").
const vantok::conversion conversions[] = {
    {"s", nullptr},
    VANTOK_INT_CONVERSIONS("hh", signed char, unsigned char),
    VANTOK_INT_CONVERSIONS("ll", long long, unsigned long long),
    VANTOK_INT_CONVERSIONS("h", short, unsigned short),
    VANTOK_INT_CONVERSIONS("l", long, unsigned long),
    VANTOK_INT_CONVERSIONS("j", intmax_t, uintmax_t),
    VANTOK_INT_CONVERSIONS("z", ssize_type, size_t),
    VANTOK_INT_CONVERSIONS("t", ptrdiff_t, uptrdiff_type),
    VANTOK_INT_CONVERSIONS("", int, unsigned),
};

} // namespace

const vantok::conversion *vantok::find_conversion(const char *spec) {
    for (const conversion &c : conversions)
        if (std::strncmp(spec, c.spec, std::strlen(c.spec)) == 0) return &c;
    return nullptr;
}
