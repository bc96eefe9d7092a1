/* c11_rows_test.c - a C11 file system's table written with the checked
 * row macros: it compiles, and parses as written. */
#include <fuse.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The field types follow the rows: lld needs long long, zu size_t, the size kind uint64_t, seconds
   double, while bool and choice both store into an int. */
struct sync_cfg {
    unsigned interval;
    char *remote;
    long long limit;
    size_t batch;
    int quiet;
    uint64_t buffer;
    int mode;
    double timeout;
    char *token;
};

/* Two pairs of rows share a field: "remote=" and "-R " both store remote, "-q" and "--quiet=" both
   store quiet. The "ro" row stores nothing and keeps the item in the argument list. */
static const struct fuse_opt sync_opts[] = {
    VANTOK_OPT_CONV(struct sync_cfg, "interval=", u, interval),
    VANTOK_OPT_CONV(struct sync_cfg, "remote=", s, remote),
    VANTOK_OPT_CONV(struct sync_cfg, "-R ", s, remote),
    VANTOK_OPT_CONV(struct sync_cfg, "--limit=", lld, limit),
    VANTOK_OPT_CONV(struct sync_cfg, "batch=", zu, batch),
    VANTOK_OPT_SET(struct sync_cfg, "-q", quiet, 1),
    VANTOK_OPT_KIND(struct sync_cfg, "--quiet=%{bool}", bool, quiet),
    VANTOK_OPT_KIND(struct sync_cfg, "buffer=%{size:4K..}", size, buffer),
    VANTOK_OPT_KIND(struct sync_cfg, "mode=%{push|pull|both}", choice, mode),
    VANTOK_OPT_KIND(struct sync_cfg, "timeout=%{seconds}", seconds, timeout),
    VANTOK_OPT_KIND(struct sync_cfg, "token=%{secret}", secret, token),
    FUSE_OPT_KEY("ro", FUSE_OPT_KEY_KEEP),
    FUSE_OPT_END};

/* Eleven rows that store, the "ro" row and the end row make 13; a new row has to change this
   number too. */
_Static_assert(sizeof(sync_opts) / sizeof(sync_opts[0]) == 13, "one row per line");
_Static_assert(VANTOK_KIND_CODE_choice != 0, "a kind row's value is its kind's code");

/* A row made for one kind whose template ends in another: C cannot see
 * into the template, so the parser refuses the table when it reads it. */
static const struct fuse_opt mismatched_opts[] = {
    VANTOK_OPT_KIND(struct sync_cfg, "quiet=%{int}", bool, quiet),
    FUSE_OPT_END};

int main(void) {
    /* The C literal \\, reaches the parser as a backslash and a comma, which keeps the comma
       inside the token instead of ending the item there. */
    char *argv[] = {"syncfs",     "-o",         "interval=30,batch=64,ro,buffer=1M,mode=pull,token=s3cr\\,et",
                    "-R",         "host:/data", "--limit=-1",
                    "-q",         "-o",         "timeout=1.5m",
                    "--quiet=no", "/mnt/sync",  NULL};
    /* 11 counts the strings without the closing NULL. */
    struct fuse_args args = FUSE_ARGS_INIT(11, argv);
    struct sync_cfg cfg = {0, NULL, 0, 0, 0, 0, 0, 0, NULL};
    /* -q stores 1 and the later --quiet=no puts back 0. pull is 1 because choices count from 0 in
       template order, and 1.5m is 90 seconds. Three arguments remain: the program, the kept ro as
       "-oro", and the mount point. Each pointer is tested before strcmp reads it, and argc before
       argv[1] and argv[2]. */
    int ok = fuse_opt_parse(&args, &cfg, sync_opts, NULL) == 0 && cfg.interval == 30 &&
             cfg.remote && strcmp(cfg.remote, "host:/data") == 0 && cfg.limit == -1 &&
             cfg.batch == 64 && cfg.quiet == 0 && cfg.buffer == 1048576 && cfg.mode == 1 &&
             cfg.timeout == 90 && cfg.token && strcmp(cfg.token, "s3cr,et") == 0 &&
             args.argc == 3 &&
             strcmp(args.argv[1], "-oro") == 0 && strcmp(args.argv[2], "/mnt/sync") == 0;
    {
        /* 1 reads well as an int, so the refusal must come from the row and not from the value. */
        char *none[] = {"syncfs", "-o", "quiet=1", NULL};
        struct fuse_args bad = FUSE_ARGS_INIT(3, none);
        struct sync_cfg other = {0, NULL, 0, 0, 0, 0, 0, 0, NULL};
        if (fuse_opt_parse(&bad, &other, mismatched_opts, NULL) != -1 || other.quiet != 0) {
            fprintf(stderr, "FAIL: a bool row whose template ends in %%{int} was read\n");
            ok = 0;
        }
    }
    /* Either string may still be NULL if the parse failed early, which free accepts. */
    free(cfg.remote);
    free(cfg.token);
    fuse_opt_free_args(&args);
    if (!ok) {
        fprintf(stderr, "FAIL: the checked table did not parse as written\n");
        return 1;
    }
    printf("c11_rows: parsed as written\n");
    return 0;
}
