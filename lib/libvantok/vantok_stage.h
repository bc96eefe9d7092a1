// vantok_stage.h - what the stages that rewrite a command line before the
// program's own parse share: the list they build, which replaces the
// caller's only once the whole stage has succeeded, with the places of
// its arguments when the start-up call keeps them; a walk over the
// arguments as the parser reads them; and the items of an "-o" list.
#pragma once

#include "vantok_opt_internal.h"
#include "vantok_place.h"

struct vantok_opt_rename;
struct vantok_opt_env;
struct vantok_stage;

#include <cstdlib>
#include <cstring>

namespace vantok_impl {

// A list under construction, NULL-terminated at every moment; released
// unless it is handed over. With `places`, each argument pushed stands at
// `cur`, and the items of the last one at the places add_item gives.
struct new_list {
    char **argv = nullptr;
    int argc = 0;
    size_t cap = 0;
    place_list *places = nullptr;
    place cur;
    bool out_of_memory = false; // why a push failed
    new_list() = default;
    new_list(const new_list &) = delete;
    new_list &operator=(const new_list &) = delete;
    ~new_list() {
        free_list(argv, argc);
    }
    // Appends `s`, taking it even when it fails.
    bool push(char *s);
    bool push_copy(const char *s);
    // Appends "-o" followed by `len` bytes of `list`.
    bool push_list(const char *list, size_t len);
    // The place of the next item of the last argument pushed.
    bool add_item(place p);
    // Starts the list with the program name of `args`, as the parser does.
    bool start(const fuse_args &args);
    // Replaces *args with this list, releasing the one it held if the
    // library allocated it.
    void hand_over(fuse_args *args);
};

// Reads the item of an "-o" list at `p` into `out`, unescaped as the
// parser does, and NUL-terminates it; sets *len to its length and *end to
// where it ends as written (its ',' or the end of the list). Returns
// where the next item starts. `out` needs the room of what is left of the
// list, plus one.
inline const char *read_item(const char *p, char *out, size_t *len, const char **end) {
    size_t w = 0;
    while (*p && *p != ',') {
        // "\c" stands for c, and a lone backslash at the end for itself.
        if (*p == '\\' && p[1]) p++;
        out[w++] = *p++;
    }
    out[w] = '\0';
    *len = w;
    *end = p;
    return *p ? p + 1 : p;
}

// Writes `len` bytes of `s` at `w` escaped as an item; returns the end.
inline char *escape_item(char *w, const char *s, size_t len) {
    for (size_t i = 0; i < len; i++) {
        if (is_special(s[i])) *w++ = '\\';
        *w++ = s[i];
    }
    return w;
}

// Room to unescape the items of one list: on the stack for a list of the
// usual size.
struct item_room {
    char local[256];
    char *p;
    explicit item_room(const char *list) {
        size_t n = std::strlen(list) + 1;
        p = n <= sizeof local ? local : static_cast<char *>(std::malloc(n));
    }
    item_room(const item_room &) = delete;
    item_room &operator=(const item_room &) = delete;
    ~item_room() {
        if (p != local) std::free(p);
    }
};

// Reads argv[first..argc) as the parser does, copying into `out` what a
// stage leaves alone: non-options, and "--" with all that follows it
// (`done` is set there, and may be set already). It hands the stage each
// "-o" list, `stage.list(i, list, n)`, where argv[i] is the "-o" and the
// list takes n arguments (1 or 2); an "-o" with no list after it,
// `stage.no_list(i)`; and each other option, `stage.option(i)`, which
// returns how many arguments it took, or -1. The others return false to
// fail. Before each, out.cur is the argument's place, `stage.place_at(i)`.
template <typename Stage>
bool walk(Stage &stage, new_list &out, char *const *argv, int first, int argc, bool &done) {
    for (int i = first; i < argc; i++) {
        const char *arg = argv[i];
        if (!arg) return null_argument(i);
        out.cur = stage.place_at(i);
        if (done || arg[0] != '-' || !arg[1]) {
            if (!out.push_copy(arg)) return false;
        } else if (arg[1] == '-' && !arg[2]) {
            done = true;
            if (!out.push_copy(arg)) return false;
        } else if (arg[1] == 'o') {
            int n = arg[2] ? 1 : 2;
            if (n == 2 && i + 1 == argc) {
                if (!stage.no_list(i)) return false;
                continue;
            }
            const char *list = n == 1 ? arg + 2 : argv[i + 1];
            if (!list) return null_argument(i + 1);
            if (!stage.list(i, list, n)) return false;
            i += n - 1;
        } else {
            int took = stage.option(i);
            if (took < 0) return false;
            i += took - 1;
        }
    }
    return true;
}

// A template of a stage, read as a key row of it: the parser's matching,
// without a table.
struct stage_row {
    fuse_opt opt;
    row r;
    explicit stage_row(const char *templ) : opt{templ, -1, 0}, r(read_row(opt)) {}
    stage_row(const stage_row &) = delete;
    stage_row &operator=(const stage_row &) = delete;
};

// The stages as the start-up call runs them. *pl holds the places of
// `args`, and becomes those of the list that replaces it; a message about
// an argument or item that stands anywhere but on the command line starts
// with its place. Each returns 0, or -1 after a message, "fuse: out of
// memory" among them.
// The files of options (`templs`) and of arguments (`arg_templs`) are
// read in one walk, so that either kind may name the other.
int read_files_stage(fuse_args *args, const char *const *templs, const char *const *arg_templs,
                     place_list *pl);
// The environment's arguments, each at the place of its variable.
int read_env_stage(fuse_args *args, const struct vantok_opt_env *env, place_list *pl);
int rename_stage(fuse_args *args, const struct vantok_opt_rename *renames, place_list *pl);

// The last-stage check of the start-up call: over every stage's table and
// docs (a stage of docs only adds nothing), the pass list and `also`, a
// template the call knows itself (NULL: none). With `source_at`, the
// first non-option is the source, which is neither named nor judged, and
// *source_at is where it stands (-1: there is none), whatever the check
// finds. `pl` (NULL: none) holds the places of `args`. 0, or -1 after its
// messages.
int check_stages(const fuse_args *args, const struct vantok_stage *stages, size_t n_stages,
                 const char *const *pass, const char *also, int *source_at, const place_list *pl);

} // namespace vantok_impl
