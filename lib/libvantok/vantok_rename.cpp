// vantok_rename.cpp - renamed and retired options: each option and "-o"
// item that a row's old template matches is rewritten to its new one,
// keeping its value and every other item of its list as written, or
// dropped; one warning per old name and call names the options, never
// their values. The old templates are read as one table, indexed, so an
// argument meets only the rows of its group however many there are.

#include "vantok.h"
#include "vantok_stage.h"

#include <cstdlib>
#include <cstring>

using vantok_impl::form;
using vantok_impl::hit;
using vantok_impl::place;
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

bool same_name(const vantok_impl::row &a, const vantok_impl::row &b) {
    name x = name_of(a), y = name_of(b);
    return a.whole == b.whole && x.len == y.len &&
           std::memcmp(x.templ, y.templ, size_t(x.len)) == 0;
}

// The old names warned of in this call: a set of rows, one per name,
// found by a hash of the name.
struct warned_names {
    uint32_t *slots = nullptr; // a row plus 1; 0 when empty
    uint32_t cap = 0, n = 0;
    warned_names() = default;
    warned_names(const warned_names &) = delete;
    warned_names &operator=(const warned_names &) = delete;
    ~warned_names() {
        std::free(slots);
    }

    static uint32_t hash(const vantok_impl::row &r) {
        name nm = name_of(r);
        uint32_t h = vantok_impl::key_step(vantok_impl::key_seed, r.whole ? '-' : 'o');
        for (int i = 0; i < nm.len; i++)
            h = vantok_impl::key_step(h, nm.templ[i]);
        return h;
    }

    // Adds the name of row k of `rows`: 1 when it is new, 0 when it was
    // warned of already, -1 when memory was short.
    int add(const vantok_impl::row *rows, uint32_t k) {
        if (2 * (n + 1) > cap) {
            uint32_t more = cap ? 2 * cap : 16;
            auto grown = static_cast<uint32_t *>(std::calloc(more, sizeof(uint32_t)));
            if (!grown) return -1;
            for (uint32_t s = 0; s < cap; s++) {
                if (!slots[s]) continue;
                uint32_t t = hash(rows[slots[s] - 1]) & (more - 1);
                while (grown[t])
                    t = (t + 1) & (more - 1);
                grown[t] = slots[s];
            }
            std::free(slots);
            slots = grown;
            cap = more;
        }
        for (uint32_t s = hash(rows[k]) & (cap - 1);; s = (s + 1) & (cap - 1)) {
            if (!slots[s]) {
                slots[s] = k + 1;
                n++;
                return 1;
            }
            if (same_name(rows[slots[s] - 1], rows[k])) return 0;
        }
    }
};

// The rows' old templates, read as one table of key rows.
struct old_table {
    fuse_opt local[vantok_impl::stack_rows + 1];
    fuse_opt *opts = local;
    vantok_impl::table_rows<vantok_impl::stack_rows> rows;
    vantok_impl::table_view view;
    old_table() = default;
    old_table(const old_table &) = delete;
    old_table &operator=(const old_table &) = delete;
    ~old_table() {
        if (opts != local) std::free(opts);
    }
    // False when memory was short.
    bool read(const struct vantok_opt_rename *renames, size_t n) {
        if (n > vantok_impl::stack_rows) {
            opts = static_cast<fuse_opt *>(std::malloc((n + 1) * sizeof(fuse_opt)));
            if (!opts) return false;
        }
        for (size_t k = 0; k < n; k++)
            opts[k] = {renames[k].from, -1, 0};
        opts[n] = FUSE_OPT_END;
        return vantok_impl::read_table(rows, opts, false, &view);
    }
};

// Where a written item's text after the first `unescaped` bytes of it,
// as read, starts.
const char *past(const char *written, size_t unescaped) {
    for (; unescaped; unescaped--)
        written += written[0] == '\\' && written[1] ? 2 : 1;
    return written;
}

// An "-o" list being written, as text.
struct new_text {
    char *p = nullptr;
    size_t len = 0, cap = 0;
    new_text() = default;
    new_text(const new_text &) = delete;
    new_text &operator=(const new_text &) = delete;
    ~new_text() {
        std::free(p);
    }
    bool add(const char *s, size_t n) {
        if (len + n + 1 > cap) {
            size_t more = 2 * (len + n + 1);
            auto grown = static_cast<char *>(std::realloc(p, more));
            if (!grown) return false;
            p = grown;
            cap = more;
        }
        std::memcpy(p + len, s, n);
        len += n;
        p[len] = '\0';
        return true;
    }
    // Adds `n` bytes escaped as an item.
    bool add_escaped(const char *s, size_t n) {
        for (size_t i = 0; i < n; i++)
            if ((vantok_impl::is_special(s[i]) && !add("\\", 1)) || !add(s + i, 1)) return false;
        return true;
    }
};

struct rename_stage {
    const struct vantok_opt_rename *renames;
    const old_table &old;
    warned_names &warned;
    vantok_impl::new_list &out;
    char *const *argv;
    int argc;
    const vantok_impl::place_list *pl; // the places of argv, or NULL
    bool out_of_memory = false;

    place place_at(int i) const {
        return pl ? pl->of(i) : vantok_impl::place{};
    }

    // The first row whose `from` matches `arg`, a whole option or an item,
    // or -1; *h says where its value is.
    long find(const char *arg, bool whole, hit *h) const {
        long found = -1;
        vantok_impl::each_candidate(old.view, arg, whole, [&](uint32_t k) {
            const char *value;
            *h = vantok_impl::match(old.view.v[k], arg, &value);
            if (*h == hit::none) return false;
            found = k;
            return true;
        });
        return found;
    }

    // Warns of row k's old name, met at `at`, unless it was warned of in
    // this call; false when memory was short.
    bool warn(long k, vantok_impl::place at) {
        int fresh = warned.add(old.view.v, uint32_t(k));
        if (fresh < 0) {
            out_of_memory = true;
            return false;
        }
        if (!fresh) return true;
        vantok_impl::place_name where(pl, at);
        name was = name_of(old.view.v[k]);
        if (!renames[k].to) {
            fuse_log(FUSE_LOG_WARNING,
                     "fuse: " VANTOK_PLACE_FMT "option '%s%.*s' is no longer used; ignored\n",
                     VANTOK_PLACE_ARGS(where), was.o, was.len, was.templ);
            return true;
        }
        stage_row to(renames[k].to);
        name now = name_of(to.r);
        fuse_log(FUSE_LOG_WARNING, "fuse: " VANTOK_PLACE_FMT "option '%s%.*s' is now '%s%.*s'\n",
                 VANTOK_PLACE_ARGS(where), was.o, was.len, was.templ, now.o, now.len, now.templ);
        return true;
    }

    // Adds the item [start, end), as written, that row k renames: the new
    // template's text, then the value as written.
    bool renamed(new_text &text, long k, const char *start, const char *end) const {
        stage_row to(renames[k].to);
        const char *value = past(start, old.view.v[k].len);
        return text.add_escaped(to.opt.templ, to.r.len) && text.add(value, size_t(end - value));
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
        if (!warn(k, place_at(i))) return -1;
        int took = apart ? 2 : 1;
        if (!renames[k].to) return took;
        stage_row to(renames[k].to);
        const char *rest = arg + old.view.v[k].len;
        size_t rest_len = std::strlen(rest);
        auto s = static_cast<char *>(std::malloc(to.r.len + rest_len + 1));
        if (!s) {
            out_of_memory = true;
            return -1;
        }
        std::memcpy(s, to.opt.templ, to.r.len);
        std::memcpy(s + to.r.len, rest, rest_len + 1);
        if (!out.push(s)) return -1;
        out.cur = place_at(i + 1);
        if (apart && !out.push_copy(argv[i + 1])) return -1;
        return took;
    }

    // The list is written again only when one of its items is renamed or
    // retired: the renamed item keeps its value, and every other item
    // and separator stays as written, escapes and all. It keeps the form
    // it was given in.
    bool list(int i, const char *list, int n) {
        vantok_impl::item_room room(list);
        if (!room.p) {
            out_of_memory = true;
            return false;
        }
        int li = i + n - 1; // the argument that holds the list
        bool placed = pl && pl->has_items(li);
        new_text text;
        vantok_impl::place_run kept; // the places of the items kept, when it has them
        bool changed = false, first = true;
        size_t item = 0, kept_items = 0;
        for (const char *p = list;;) {
            const char *start = p, *end;
            size_t len;
            p = vantok_impl::read_item(p, room.p, &len, &end);
            hit h;
            long k = len ? find(room.p, false, &h) : -1;
            vantok_impl::place at = placed ? pl->item(li, item) : place_at(li);
            if (k >= 0 && !changed) {
                // The first change: what came before it stays as written,
                // but for the ',' that this item may not need.
                changed = true;
                first = start == list;
                bool ok = text.add(list, size_t(start - list) - !first);
                for (size_t t = 0; ok && placed && t < item; t++)
                    ok = kept.push(pl->item(li, t));
                if (!ok) {
                    out_of_memory = true;
                    return false;
                }
                kept_items = item;
            }
            item += len != 0;
            if (k >= 0 && !warn(k, at)) return false;
            if (changed && (k < 0 || renames[k].to)) {
                if (!(first || text.add(",", 1)) ||
                    !(k < 0 ? text.add(start, size_t(end - start))
                            : renamed(text, k, start, end)) ||
                    (len && placed && !kept.push(at))) {
                    out_of_memory = true;
                    return false;
                }
                first = false;
                kept_items += len != 0;
            }
            if (!*end) break;
        }
        bool ok = true;
        if (!changed) {
            for (int j = 0; j < n && ok; j++) {
                out.cur = place_at(i + j);
                ok = out.push_copy(argv[i + j]);
            }
            for (size_t k = 0; ok && placed && k < item; k++)
                ok = out.add_item(pl->item(li, k));
        } else if (kept_items) { // else every item retired: no list is left
            if (n == 2) {
                out.cur = place_at(i);
                ok = out.push_copy("-o");
                if (ok) {
                    out.cur = place_at(li);
                    char *p = text.p;
                    text.p = nullptr; // push() takes it, even when it fails
                    ok = out.push(p);
                }
            } else {
                ok = out.push_list(text.p, text.len);
            }
            for (size_t k = 0; ok && k < kept.n; k++)
                ok = out.add_item(kept.p[k]);
        }
        return ok;
    }
};

int rename_args(fuse_args *args, const struct vantok_opt_rename *renames,
                vantok_impl::place_list *pl) {
    if (!args) return -1;
    static const struct vantok_opt_rename none[] = {
        {nullptr, nullptr}
    };
    if (!renames) renames = none;
    size_t n = 0;
    while (renames[n].from)
        n++;
    old_table old;
    if (!old.read(renames, n)) {
        fuse_log(FUSE_LOG_ERR, "fuse: out of memory\n");
        return -1;
    }
    bool sound = true;
    for (size_t k = 0; k < n; k++) {
        if (!renames[k].to) continue;
        stage_row to(renames[k].to);
        if (same_form(old.view.v[k], to.r)) continue;
        fuse_log(FUSE_LOG_ERR, "fuse: cannot rename '%s' to '%s'\n", renames[k].from,
                 renames[k].to);
        sound = false;
    }
    if (!sound) return -1;
    warned_names warned;
    vantok_impl::new_list out;
    vantok_impl::place_list out_places(pl ? pl->book : nullptr);
    if (pl) out.places = &out_places;
    int argc = args->argv && args->argc > 0 ? args->argc : 0;
    rename_stage stage{renames, old, warned, out, args->argv, argc, pl && pl->any() ? pl : nullptr};
    bool done = false;
    bool ok = out.start(*args) && vantok_impl::walk(stage, out, args->argv, 1, argc, done);
    if (!ok) {
        if (stage.out_of_memory || out.out_of_memory)
            fuse_log(FUSE_LOG_ERR, "fuse: out of memory\n");
        return -1;
    }
    out.hand_over(args);
    if (pl) pl->take(out_places);
    return 0;
}

} // namespace

int vantok_impl::rename_stage(fuse_args *args, const struct vantok_opt_rename *renames,
                              place_list *pl) {
    return rename_args(args, renames, pl);
}

extern "C" int vantok_opt_rename(fuse_args *args, const struct vantok_opt_rename *renames) {
    return rename_args(args, renames, nullptr);
}
