/* vantok_example.c - the start-up of a file-system program in stages:
 * options from files and old names renamed first, then its own options,
 * from a table of its own that is documented once, then a check that
 * every option left is one the mount takes, then the library's with
 * fuse_parse_cmdline; then it shows what was parsed. */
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
};

static char default_root[] = "/srv/demo";

enum { CACHE_NONE, CACHE_AUTO, CACHE_ALWAYS };

/* The defaults, once: the parse starts from them, and --help shows them,
 * whatever else the command line holds. */
static const struct demo_config demo_defaults = {0, default_root, 8080, 0, CACHE_AUTO, 64 << 20, 0};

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
    /* Read before this table, by vantok_opt_read_files: a row only to be
     * documented with the rest. */
    FUSE_OPT_KEY("--config=%s", FUSE_OPT_KEY_DISCARD),
    VANTOK_OPT_MOUNT_HELPER, /* fstab's _netdev, nofail, x-systemd.* ... */
    FUSE_OPT_END};

/* The table's documentation, once: --help and the manual page come from
 * it, and --help fails when a row has none. Neither a default nor a range
 * is written here: the help reads them from the record and the table. */
static const struct vantok_opt_doc demo_docs[] = {
    {"uid=%u",                    "N",    "owner of every file"               },
    {"root=%s",                   "DIR",  "directory to serve"                },
    {"-p %u",                     "PORT", "port of the control socket"        },
    {"--port=%u",                 "PORT", NULL                                },
    {"cache=%{none|auto|always}", NULL,   "caching of file contents"          },
    {"cache_size=%{size:1M..}",   NULL,   "memory for cached blocks"          },
    {"direct_io=%{bool}",         NULL,   "bypass the page cache"             },
    {"-v",                        NULL,   "say more"                          },
    {"--verbose",                 NULL,   NULL                                },
    {"--config=%s",               "FILE", "read options from FILE, one a line"},
    VANTOK_OPT_DOC_END
};

/* The options that name a file of options, and the old names. */
static const char *const demo_files[] = {"--config=%s", NULL};
static const struct vantok_opt_rename demo_renames[] = {
    {"directory=%s", "root=%s"},
    {"big_writes",   NULL     },
    {NULL,           NULL     }
};

/* What is left for the mount may hold only the mount's own options. */
static const struct fuse_opt *const demo_stages[] = {demo_opts, NULL};
static const char *const demo_pass[] = {VANTOK_MOUNT_OPTIONS, NULL};

/* The program's block, then the module's: what the completion scripts
 * offer. */
static void demo_blocks(struct vantok_help_block blocks[3]) {
    blocks[0].heading = "demo options:";
    blocks[0].docs = demo_docs;
    blocks[1].heading = "vantok options:";
    blocks[1].docs = vantok_cmdline_docs();
    blocks[2].heading = NULL;
    blocks[2].docs = NULL;
}

/* The same blocks with the program's defaults: what --help shows, in one
 * column. The module's block has no record of values, so no defaults. */
static int usage(const char *prog) {
    struct vantok_record records[3];
    records[0].heading = "demo options:";
    records[0].opts = demo_opts;
    records[0].docs = demo_docs;
    records[0].data = &demo_defaults;
    records[1].heading = "vantok options:";
    records[1].opts = NULL;
    records[1].docs = vantok_cmdline_docs();
    records[1].data = NULL;
    records[2].heading = NULL;
    records[2].opts = NULL;
    records[2].docs = NULL;
    records[2].data = NULL;
    printf("usage: %s [options] <mountpoint>\n\n", prog);
    return vantok_opt_help_records(stdout, records);
}

int main(int argc, char *argv[]) {
    static const char *const modes[] = {"none", "auto", "always"};
    struct fuse_args args = FUSE_ARGS_INIT(argc, argv);
    struct demo_config cfg = demo_defaults;
    struct fuse_cmdline_opts opts;
    int status = 1;
    int i;

    opts.mountpoint = NULL;
    /* The build's own use, not a user's option: "--completion SHELL"
     * writes that shell's completion script (vantok_add_completion runs
     * it so), from the same docs as --help. */
    if (argc == 3 && strcmp(argv[1], "--completion") == 0) {
        struct vantok_help_block blocks[3];
        demo_blocks(blocks);
        return vantok_opt_completion(stdout, argv[2], "vantok_example", blocks) ? 1 : 0;
    }
    /* Each stage leaves what it does not know for the next; a failed one
     * has already said what was wrong. The check names a misused or
     * mistyped option before fuse_parse_cmdline could blame the mount
     * point for it. */
    if (vantok_opt_read_files(&args, demo_files) != 0) goto out;
    if (vantok_opt_rename(&args, demo_renames) != 0) goto out;
    if (fuse_opt_parse(&args, &cfg, demo_opts, NULL) != 0) goto out;
    if (vantok_opt_check_args(&args, demo_stages, demo_pass) != 0) goto out;
    if (fuse_parse_cmdline(&args, &opts) != 0) goto out;
    status = 0;
    if (opts.show_help) {
        if (usage(args.argv[0]) != 0) status = 1;
        /* The docs are checked where they are used: a test that runs
         * --help fails when they drift from the table, and a mount never
         * does. */
        if (vantok_opt_check_docs(demo_opts, demo_docs) != 0) status = 1;
    } else if (opts.show_version) {
        printf("demo version 1.0\n");
        printf("vantok version %s\n", fuse_pkgversion());
        fuse_lowlevel_version();
    } else {
        printf("demo options:\n");
        printf("  uid:              %u\n", cfg.uid);
        printf("  root:             %s\n", cfg.root);
        printf("  port:             %u\n", cfg.port);
        printf("  cache:            %s\n", modes[cfg.cache]);
        printf("  cache_size:       %llu\n", (unsigned long long)cfg.cache_size);
        printf("  direct_io:        %d\n", cfg.direct_io);
        printf("  verbose:          %d\n", cfg.verbose);
        printf("command line:\n");
        printf("  mountpoint:       %s\n", opts.mountpoint ? opts.mountpoint : "(none)");
        printf("  debug:            %d\n", opts.debug);
        printf("  foreground:       %d\n", opts.foreground);
        printf("  singlethread:     %d\n", opts.singlethread);
        printf("  nodefault_fsname: %d\n", opts.nodefault_fsname);
        printf("arguments for the mount:\n");
        for (i = 0; i < args.argc; i++)
            printf("  %s\n", args.argv[i]);
    }
out:
    if (cfg.root != default_root) free(cfg.root); /* the default is not the parser's to free */
    free(opts.mountpoint);
    fuse_opt_free_args(&args);
    return status;
}
