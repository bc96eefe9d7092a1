/* fuse_opt.h - the option parser: matches a command line against a table
 * of templates, fills a record and rewrites the argument list.
 *
 * Arguments. An argument that starts with '-' and is not just "-" is an
 * option; any other is a non-option. "--" ends the options: every later
 * argument is a non-option. "-o LIST" and "-oLIST" give a comma-separated
 * list of items; "\," is a comma inside an item, "\\" a backslash, and a
 * backslash before any other character stands for that character. Empty
 * items are skipped. "-o" may be repeated.
 *
 * Matching. A template that starts with '-' is matched against whole
 * options, any other against "-o" items (unescaped). A template that ends
 * in '=' matches anything that starts with it; any other must match
 * exactly. Non-options are never matched. Every matching row takes effect,
 * in table order:
 *   - a field row (offset >= 0) stores `value` into the int at `offset`
 *     in the data record;
 *   - a key row (offset -1) with FUSE_OPT_KEY_KEEP keeps the argument, one
 *     with FUSE_OPT_KEY_DISCARD drops it, and one with any other key hands
 *     it to the processor with that key.
 * An option or item that matches no row goes to the processor with
 * FUSE_OPT_KEY_OPT, and a non-option with FUSE_OPT_KEY_NONOPT. The
 * processor returns -1 to fail the parse, 0 to drop the argument and 1 to
 * keep it; with no processor, the argument is kept. An argument or item
 * is kept if any of its rows, or the processor, keeps it.
 *
 * The output list. argv[0] is the program name ("" when the input had
 * none), then what was kept, in its original order, and argv[argc] is
 * NULL. Kept "-o" items of one "-o" argument are joined into a single
 * argument "-oITEM,ITEM", each item escaped again (',' and '\' get a
 * backslash). "--" is kept only when a kept non-option follows it. The
 * output means the same when it is parsed again.
 *
 * Ownership. The parser never writes into the caller's vector or strings.
 * Every list it returns is allocated with malloc, string by string, and
 * is released with fuse_opt_free_args. */
#ifndef VANTOK_FUSE_OPT_H
#define VANTOK_FUSE_OPT_H

#include "fuse.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One row of an option table; a row with a NULL templ ends the table. */
struct fuse_opt {
    const char *templ;
    int offset; /* field row: position of an int in the data record; key row: -1 */
    int value;  /* field row: the value stored; key row: the key */
};

enum {
    FUSE_OPT_KEY_OPT = -1,
    FUSE_OPT_KEY_NONOPT = -2,
    FUSE_OPT_KEY_KEEP = -3,
    FUSE_OPT_KEY_DISCARD = -4
};

/* clang-format off */
#define FUSE_OPT_KEY(templ, key) {templ, -1, key}
#define FUSE_OPT_END             {NULL, 0, 0}
/* clang-format on */

/* The processor: `data` is the record being filled, `arg` the option,
 * unescaped item or non-option, and `outargs` the output list built so
 * far. It may append to `outargs` with fuse_opt_add_arg and must not
 * change it otherwise. Returns -1 (fail), 0 (drop) or 1 (keep). */
typedef int (*fuse_opt_proc_t)(void *data, const char *arg, int key, struct fuse_args *outargs);

/* Parses `args` against `opts` (may be NULL), filling `data` (may be NULL
 * when no field row matches) and calling `proc` (may be NULL). Returns 0
 * on success: `args` then holds a newly allocated output list, and the
 * old list was released if the parser owned it. Returns -1 on failure,
 * with a "fuse: " message on stderr where the command line is at fault;
 * `args` is then exactly as given and nothing is leaked. Fields and
 * processor effects that happened before the failure stay.
 * Cost: one pass, linear in the total size of the arguments and in the
 * number of table rows per argument. Memory: the output list, whose
 * strings are copies of what was kept, and one buffer of the size of the
 * "-o" list being read; at most about the size of the input in all. */
VANTOK_EXPORT int fuse_opt_parse(struct fuse_args *args, void *data, const struct fuse_opt opts[],
                                 fuse_opt_proc_t proc);

/* Adds a copy of `arg` to `args`, first copying a caller's vector into
 * one the parser owns. An option is placed before a "--" separator in
 * the list, so that it stays an option; anything else is appended.
 * Returns 0, or -1 with `args` unchanged.
 * Cost: linear in argc when `arg` is an option. */
VANTOK_EXPORT int fuse_opt_add_arg(struct fuse_args *args, const char *arg);

/* Sets *opts to a malloc'd copy of `opt` when *opts is NULL, and
 * otherwise appends "," and `opt` to the malloc'd string *opts. `opt` is
 * not escaped. Returns 0, or -1 with *opts unchanged. The caller frees
 * *opts. Cost: linear in the length of *opts and `opt`. */
VANTOK_EXPORT int fuse_opt_add_opt(char **opts, const char *opt);

/* Releases a list that the parser allocated (a caller's own vector is
 * left alone) and resets `args` to {0, NULL, 0}. Accepts NULL. */
VANTOK_EXPORT void fuse_opt_free_args(struct fuse_args *args);

#ifdef __cplusplus
}
#endif

#endif
