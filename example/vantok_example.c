/* vantok_example.c - a file system's whole start-up from one description
 * of it: its options in a table documented once, a config file, old
 * names, a rule, a variable of the environment and a source before the
 * mount point, all run by vantok_start; then it shows what was parsed. */
#include <fuse.h>
#include <fuse_lowlevel.h>
#include <vantok.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The file system's own settings, with their defaults. */
struct demo_config {
    unsigned uid;
    char *root;
    unsigned port;
    int verbose;
    int cache; /* an index into the names of "cache=%{none|auto|always}" */
    uint64_t cache_size;
    int direct_io;
    char *password;
};

static char default_root[] = "/srv/demo";

/* Checked rows: the table does not compile if a conversion or a kind
 * does not fit its field ("%u" into a char *, say). The kinds read the
 * cache mode, the size and the bool, and name what is wrong with a bad
 * one, so no code of the program's reads them. */
static const struct fuse_opt demo_opts[] = {
    VANTOK_OPT_CONV(struct demo_config, "uid=", u, uid),
    VANTOK_OPT_CONV(struct demo_config, "root=", s, root),
    VANTOK_OPT_CONV(struct demo_config, "-p ", u, port),
    VANTOK_OPT_CONV(struct demo_config, "--port=", u, port),
    VANTOK_OPT_SET(struct demo_config, "-v", verbose, 1),
    VANTOK_OPT_SET(struct demo_config, "--verbose", verbose, 1),
    VANTOK_OPT_KIND(struct demo_config, "cache=%{none|auto|always}", choice, cache),
    VANTOK_OPT_KIND(struct demo_config, "cache_size=%{size:1M..}", size, cache_size),
    VANTOK_OPT_KIND(struct demo_config, "direct_io=%{bool}", bool, direct_io),
    VANTOK_OPT_KIND(struct demo_config, "password=%{secret}", secret, password),
    /* Read before this table, by the file stage: rows only to be
     * documented with the rest. */
    FUSE_OPT_KEY("--config=%s", FUSE_OPT_KEY_DISCARD),
    FUSE_OPT_KEY("--dump-config", FUSE_OPT_KEY_DISCARD),
    VANTOK_OPT_MOUNT_HELPER, /* fstab's _netdev, nofail, x-systemd.* ... */
    FUSE_OPT_END};

/* The table's documentation, once: --help, the manual page and the
 * completion scripts come from it. Neither a default nor a range is
 * written here: the help reads them from the record and the table. */
static const struct vantok_opt_doc demo_docs[] = {
    {"uid=%u",                    "N",    "owner of every file"                   },
    {"root=%s",                   "DIR",  "directory to serve"                    },
    {"-p %u",                     "PORT", "port of the control socket"            },
    {"--port=%u",                 "PORT", NULL                                    },
    {"cache=%{none|auto|always}", NULL,   "caching of file contents"              },
    {"cache_size=%{size:1M..}",   NULL,   "memory for cached blocks"              },
    {"direct_io=%{bool}",         NULL,   "bypass the page cache"                 },
    {"password=%{secret}",        NULL,   "the source's password"                 },
    {"-v",                        NULL,   "say more"                              },
    {"--verbose",                 NULL,   NULL                                    },
    {"--config=%s",               "FILE", "read options from FILE, one a line"    },
    {"--dump-config",             NULL,   "write the options in effect, then exit"},
    VANTOK_OPT_DOC_END
};

static const char *const demo_files[] = {"--config=%s", NULL};
static const struct vantok_opt_rename demo_renames[] = {
    {"directory=%s", "root=%s"},
    {"big_writes",   NULL     },
    {NULL,           NULL     }
};
static const char *const demo_pass[] = {VANTOK_MOUNT_OPTIONS, NULL};
/* Bypassing the page cache and choosing how it caches do not go together. */
static const struct vantok_opt_rule demo_rules[] = {
    {VANTOK_RULE_EXCLUSIVE, "direct_io=%{bool}", "cache=%{none|auto|always}"},
    {0,                     NULL,                NULL                       }
};
static const struct vantok_opt_env demo_env[] = {
    {"DEMO_PASSWORD", "password=%{secret}"},
    {NULL,            NULL                }
};

static struct demo_config cfg = {0, default_root, 8080, 0, 1, 64 << 20, 0, NULL};

static const struct vantok_stage demo_stages[] = {
    {"demo options:", demo_opts, demo_docs, &cfg, NULL},
    {NULL,            NULL,      NULL,      NULL, NULL}
};

static const struct vantok_program demo = {sizeof demo,
                                           "vantok_example",
                                           "1.0",
                                           "[options] <source> <mountpoint>",
                                           demo_stages,
                                           demo_files,
                                           demo_renames,
                                           demo_pass,
                                           "--dump-config",
                                           VANTOK_START_SOURCE,
                                           demo_rules,
                                           demo_env,
                                           NULL};

static void show(const char *source, const struct fuse_cmdline_opts *opts,
                 const struct fuse_args *args) {
    static const char *const modes[] = {"none", "auto", "always"};
    int i;
    printf("demo options:\n  uid:        %u\n  root:       %s\n  port:       %u\n", cfg.uid,
           cfg.root, cfg.port);
    printf("  cache:      %s\n  cache_size: %llu\n  direct_io:  %d\n  verbose:    %d\n",
           modes[cfg.cache], (unsigned long long)cfg.cache_size, cfg.direct_io, cfg.verbose);
    printf("  password:   %s\n", cfg.password ? "(given)" : "(none)");
    printf("command line:\n  source:     %s\n  mountpoint: %s\n", source, opts->mountpoint);
    printf("  debug:      %d\n  foreground: %d\n", opts->debug, opts->foreground);
    printf("arguments for the mount:\n");
    for (i = 0; i < args->argc; i++)
        printf("  %s\n", args->argv[i]);
}

int main(int argc, char *argv[]) {
    struct fuse_args args = FUSE_ARGS_INIT(argc, argv);
    struct fuse_cmdline_opts opts;
    char *source;
    int rc;

    /* The build's own use, not a user's option: "--completion SHELL"
     * writes that shell's completion script (vantok_add_completion runs
     * it so), from the same docs as --help. */
    if (argc == 3 && strcmp(argv[1], "--completion") == 0)
        return vantok_program_completion(stdout, argv[2], &demo) ? 1 : 0;
    /* And "--mdoc", the OPTIONS list of its manual page (vantok_add_mdoc_fragment). */
    if (argc == 2 && strcmp(argv[1], "--mdoc") == 0)
        return vantok_program_mdoc(stdout, &demo) ? 1 : 0;
    /* A test's: the docs have not drifted from the table. */
    if (argc == 2 && strcmp(argv[1], "--check-docs") == 0)
        return vantok_opt_check_docs(demo_opts, demo_docs) ? 1 : 0;

    /* 0: mount; 1: the help, the version or the dump is written; -1: a
     * message has said what was wrong. */
    rc = vantok_start(&args, &demo, &opts, &source);
    if (rc == 0) show(source, &opts, &args);
    /* ... serve cfg.root from the source on opts.mountpoint ... */

    if (cfg.root != default_root) free(cfg.root); /* the default is not the parser's to free */
    free(cfg.password);
    free(source);
    free(opts.mountpoint);
    fuse_opt_free_args(&args);
    return rc < 0 ? 1 : 0;
}
