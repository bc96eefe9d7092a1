/* c_opt_test.c - a C99 file system's own option table, through <fuse.h>
 * alone: value templates (a floating one too), a key row, the list
 * functions and the version macros, with everything released at the end. */
#include <fuse.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* One parse fills this record from templates that cover integer, string, flag and floating fields,
   while a key row goes to a processor function instead. main then checks the record, the arguments
   left over, the version macros and the list functions on the same table. The strings and the list
   are freed last, after the checks that read them. */
struct tank_cfg {
    unsigned long quota;
    char *pool;
    int port;
    int compress;
    double timeout;
    float ratio;
};

enum { KEY_SNAPSHOT = 1 };

/* The offset tells the parser which field to write. The value is stored by a template without a
   conversion, as --compress stores 1; the % rows store what they parse, so they pass 0. */
#define TANK_OPT(t, field, value)                                                                  \
    { t, offsetof(struct tank_cfg, field), value }

static const struct fuse_opt tank_opts[] = {TANK_OPT("quota=%lu", quota, 0),
                                            TANK_OPT("pool=%s", pool, 0),
                                            TANK_OPT("-P %d", port, 0),
                                            TANK_OPT("--compress", compress, 1),
                                            TANK_OPT("--timeout=%lf", timeout, 0),
                                            TANK_OPT("ratio=%f", ratio, 0),
                                            FUSE_OPT_KEY("snapshot=", KEY_SNAPSHOT),
                                            FUSE_OPT_END};

static int failures;
static int snapshots;

static void check(int ok, const char *what) {
    if (!ok) {
        fprintf(stderr, "FAIL: %s\n", what);
        failures++;
    }
}

/* Returning 0 drops the argument, -1 fails the parse and 1 keeps it. snapshot=daily is dropped,
   while ro and /mnt/tank match no row and are kept. */
static int tank_proc(void *data, const char *arg, int key, struct fuse_args *outargs) {
    (void)data;
    (void)outargs;
    if (key == KEY_SNAPSHOT) {
        snapshots++;
        return strcmp(arg, "snapshot=daily") == 0 ? 0 : -1;
    }
    return 1;
}

int main(void) {
    char *argv[] = {"tankfs",
                    "-o",
                    "quota=1048576,pool=tank\\,a,snapshot=daily,ro,ratio=.5",
                    "-P",
                    "4000",
                    "--compress",
                    "--timeout=2.5e1",
                    "/mnt/tank",
                    NULL};
    struct fuse_args args = FUSE_ARGS_INIT(8, argv);
    /* pool starts as a literal, so free(cfg.pool) below needs a pool= item on the command line to
       have replaced it with an allocated string. */
    struct tank_cfg cfg = {0, "default-pool", 0, 0, 0.0, 0.0f};
    char *items = NULL;

    check(fuse_opt_parse(&args, &cfg, tank_opts, tank_proc) == 0, "parse succeeds");
    check(cfg.quota == 1048576UL && cfg.port == 4000 && cfg.compress == 1, "numbers and flag");
    /* 25 and 0.5 are exact in binary, so comparing with == is sound here. */
    check(cfg.timeout == 25.0 && cfg.ratio == 0.5f, "floating values");
#if FUSE_VERSION < FUSE_MAKE_VERSION(3, 7)
    check(0, "FUSE_VERSION serves the log hook's level");
#endif
    check(fuse_version() == FUSE_VERSION && fuse_version() == 307, "interface level");
    /* Without parentheses around the argument, 2 + 1 * 100 + 7 would give 109 instead of 307. */
    check(FUSE_MAKE_VERSION(2 + 1, 7) == 307, "version macro's arguments in parentheses");
    check(fuse_pkgversion() != NULL &&
              strspn(fuse_pkgversion(), "0123456789.") == strlen(fuse_pkgversion()),
          "package version");
    check(cfg.pool != NULL && strcmp(cfg.pool, "tank,a") == 0, "string value, unescaped");
    check(snapshots == 1, "key row reached the processor");
    check(args.argc == 3 && strcmp(args.argv[1], "-oro") == 0 &&
              strcmp(args.argv[2], "/mnt/tank") == 0 && args.argv[3] == NULL,
          "consumed options left the list");
    check(fuse_opt_insert_arg(&args, 1, "-f") == 0 && args.argc == 4 &&
              strcmp(args.argv[1], "-f") == 0,
          "insert");
    /* "-P" matches the "-P %d" row without its value, but "quota" lacks the = that belongs to its
       template. */
    check(fuse_opt_match(tank_opts, "quota=5") == 1 && fuse_opt_match(tank_opts, "-P") == 1 &&
              fuse_opt_match(tank_opts, "quota") == 0,
          "match");
    /* Starting from a NULL string, the call allocates the list and puts a backslash before the
       comma, so a,b stays one item. */
    check(fuse_opt_add_opt_escaped(&items, "a,b") == 0 && strcmp(items, "a\\,b") == 0, "escaped");
    free(items);
    free(cfg.pool);
    fuse_opt_free_args(&args);

    if (failures) return 1;
    printf("c_opt: all checks passed\n");
    return 0;
}
