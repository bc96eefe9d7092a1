/* c_opt_test.c - a C99 file system's own option table, through <fuse.h>
 * alone: value templates, a key row and the list functions, with
 * everything released at the end. */
#include <fuse.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct tank_cfg {
    unsigned long quota;
    char *pool;
    int port;
    int compress;
};

enum { KEY_SNAPSHOT = 1 };

#define TANK_OPT(t, field, value)                                                                  \
    { t, offsetof(struct tank_cfg, field), value }

static const struct fuse_opt tank_opts[] = {TANK_OPT("quota=%lu", quota, 0),
                                            TANK_OPT("pool=%s", pool, 0),
                                            TANK_OPT("-P %d", port, 0),
                                            TANK_OPT("--compress", compress, 1),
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
    char *argv[] = {"tankfs",    "-o",   "quota=1048576,pool=tank\\,a,snapshot=daily,ro",
                    "-P",        "4000", "--compress",
                    "/mnt/tank", NULL};
    struct fuse_args args = FUSE_ARGS_INIT(7, argv);
    struct tank_cfg cfg = {0, "default-pool", 0, 0};
    char *items = NULL;

    check(fuse_opt_parse(&args, &cfg, tank_opts, tank_proc) == 0, "parse succeeds");
    check(cfg.quota == 1048576UL && cfg.port == 4000 && cfg.compress == 1, "numbers and flag");
    check(cfg.pool != NULL && strcmp(cfg.pool, "tank,a") == 0, "string value, unescaped");
    check(snapshots == 1, "key row reached the processor");
    check(args.argc == 3 && strcmp(args.argv[1], "-oro") == 0 &&
              strcmp(args.argv[2], "/mnt/tank") == 0 && args.argv[3] == NULL,
          "consumed options left the list");
    check(fuse_opt_insert_arg(&args, 1, "-f") == 0 && args.argc == 4 &&
              strcmp(args.argv[1], "-f") == 0,
          "insert");
    check(fuse_opt_match(tank_opts, "quota=5") == 1 && fuse_opt_match(tank_opts, "-P") == 1 &&
              fuse_opt_match(tank_opts, "quota") == 0,
          "match");
    check(fuse_opt_add_opt_escaped(&items, "a,b") == 0 && strcmp(items, "a\\,b") == 0, "escaped");
    free(items);
    free(cfg.pool);
    fuse_opt_free_args(&args);

    if (failures) return 1;
    printf("c_opt: all checks passed\n");
    return 0;
}
