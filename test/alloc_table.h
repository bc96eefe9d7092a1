// alloc_table.h - for a malloc replacement in a test or benchmark binary:
// glibc's own allocator entries, and a record of the blocks handed out,
// kept in a fixed open-addressing table so that keeping it never
// allocates. Single-threaded use only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
}

namespace vantok_alloc {

template <size_t Slots> struct table {
    struct entry {
        void *p;
        size_t n;
    };
    entry slots[Slots];
    size_t blocks, bytes, peak_bytes; // live now, and the most bytes at once

    static void *gone() {
        return reinterpret_cast<void *>(uintptr_t(1));
    }
    static size_t first(void *p) {
        return (reinterpret_cast<uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15u % Slots;
    }

    void clear() {
        std::memset(this, 0, sizeof(*this));
    }

    void add(void *p, size_t n) {
        for (size_t i = first(p);; i = (i + 1) % Slots)
            if (!slots[i].p || slots[i].p == gone()) {
                slots[i] = {p, n};
                blocks++;
                bytes += n;
                if (bytes > peak_bytes) peak_bytes = bytes;
                return;
            }
    }

    // Forgets `p` and returns its size; 0 if it was not recorded.
    size_t remove(void *p) {
        for (size_t i = first(p); slots[i].p; i = (i + 1) % Slots)
            if (slots[i].p == p) {
                slots[i].p = gone();
                blocks--;
                bytes -= slots[i].n;
                return slots[i].n;
            }
        return 0;
    }
};

} // namespace vantok_alloc
