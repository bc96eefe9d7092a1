/* mdoc_demo.c - a file system's small program for its manual page: with
 * --mdoc it writes the OPTIONS subsections of its docs and of the
 * module's, with its defaults, else their help. The build runs it through
 * vantok_add_mdoc_fragment; the descriptions hold what roff would misread
 * unless it is escaped. */
#include <vantok.h>

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* Ties a table of option templates, their descriptions and a record of default values together,
   and hands them to the library to print. Each table row names a field of this struct by its
   offset, and each description repeats its row's template text, so a changed template has to
   change in both arrays. No command line is parsed into the struct here: main fills one constant
   copy with defaults, and the printing calls get it beside the two arrays. */
struct demo_config {
    unsigned uid;
    char *root;
    int port;
    /* Index of the chosen name in none|auto|always, counted from 0, so reordering the names in the
       template changes what a stored number means. */
    int cache;
    /* A size kind stores a 64-bit value, so a narrower field here would be overrun. */
    uint64_t cache_size;
    char *cache_dir;
    int verbose;
    /* A bool kind stores a whole int, 0 or 1. */
    int direct_io;
    /* Index into error|warn|info, so 1 is warn. */
    int log;
    char *password;
    int internal;
};

/* A writable array rather than a literal, since the field that points to it is a plain char *. */
static char default_root[] = "/srv/demo";

/* The value matters to rows without a conversion, such as "-v", which store it in the field.
   Nothing here checks the field's type against the template. */
#define DEMO_OPT(t, field, value)                                                                  \
    { t, offsetof(struct demo_config, field), value }
/* Two spellings of an option, such as "-v" and "--verbose", share one field. FUSE_OPT_END must
   stay last, as it stops the walk over the rows. */
static const struct fuse_opt demo_opts[] = {DEMO_OPT("uid=%u", uid, 0),
                                            DEMO_OPT("root=%s", root, 0),
                                            DEMO_OPT("-p %{int:1..65535}", port, 0),
                                            DEMO_OPT("--port=%{int:1..65535}", port, 0),
                                            DEMO_OPT("cache=%{none|auto|always}", cache, 0),
                                            DEMO_OPT("cache_size=%{size:1M..1G}", cache_size, 0),
                                            DEMO_OPT("--cache-directory=%s", cache_dir, 0),
                                            DEMO_OPT("-v", verbose, 1),
                                            DEMO_OPT("--verbose", verbose, 1),
                                            DEMO_OPT("direct_io=%{bool}", direct_io, 0),
                                            DEMO_OPT("--log=%{error|warn|info}", log, 0),
                                            DEMO_OPT("password=%{secret}", password, 0),
                                            FUSE_OPT_KEY("x-%s", FUSE_OPT_KEY_DISCARD),
                                            DEMO_OPT("--internal", internal, 1),
                                            FUSE_OPT_END};

/* No default is written here: the page shows each from the record. */
static const struct vantok_opt_doc demo_docs[] = {
    {"uid=%u",                    "N",    "Owner of every file."                                 },
    {"root=%s",                   "DIR",  "Directory to serve, such as C:\\srv on a shared disk."},
    {"-p %{int:1..65535}",        "PORT", "Port of the control socket."                          },
    {"--port=%{int:1..65535}",    NULL,   NULL                                                   },
    {"cache=%{none|auto|always}", "MODE", "How much to cache: none, auto or always!"             },
    {"cache_size=%{size:1M..1G}", NULL,   "Memory for cached blocks."                            },
    {"--cache-directory=%s",      "DIR",
     "Where cached blocks are kept, a directory on a local disk with room for every block that "
     "the cache may hold. .cache under the root if unset."                                       },
    {"-v",                        NULL,   "Say more? Every request is logged, as with -d."       },
    {"--verbose",                 NULL,   NULL                                                   },
    {"direct_io=%{bool}",         NULL,   "Bypass the page cache."                               },
    {"--log=%{error|warn|info}",  NULL,   "How much to log."                                     },
    {"password=%{secret}",        NULL,   "The password of the share."                           },
    {"x-%s",                      NULL,   "Dropped. 'x-' words are fstab's own."                 },
    {"--internal",                NULL,   ""                                                     },
    VANTOK_OPT_DOC_END
};

int main(int argc, char *argv[]) {
    /* Values go by position, so they must follow the order of the struct's fields. 64 << 20 is
       67108864, or 64M, within the row's 1M..1G. */
    const struct demo_config defaults = {1000, default_root, 8080, 1, 64 << 20, NULL, 0, 0,
                                         1,    NULL,         0};
    /* The module's record has descriptions but no table or defaults, and the all-NULL row ends the
       list. */
    const struct vantok_record records[] = {
        {"demo options:",   demo_opts, demo_docs,             &defaults},
        {"vantok options:", NULL,      vantok_cmdline_docs(), NULL     },
        {NULL,              NULL,      NULL,                  NULL     }
    };
    /* The program's subsection, then the module's: one page. */
    if (argc > 1 && strcmp(argv[1], "--mdoc") == 0)
        return vantok_opt_mdoc_records(stdout, records) ? 1 : 0;
    /* Reached with no argument or any first argument but "--mdoc"; a nonzero result becomes exit
       status 1. */
    return vantok_opt_help_records(stdout, records) ? 1 : 0;
}
