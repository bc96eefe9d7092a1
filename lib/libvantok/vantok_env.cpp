// vantok_env.cpp - options from the environment, for mounts that fstab
// starts without a home or a command line of the user's: each variable
// that is set becomes the arguments its template makes, right after the
// program name, so that the command line, which follows, wins.

#include "vantok.h"
#include "vantok_stage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Appends the arguments that `templ` makes of `value`.
bool push_args(vantok_impl::new_list &out, const char *templ, const char *value) {
    const char *pct = std::strchr(templ, '%');
    size_t before = pct ? size_t(pct - templ) : std::strlen(templ);
    size_t vlen = pct ? std::strlen(value) : 0;
    if (templ[0] != '-') {
        // An item, in an "-o" of its own, its value escaped.
        auto s = static_cast<char *>(std::malloc(2 + before + 2 * vlen + 1));
        if (!s) return false;
        std::memcpy(s, "-o", 2);
        std::memcpy(s + 2, templ, before);
        char *end = vantok_impl::escape_item(s + 2 + before, value, vlen);
        *end = '\0';
        return out.push(s);
    }
    bool spaced = pct && before > 0 && templ[before - 1] == ' ';
    if (spaced) {
        auto opt = static_cast<char *>(std::malloc(before));
        if (!opt) return false;
        std::memcpy(opt, templ, before - 1);
        opt[before - 1] = '\0';
        return out.push(opt) && out.push_copy(value);
    }
    auto s = static_cast<char *>(std::malloc(before + vlen + 1));
    if (!s) return false;
    std::memcpy(s, templ, before);
    std::memcpy(s + before, value, vlen);
    s[before + vlen] = '\0';
    return out.push(s);
}

// The stage, with the places of `args` in *pl when it is given: each
// variable's arguments stand at the variable, and those of `args` keep
// theirs.
int read_env(fuse_args *args, const vantok_opt_env *env, vantok_impl::place_list *pl) {
    if (!args) return -1;
    for (int i = 0; i < args->argc; i++)
        if (!args->argv[i]) {
            vantok_impl::null_argument(i);
            return -1;
        }
    vantok_impl::new_list out;
    vantok_impl::place_list out_places(pl ? pl->book : nullptr);
    if (pl) {
        out.places = &out_places;
        out.cur = pl->of(0);
    }
    if (!out.start(*args)) {
        fuse_log(FUSE_LOG_ERR, "fuse: out of memory\n");
        return -1;
    }
    bool ok = true;
    for (const vantok_opt_env *e = env; e && e->var; e++) {
        const char *value = e->templ ? std::getenv(e->var) : nullptr;
        if (!value || !*value) continue;
        if (!std::strchr(e->templ, '%')) {
            int b = vantok_impl::read_bool(value);
            if (b < 0) {
                // A bool's words are no secret, but the value may be one
                // typed in the wrong variable: it is not quoted.
                fuse_log(FUSE_LOG_ERR, "fuse: %s: invalid value: not a boolean\n", e->var);
                ok = false;
                continue;
            }
            if (!b) continue;
        }
        if (pl && pl->book) {
            out.cur = {pl->book->add(e->var), 0};
            if (!out.cur.origin) {
                fuse_log(FUSE_LOG_ERR, "fuse: out of memory\n");
                return -1;
            }
        }
        if (!push_args(out, e->templ, value)) {
            fuse_log(FUSE_LOG_ERR, "fuse: out of memory\n");
            return -1;
        }
    }
    if (!ok) return -1;
    for (int i = 1; i < args->argc; i++) {
        if (pl) out.cur = pl->of(i);
        bool ok = out.push_copy(args->argv[i]);
        for (uint32_t k = 0; ok && pl && pl->has_items(i) && k < pl->first[i + 1] - pl->first[i];
             k++)
            ok = out.add_item(pl->item(i, k));
        if (!ok) {
            fuse_log(FUSE_LOG_ERR, "fuse: out of memory\n");
            return -1;
        }
    }
    out.hand_over(args);
    if (pl) pl->take(out_places);
    return 0;
}

} // namespace

int vantok_impl::read_env_stage(fuse_args *args, const vantok_opt_env *env, place_list *pl) {
    return read_env(args, env, pl);
}

extern "C" int vantok_opt_read_env(fuse_args *args, const vantok_opt_env *env) {
    return read_env(args, env, nullptr);
}
