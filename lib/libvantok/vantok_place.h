// vantok_place.h - where each argument of a list came from, for the
// start-up call's messages: a line of a file, an environment variable, or
// the command line. The places run beside their list through every stage
// that rewrites it. Nothing here is exported.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vantok_impl {

// Origin 0 is the command line; any other is an entry of the list's
// origins: a file, with its line (from 1), or a variable (line 0).
struct place {
    uint32_t origin = 0;
    uint32_t line = 0;
};

inline bool operator==(place a, place b) {
    return a.origin == b.origin && a.line == b.line;
}
inline bool operator!=(place a, place b) {
    return !(a == b);
}

inline bool on_command_line(place p) {
    return p.origin == 0;
}

// What the places of one call name: the paths of files as messages
// write them, and the names of variables, each malloc'd.
struct origins {
    char **names = nullptr;
    uint32_t n = 0, cap = 0;
    origins() = default;
    origins(const origins &) = delete;
    origins &operator=(const origins &) = delete;
    ~origins() {
        for (uint32_t i = 0; i < n; i++)
            std::free(names[i]);
        std::free(names);
    }
    // The origin of a copy of `name`, or 0 when memory was short.
    uint32_t add(const char *name) {
        if (n == cap) {
            uint32_t more = cap ? 2 * cap : 8;
            auto grown = static_cast<char **>(std::realloc(names, more * sizeof(char *)));
            if (!grown) return 0;
            names = grown;
            cap = more;
        }
        char *copy = strdup(name);
        if (!copy) return 0;
        names[n++] = copy;
        return n;
    }
    const char *name(uint32_t origin) const {
        return origin && origin <= n ? names[origin - 1] : "";
    }
};

// The places of a list's arguments, and of the items of its "-o" lists.
// Argument i at or past `n` is on the command line, so a list all of
// whose arguments are there has no arrays at all. The items of argument
// i (the one that holds the list's text: "-oLIST", or the LIST after a
// bare "-o") are items[first[i], first[i + 1]); when there are none, each
// item stands where its argument does.
struct place_list {
    origins *book = nullptr;
    place *at = nullptr;
    uint32_t *first = nullptr; // n + 1 entries once n > 0
    place *items = nullptr;
    int n = 0, cap = 0;
    uint32_t n_items = 0, items_cap = 0;

    place_list() = default;
    explicit place_list(origins *b) : book(b) {}
    place_list(const place_list &) = delete;
    place_list &operator=(const place_list &) = delete;
    ~place_list() {
        clear();
    }
    void clear() {
        std::free(at);
        std::free(first);
        std::free(items);
        at = nullptr;
        first = nullptr;
        items = nullptr;
        n = cap = 0;
        n_items = items_cap = 0;
    }
    // Takes what `o` holds, which is left empty.
    void take(place_list &o) {
        clear();
        book = o.book;
        at = o.at;
        first = o.first;
        items = o.items;
        n = o.n;
        cap = o.cap;
        n_items = o.n_items;
        items_cap = o.items_cap;
        o.at = nullptr;
        o.first = nullptr;
        o.items = nullptr;
        o.n = o.cap = 0;
        o.n_items = o.items_cap = 0;
    }
    // Whether any argument stands anywhere but on the command line.
    bool any() const {
        return n > 0;
    }
    place of(int i) const {
        return i >= 0 && i < n ? at[i] : place{};
    }
    // Item k of argument i; its argument's place when it has none.
    place item(int i, size_t k) const {
        if (i < 0 || i >= n) return {};
        uint32_t b = first[i], e = first[i + 1];
        return k < e - b ? items[b + k] : at[i];
    }
    bool has_items(int i) const {
        return i >= 0 && i < n && first[i + 1] > first[i];
    }
    // Gives argument i, at or past every one given so far, place `p`.
    // False when memory was short.
    bool set(int i, place p) {
        if (on_command_line(p) && i >= n) return true; // the command line costs nothing
        if (!reach(i)) return false;
        at[i] = p;
        return true;
    }
    // Adds the place of the next item of argument i, the last one given.
    bool add_item(int i, place p) {
        if (!reach(i)) return false;
        if (n_items == items_cap) {
            if (items_cap >= UINT32_MAX / 2) return false;
            uint32_t more = items_cap ? 2 * items_cap : 16;
            auto grown = static_cast<place *>(std::realloc(items, more * sizeof(place)));
            if (!grown) return false;
            items = grown;
            items_cap = more;
        }
        items[n_items++] = p;
        first[i + 1] = n_items;
        return true;
    }

    // Makes this a copy of `o`, with the same origins; false when memory
    // was short, with this left empty.
    bool copy(const place_list &o) {
        clear();
        book = o.book;
        if (!o.n) return true;
        at = static_cast<place *>(std::malloc(size_t(o.n) * sizeof(place)));
        first = static_cast<uint32_t *>(std::malloc(size_t(o.n + 1) * sizeof(uint32_t)));
        items = o.n_items ? static_cast<place *>(std::malloc(o.n_items * sizeof(place))) : nullptr;
        if (!at || !first || (o.n_items && !items)) {
            clear();
            return false;
        }
        std::memcpy(at, o.at, size_t(o.n) * sizeof(place));
        std::memcpy(first, o.first, size_t(o.n + 1) * sizeof(uint32_t));
        if (o.n_items) std::memcpy(items, o.items, o.n_items * sizeof(place));
        n = cap = o.n;
        n_items = items_cap = o.n_items;
        return true;
    }
    // Makes room for argument i, the arguments before it on the command
    // line if they were not given.
    bool reach(int i) {
        if (i >= cap) {
            if (i >= INT_MAX / 2) return false;
            int more = cap ? 2 * cap : 16;
            while (more <= i)
                more *= 2;
            auto a = static_cast<place *>(std::realloc(at, size_t(more) * sizeof(place)));
            if (!a) return false;
            at = a;
            auto f =
                static_cast<uint32_t *>(std::realloc(first, size_t(more + 1) * sizeof(uint32_t)));
            if (!f) return false;
            first = f;
            if (n == 0) first[0] = 0;
            cap = more;
        }
        for (; n <= i; n++) {
            at[n] = {};
            first[n + 1] = n_items;
        }
        return true;
    }
};

// Places gathered one at a time, as those of the items of a list that a
// stage keeps.
struct place_run {
    place *p = nullptr;
    size_t n = 0, cap = 0;
    place_run() = default;
    place_run(const place_run &) = delete;
    place_run &operator=(const place_run &) = delete;
    ~place_run() {
        std::free(p);
    }
    // False when memory was short.
    bool push(place at) {
        if (n == cap) {
            size_t more = cap ? 2 * cap : 16;
            auto grown = static_cast<place *>(std::realloc(p, more * sizeof(place)));
            if (!grown) return false;
            p = grown;
            cap = more;
        }
        p[n++] = at;
        return true;
    }
};

// What a message is about stands at `p` of `pl`; a NULL `pl` is the
// command line.
struct where {
    const place_list *pl;
    place p;
};

// A place as a message writes it, for "%.*s%s%s": "FILE:LINE: ",
// "VAR: ", or nothing for the command line; the name escaped as messages
// write the user's text (vantok_escape.h). Without the ": ", as `sep`
// leaves it out, it is the place as the dump's comments write it.
struct place_name {
    const char *p; // the name, escaped, n bytes
    int n;
    char line[16]; // ":LINE", or empty
    const char *sep;
    char local[128];
    char *heap = nullptr;
    place_name(const origins *book, place at);
    place_name(const place_list *pl, place at) : place_name(pl ? pl->book : nullptr, at) {}
    place_name(const place_name &) = delete;
    place_name &operator=(const place_name &) = delete;
    ~place_name();
};

// A place as text, for what a message does not write itself (the dump's
// "# from FILE:LINE"): a malloc'd "FILE:LINE" or "VAR", escaped as a
// message writes it, or NULL for the command line. False, with *text
// NULL, when memory was short.
bool place_text(const place_list *pl, place at, char **text);

} // namespace vantok_impl

// A message's place, before its text: "fuse: " VANTOK_PLACE_FMT "...",
// VANTOK_PLACE_ARGS(name), ...
#define VANTOK_PLACE_FMT      "%.*s%s%s"
#define VANTOK_PLACE_ARGS(pn) (pn).n, (pn).p, (pn).line, (pn).sep
