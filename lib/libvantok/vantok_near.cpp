// vantok_near.cpp - how near a mistyped name is to a known one: what the
// last-stage check's suggestions and a choice's "did you mean" both use.

#include "vantok_opt_internal.h"

static char fold(char c) {
    if (c == '-') return '_';
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// A cell further than two from the diagonal is more than 2, so three rows
// of the five-cell band around it are all the memory needed, whatever
// the names' lengths.
unsigned vantok_impl::near_distance(const char *a, size_t a_len, const char *b, size_t b_len) {
    constexpr size_t band = 2;
    constexpr unsigned far = 3;
    if (a_len > b_len + band || b_len > a_len + band) return far;
    unsigned rows[3][2 * band + 1];
    auto get = [&](size_t i, size_t j) -> unsigned {
        if (j + band < i || j > i + band) return far;
        return rows[i % 3][j + band - i];
    };
    for (size_t i = 0; i <= a_len; i++) {
        size_t lo = i > band ? i - band : 0, hi = i + band < b_len ? i + band : b_len;
        for (size_t j = lo; j <= hi; j++) {
            unsigned d;
            if (i == 0 || j == 0) {
                d = unsigned(i + j < far ? i + j : far);
            } else {
                char x = fold(a[i - 1]), y = fold(b[j - 1]);
                d = get(i - 1, j - 1) + (x != y);
                if (get(i - 1, j) + 1 < d) d = get(i - 1, j) + 1;
                if (get(i, j - 1) + 1 < d) d = get(i, j - 1) + 1;
                if (i > 1 && j > 1 && x == fold(b[j - 2]) && fold(a[i - 2]) == y &&
                    get(i - 2, j - 2) + 1 < d)
                    d = get(i - 2, j - 2) + 1;
                if (d > far) d = far;
            }
            rows[i % 3][j + band - i] = d;
        }
    }
    return get(a_len, b_len);
}
