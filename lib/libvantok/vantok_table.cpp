// vantok_table.cpp - reading a table for one call: each row read into
// place in one pass, the rows sorted into groups by the byte where
// options first differ, and the index of the crowded groups. The parser
// reads its caller's table so, and the last-stage check reads what it
// knows so, and both meet an argument with its group's rows alone.

#include "vantok_opt_internal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using vantok_impl::row;
using vantok_impl::table_view;

namespace {

// Calls f(kind * n_groups + group) for each group that row `r` is in.
template <typename F> void each_group(const row &r, F &&f) {
    unsigned g = vantok_impl::row_group(r), base = r.whole ? vantok_impl::n_groups : 0;
    if (g < vantok_impl::n_groups) return f(base + g);
    for (g = 0; g < vantok_impl::n_groups; g++)
        f(base + g);
}

// Sorts the rows of a table of more than stack_rows rows into lists by
// kind and group, counting first, and marks the crowded groups. The lists
// take `local` when they fit in its `room` entries, else a block of their
// own.
bool group_lists(const row *v, uint32_t n, uint32_t *local, size_t room, uint32_t **lists,
                 table_view *view) {
    constexpr unsigned all = 2 * vantok_impl::n_groups;
    uint32_t *starts = view->starts;
    std::memset(starts, 0, sizeof view->starts);
    for (uint32_t i = 0; i < n; i++)
        each_group(v[i], [&](unsigned k) { starts[k + 1]++; });
    for (unsigned k = 0; k < all; k++) {
        if (starts[k + 1] >= unsigned(vantok_impl::crowded_group))
            view->indexed[k / vantok_impl::n_groups] |= uint32_t(1) << (k % vantok_impl::n_groups);
        starts[k + 1] += starts[k];
    }
    uint32_t *l = starts[all] <= room
                      ? local
                      : static_cast<uint32_t *>(std::malloc(starts[all] * sizeof(uint32_t)));
    if (!l) return false;
    if (l != local) *lists = l;
    uint32_t fill[all];
    std::memcpy(fill, starts, sizeof fill);
    for (uint32_t i = 0; i < n; i++)
        each_group(v[i], [&](unsigned k) { l[fill[k]++] = i; });
    view->lists = l;
    return true;
}

// Reads row `i` of `opts` into `r`, and, when `check`, refuses a field row
// that the parser cannot serve.
__attribute__((always_inline)) inline bool read_one(row &r, const fuse_opt *opts, size_t i,
                                                    bool check, vantok_impl::row_reading *reading) {
    *reading = vantok_impl::fill_row(r, opts[i]);
    if (__builtin_expect(reading->check && check, 0)) {
        vantok_impl::row_fault why = vantok_impl::check_row(r);
        if (why.what) {
            fuse_log(FUSE_LOG_ERR, "fuse: invalid option template '%s': %s%.*s%s\n", opts[i].templ,
                     why.what, why.len, why.text, why.after);
            return false;
        }
    }
    return true;
}

// Gives %s row `i`, read into `r`, its owner: the first %s row into its
// field, of the `strings` (n_strings of them) before it, or itself.
__attribute__((always_inline)) inline void
own(row &r, const fuse_opt *opts, uint32_t i, char **stored, uint32_t *strings, size_t &n_strings) {
    r.value = int(i);
    stored[i] = nullptr;
    for (size_t k = 0; k < n_strings; k++)
        if (opts[strings[k]].offset == opts[i].offset) {
            r.value = int(strings[k]);
            break;
        }
    strings[n_strings++] = i;
}

} // namespace

// One pass: a table of up to stack_rows rows, the usual one, is sorted
// into groups as it is read; up to N rows are read in place, and one
// found to be larger moves what was read into one block and goes on
// there; a table of more than stack_rows rows is sorted into lists once
// it has all been read.
template <size_t N>
bool vantok_impl::read_table(table_rows<N> &t, const fuse_opt *opts, bool check, table_view *view) {
    view->v = t.v;
    view->ix = nullptr;
    view->lists = nullptr;
    std::memset(view->groups, 0, sizeof view->groups);
    view->indexed[0] = view->indexed[1] = 0;
    grouping groups{*view};
    char **stored = t.stored_local;
    void *index_mem = t.index_local;
    // The %s rows so far, in the index's memory, which is not needed
    // before they are done with.
    auto strings = static_cast<uint32_t *>(index_mem);
    size_t n_strings = 0, i = 0, n;
    row_reading reading;
    // In place, asking of each row no question of size but the loop's;
    // the %s rows are only marked, and given their owners after it.
    uint64_t string_rows[(N + 63) / 64] = {};
    for (; opts && i < N && opts[i].templ; i++) {
        if (!read_one(t.local[i], opts, i, check, &reading)) return false;
        if (__builtin_expect(reading.string, 0)) string_rows[i / 64] |= uint64_t(1) << (i % 64);
        if (N == stack_rows || i < stack_rows) groups.add(reading.whole, i, reading.group);
    }
    for (size_t w = 0; w < (N + 63) / 64; w++)
        for (uint64_t m = string_rows[w]; m; m &= m - 1) {
            uint32_t k = uint32_t(w * 64 + unsigned(__builtin_ctzll(m)));
            own(t.local[k], opts, k, stored, strings, n_strings);
        }
    if (opts && i == N && opts[i].templ) {
        n = i;
        while (opts[n].templ)
            n++;
        // A short template is in every group of its kind: 32 list entries.
        // The rows, then the %s copies, then the index, in one block.
        void *mem = n > UINT32_MAX / (4 * n_groups)
                        ? nullptr
                        : std::malloc(n * (sizeof(row) + sizeof(char *)) + index_bytes(n));
        if (!mem) {
            t.out_of_memory = true;
            return false;
        }
        t.v = static_cast<row *>(mem);
        stored = reinterpret_cast<char **>(t.v + n);
        index_mem = stored + n;
        std::memcpy(t.v, t.local, i * sizeof(row));
        std::memcpy(stored, t.stored_local, i * sizeof(char *));
        std::memcpy(index_mem, strings, n_strings * sizeof(uint32_t));
        strings = static_cast<uint32_t *>(index_mem);
        for (; i < n; i++) {
            if (!read_one(t.v[i], opts, i, check, &reading)) return false;
            if (reading.string) own(t.v[i], opts, uint32_t(i), stored, strings, n_strings);
        }
    }
    n = i;
    view->v = t.v;
    view->stored = n_strings ? stored : nullptr;
    if (n <= stack_rows) {
        if (!groups.finish()) return true;
    } else {
        view->indexed[0] = view->indexed[1] = 0;
        if (!group_lists(t.v, uint32_t(n), t.lists_local, sizeof t.lists_local / sizeof(uint32_t),
                         &t.lists, view)) {
            t.out_of_memory = true;
            return false;
        }
        view->apart[0] = view->apart[1] = ~uint32_t(0);
        if (!view->indexed[0] && !view->indexed[1]) return true;
    }
    build_index(t.ix, t.v, uint32_t(n), index_mem);
    view->ix = &t.ix;
    return true;
}

template bool vantok_impl::read_table(table_rows<vantok_impl::stack_rows> &, const fuse_opt *, bool,
                                      table_view *);
template bool vantok_impl::read_table(table_rows<vantok_impl::known_rows> &, const fuse_opt *, bool,
                                      table_view *);

namespace {

// The crowded groups of the first n rows of a table, as `indexed` tells
// them: kind * 32 + group.
constexpr uint64_t crowded_groups(const fuse_opt *opts, size_t n) {
    row v[8]{};
    for (size_t i = 0; i < n; i++)
        v[i] = vantok_impl::read_row(opts[i]);
    table_view t{};
    vantok_impl::small_view(t, v, n, nullptr);
    return uint64_t(t.indexed[0]) | uint64_t(t.indexed[1]) << vantok_impl::n_groups;
}

// The bit of the group of an item that starts with c, or of a long
// option "--c...".
constexpr uint64_t bit_of(char c, bool long_option) {
    return uint64_t(1) << (vantok_impl::group_of(c, long_option) +
                           (long_option ? vantok_impl::n_groups : 0));
}

// A group is crowded from crowded_group rows, counting the short rows
// that are in every group of their kind, and no other group is.
// clang-format off
constexpr fuse_opt items[] = {{"x1", 0, 0}, {"x2", 0, 0}, {"x3", 0, 0}, {"x4", 0, 0},
                              {"x5", 0, 0}, {"x6", 0, 0}, {"x7", 0, 0}};
constexpr fuse_opt longs[] = {{"--y1", 0, 0}, {"--y2", 0, 0}, {"--y3", 0, 0}, {"--y4", 0, 0},
                              {"--y5", 0, 0}, {"--y6", 0, 0}, {"--", 0, 0}, {"x1", 0, 0}};
// clang-format on
static_assert(vantok_impl::crowded_group != 7 ||
                  (crowded_groups(items, 6) == 0 && crowded_groups(longs, 6) == 0),
              "six rows are not crowded");
static_assert(vantok_impl::crowded_group != 7 || crowded_groups(items, 7) == bit_of('x', false),
              "seven rows in one group are crowded");
static_assert(vantok_impl::crowded_group != 7 || crowded_groups(longs, 8) == bit_of('y', true),
              "a row in every group counts in each");

} // namespace
