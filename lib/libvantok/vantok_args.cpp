// vantok_args.cpp - building argument lists and "-o" strings outside a
// parse: add, insert, append an item (escaped or not), and release.

#include "vantok_opt_internal.h"

#include <climits>
#include <cstdlib>
#include <cstring>

size_t vantok_impl::list_slots(size_t n) {
    if (n <= 8) return 8;
    size_t step = 1; // an eighth of the largest power of two up to n
    while (step <= n / 16)
        step *= 2;
    return (n + step - 1) / step * step;
}

void vantok_impl::free_list(char **argv, int argc) {
    if (!argv) return;
    for (int i = 0; i < argc; i++)
        std::free(argv[i]);
    std::free(argv);
}

extern "C" int fuse_opt_insert_arg(fuse_args *args, int pos, const char *arg) {
    if (!args || !arg || args->argc < 0 || args->argc >= INT_MAX - 1) return -1;
    int argc = args->argv ? args->argc : 0;
    if (pos < 0 || pos > argc) return -1;
    char *copy = strdup(arg);
    if (!copy) return -1;
    // Rounded up, so that a run of appends reallocates only now and then,
    // while a vector of any size still gets the room it needs.
    size_t slots = vantok_impl::list_slots(size_t(argc) + 2);
    char **argv;
    if (args->allocated) {
        argv = static_cast<char **>(std::realloc(args->argv, slots * sizeof(char *)));
        if (!argv) {
            std::free(copy);
            return -1;
        }
    } else {
        // The caller's vector and strings stay theirs: take copies of both.
        argv = static_cast<char **>(std::calloc(slots, sizeof(char *)));
        bool ok = argv != nullptr;
        for (int i = 0; ok && i < argc; i++)
            ok = !args->argv[i] || (argv[i] = strdup(args->argv[i])) != nullptr;
        if (!ok) {
            vantok_impl::free_list(argv, argc);
            std::free(copy);
            return -1;
        }
    }
    std::memmove(argv + pos + 1, argv + pos, size_t(argc - pos) * sizeof(char *));
    argv[pos] = copy;
    argv[argc + 1] = nullptr;
    args->argv = argv;
    args->argc = argc + 1;
    args->allocated = 1;
    return 0;
}

extern "C" int fuse_opt_add_arg(fuse_args *args, const char *arg) {
    if (!args) return -1;
    return fuse_opt_insert_arg(args, args->argv ? args->argc : 0, arg);
}

// Appends `opt` to *opts as one more item, escaped if asked.
static int append_item(char **opts, const char *opt, bool escape) {
    if (!opts || !opt) return -1;
    size_t len = std::strlen(opt), add = len;
    if (escape)
        for (const char *p = opt; *p; p++)
            add += vantok_impl::is_special(*p);
    size_t have = *opts ? std::strlen(*opts) + 1 : 0; // with the joining ','
    auto s = static_cast<char *>(std::realloc(*opts, have + add + 1));
    if (!s) return -1;
    char *w = s + have;
    if (have) w[-1] = ',';
    if (add == len) {
        std::memcpy(w, opt, len + 1);
    } else {
        for (const char *p = opt; *p; p++) {
            if (vantok_impl::is_special(*p)) *w++ = '\\';
            *w++ = *p;
        }
        *w = '\0';
    }
    *opts = s;
    return 0;
}

extern "C" int fuse_opt_add_opt(char **opts, const char *opt) {
    return append_item(opts, opt, false);
}

extern "C" int fuse_opt_add_opt_escaped(char **opts, const char *opt) {
    return append_item(opts, opt, true);
}

extern "C" void fuse_opt_free_args(fuse_args *args) {
    if (!args) return;
    if (args->allocated) vantok_impl::free_list(args->argv, args->argc);
    args->argc = 0;
    args->argv = nullptr;
    args->allocated = 0;
}
