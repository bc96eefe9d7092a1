// vantok_rename.cpp - renamed and retired options: each option and "-o"
// item that a row's old template matches is rewritten to its new one,
// keeping its value, or dropped; one warning per row and call names the
// options, never their values.

#include "vantok.h"
#include "vantok_stage.h"

#include <cstdlib>
#include <cstring>

using vantok_impl::form;
using vantok_impl::hit;
using vantok_impl::stage_row;

namespace {

// What a rewrite carries over from an option: nothing, the value after
// the template's text, or the value in the next argument.
enum class shape { bare, valued, spaced };

shape shape_of(const vantok_impl::row &r) {
    return r.how == form::exact    ? shape::bare
           : r.how == form::spaced ? shape::spaced
                                   : shape::valued;
}

bool ends_in_equals(const vantok_impl::row &r) {
    return r.len && r.templ[r.len - 1] == '=';
}

bool same_form(const vantok_impl::row &a, const vantok_impl::row &b) {
    return a.whole == b.whole && shape_of(a) == shape_of(b) &&
           (shape_of(a) != shape::valued || ends_in_equals(a) == ends_in_equals(b));
}

// An option's name as the user writes it, without its value: "-o cache",
// "--blocksize", "-b".
struct name {
    const char *o;
    int len;
    const char *templ;
};

name name_of(const vantok_impl::row &r) {
    return {r.whole ? "" : "-o ", int(r.len - ends_in_equals(r)), r.templ};
}

// An "-o" list being written, items escaped.
struct new_items {
    char *p = nullptr;
    size_t len = 0, cap = 0;
    int count = 0;
    new_items() = default;
    new_items(const new_items &) = delete;
    new_items &operator=(const new_items &) = delete;
    ~new_items() {
        std::free(p);
    }
    // Adds the item `a` followed by `b`.
    bool add(const char *a, size_t a_len, const char *b, size_t b_len) {
        size_t need = len + 1 + 2 * (a_len + b_len) + 1;
        if (need > cap) {
            auto grown = static_cast<char *>(std::realloc(p, 2 * need));
            if (!grown) return false;
            p = grown;
            cap = 2 * need;
        }
        char *w = p + len;
        if (count++) *w++ = ',';
        w = vantok_impl::escape_item(w, a, a_len);
        w = vantok_impl::escape_item(w, b, b_len);
        *w = '\0';
        len = size_t(w - p);
        return true;
    }
};

struct rename_stage {
    const struct vantok_opt_rename *renames;
    bool *warned; // per row: its warning has been logged in this call
    vantok_impl::new_list &out;
    char *const *argv;
    int argc;

    // The first row whose `from` matches `arg`, a whole option or an item,
    // or -1; *h says where its value is.
    long find(const char *arg, bool whole, hit *h) const {
        for (long k = 0; renames[k].from; k++) {
            stage_row from(renames[k].from);
            const char *value;
            if (from.r.whole != whole) continue;
            *h = vantok_impl::match(from.r, arg, &value);
            if (*h != hit::none) return k;
        }
        return -1;
    }

    void warn(long k) {
        if (warned[k]) return;
        warned[k] = true;
        stage_row from(renames[k].from);
        name old = name_of(from.r);
        if (!renames[k].to) {
            fuse_log(FUSE_LOG_WARNING, "fuse: option '%s%.*s' is no longer used; ignored\n", old.o,
                     old.len, old.templ);
            return;
        }
        stage_row to(renames[k].to);
        name now = name_of(to.r);
        fuse_log(FUSE_LOG_WARNING, "fuse: option '%s%.*s' is now '%s%.*s'\n", old.o, old.len,
                 old.templ, now.o, now.len, now.templ);
    }

    bool no_list(int i) {
        return out.push_copy(argv[i]);
    }

    int option(int i) {
        const char *arg = argv[i];
        hit h;
        long k = find(arg, true, &h);
        if (k < 0) return out.push_copy(arg) ? 1 : -1;
        // The value that came apart goes or stays with its option.
        bool apart = h == hit::next && i + 1 < argc;
        if (apart && !argv[i + 1]) {
            vantok_impl::null_argument(i + 1);
            return -1;
        }
        warn(k);
        int took = apart ? 2 : 1;
        if (!renames[k].to) return took;
        stage_row from(renames[k].from), to(renames[k].to);
        const char *rest = arg + from.r.len;
        size_t rest_len = std::strlen(rest);
        auto s = static_cast<char *>(std::malloc(to.r.len + rest_len + 1));
        if (!s) return -1;
        std::memcpy(s, to.opt.templ, to.r.len);
        std::memcpy(s + to.r.len, rest, rest_len + 1);
        if (!out.push(s) || (apart && !out.push_copy(argv[i + 1]))) return -1;
        return took;
    }

    // The list is written again only when one of its items is renamed or
    // retired; it keeps the form it was given in.
    bool list(int i, const char *list, int n) {
        vantok_impl::item_room room(list);
        if (!room.p) return false;
        new_items items;
        bool changed = false;
        for (const char *p = list; *p;) {
            const char *end;
            size_t len;
            p = vantok_impl::read_item(p, room.p, &len, &end);
            if (!len) continue;
            hit h;
            long k = find(room.p, false, &h);
            if (k < 0) {
                if (!items.add(room.p, len, "", 0)) return false;
                continue;
            }
            warn(k);
            changed = true;
            if (!renames[k].to) continue;
            stage_row from(renames[k].from), to(renames[k].to);
            if (!items.add(to.opt.templ, to.r.len, room.p + from.r.len, len - from.r.len))
                return false;
        }
        if (!changed) {
            for (int j = 0; j < n; j++)
                if (!out.push_copy(argv[i + j])) return false;
            return true;
        }
        if (!items.count) return true; // every item retired: no list is left
        if (n == 1) return out.push_list(items.p, items.len);
        if (!out.push_copy("-o")) return false;
        char *p = items.p;
        items.p = nullptr;
        return out.push(p);
    }
};

} // namespace

extern "C" int vantok_opt_rename(fuse_args *args, const struct vantok_opt_rename *renames) {
    if (!args) return -1;
    static const struct vantok_opt_rename none[] = {
        {nullptr, nullptr}
    };
    if (!renames) renames = none;
    size_t n = 0;
    bool sound = true;
    for (; renames[n].from; n++) {
        if (!renames[n].to) continue;
        stage_row from(renames[n].from), to(renames[n].to);
        if (same_form(from.r, to.r)) continue;
        fuse_log(FUSE_LOG_ERR, "fuse: cannot rename '%s' to '%s'\n", renames[n].from,
                 renames[n].to);
        sound = false;
    }
    if (!sound) return -1;
    bool local[64] = {};
    bool *warned = local;
    if (n > sizeof local / sizeof local[0]) {
        warned = static_cast<bool *>(std::calloc(n, sizeof(bool)));
        if (!warned) return -1;
    }
    vantok_impl::new_list out;
    int argc = args->argv && args->argc > 0 ? args->argc : 0;
    rename_stage stage{renames, warned, out, args->argv, argc};
    bool done = false;
    bool ok = out.start(*args) && vantok_impl::walk(stage, out, args->argv, 1, argc, done);
    if (warned != local) std::free(warned);
    if (!ok) return -1;
    out.hand_over(args);
    return 0;
}
