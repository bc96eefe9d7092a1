// vantok_index.cpp - the index of a table's rows by the key of the
// arguments they can match: a hash table of keys, built once per parse
// in memory bounded by the table, and the rows every argument must meet.

#include "vantok_opt_internal.h"

#include <cstring>

void vantok_impl::build_index(row_index &ix, const row *rows, uint32_t n, void *mem) {
    auto words = static_cast<uint32_t *>(mem);
    uint32_t slots = index_slots(n);
    ix.rows = rows;
    ix.n = n;
    ix.mask = slots - 1;
    ix.next = words;
    ix.hash = words + n;
    ix.key = words + 2 * n;
    ix.scan[0] = words + 3 * n;
    ix.slots = words + 4 * n + 2;
    std::memset(ix.slots, 0, slots * sizeof(uint32_t));
    uint32_t scanned[2] = {0, 0};
    for (uint32_t i = 0; i < n; i++) {
        ix.key[i] = row_key(rows[i]);
        scanned[rows[i].whole] += ix.key[i] == 0;
    }
    ix.scan[1] = ix.scan[0] + scanned[0] + 1;
    scanned[0] = scanned[1] = 0;
    // Backwards, so that each key's chain comes out in table order.
    for (uint32_t i = n; i-- > 0;) {
        size_t len = ix.key[i];
        ix.next[i] = 0;
        if (!len) continue;
        uint32_t h = key_seed;
        for (size_t k = 0; k < len; k++)
            h = key_step(h, rows[i].templ[k]);
        ix.hash[i] = h;
        uint32_t slot = key_slot(ix, rows[i].templ, len, h, rows[i].whole);
        ix.next[i] = ix.slots[slot];
        ix.slots[slot] = i + 1;
    }
    for (uint32_t i = 0; i < n; i++)
        if (!ix.key[i]) ix.scan[rows[i].whole][scanned[rows[i].whole]++] = i;
    ix.scan[0][scanned[0]] = n;
    ix.scan[1][scanned[1]] = n;
}
