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

bool is_string_row(const row &r) {
    return r.conv && !r.conv->convert;
}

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
// that the parser cannot serve; the %s rows so far are `strings`
// (n_strings of them), for finding the first one into each field.
__attribute__((always_inline)) inline bool read_one(row &r, const fuse_opt *opts, size_t i,
                                                    bool check, vantok_impl::row_reading *reading,
                                                    char **stored, uint32_t *strings,
                                                    size_t &n_strings) {
    *reading = vantok_impl::fill_row(r, opts[i]);
    if (__builtin_expect(reading->check && check, 0)) {
        vantok_impl::row_fault why = vantok_impl::check_row(r);
        if (why.what) {
            fuse_log(FUSE_LOG_ERR, "fuse: invalid option template '%s': %s%.*s%s\n", opts[i].templ,
                     why.what, why.len, why.text, why.after);
            return false;
        }
    }
    if (!is_string_row(r)) return true;
    r.value = int(i); // the row's owner: itself, unless a row before it has its field
    stored[i] = nullptr;
    for (size_t k = 0; k < n_strings; k++)
        if (opts[strings[k]].offset == opts[i].offset) {
            r.value = int(strings[k]);
            break;
        }
    strings[n_strings++] = uint32_t(i);
    return true;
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
    size_t n_strings = 0, i = 0, n = N;
    row_reading reading;
    row *v = t.v;
    for (; opts && opts[i].templ; i++) {
        if (__builtin_expect(i == N, 0)) {
            n = i;
            while (opts[n].templ)
                n++;
            // A short template is in every group of its kind: 32 list entries.
            if (n > UINT32_MAX / (4 * n_groups)) return false;
            // The rows, then the %s copies, then the index, in one block.
            void *mem = std::malloc(n * (sizeof(row) + sizeof(char *)) + index_bytes(n));
            if (!mem) return false;
            t.v = v = static_cast<row *>(mem);
            stored = reinterpret_cast<char **>(t.v + n);
            index_mem = stored + n;
            std::memcpy(t.v, t.local, i * sizeof(row));
            std::memcpy(stored, t.stored_local, i * sizeof(char *));
            std::memcpy(index_mem, strings, n_strings * sizeof(uint32_t));
            strings = static_cast<uint32_t *>(index_mem);
        }
        row &r = v[i];
        if (!read_one(r, opts, i, check, &reading, stored, strings, n_strings)) return false;
        if (i < stack_rows) groups.add(r, i, reading.group);
    }
    n = i;
    view->v = t.v;
    view->stored = n_strings ? stored : nullptr;
    if (n <= stack_rows) {
        if (!groups.finish()) return true;
    } else {
        view->indexed[0] = view->indexed[1] = 0;
        if (!group_lists(t.v, uint32_t(n), t.lists_local, sizeof t.lists_local / sizeof(uint32_t),
                         &t.lists, view))
            return false;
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
