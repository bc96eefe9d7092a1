/* mdoc_demo.c - a file system's small program for its manual page: with
 * --mdoc it writes the OPTIONS lists of its docs and of the module's,
 * else their help. The build runs it through vantok_add_mdoc_fragment;
 * the descriptions hold what roff would misread unless it is escaped. */
#include <vantok.h>

#include <stdio.h>
#include <string.h>

static const struct vantok_opt_doc demo_docs[] = {
    {"uid=%u",               "N",    "Owner of every file. Defaults to the user who mounts."        },
    {"root=%s",              "DIR",  "Directory to serve, such as C:\\srv on a shared disk."        },
    {"-p %u",                "PORT", "Port of the control socket."                                  },
    {"--port=%u",            NULL,   NULL                                                           },
    {"cache=%s",             "MODE", "How much to cache: none, auto or always! The default is auto."},
    {"--cache-directory=%s", "DIR",
     "Where cached blocks are kept, a directory on a local disk with room for every block that "
     "the cache may hold. .cache under the root if unset."                                          },
    {"-v",                   NULL,   "Say more? Every request is logged, as with -d."               },
    {"--verbose",            NULL,   NULL                                                           },
    {"direct_io=%{bool}",    NULL,   "Bypass the page cache."                                       },
    {"--log=%{error|warn|info}", NULL, "How much to log."                                           },
    {"x-%s",                 NULL,   "Dropped. 'x-' words are fstab's own."                         },
    {"--internal",           NULL,   ""                                                             },
    VANTOK_OPT_DOC_END
};

int main(int argc, char *argv[]) {
    const struct vantok_help_block blocks[] = {
        {"demo options:",   demo_docs            },
        {"vantok options:", vantok_cmdline_docs()},
        {NULL,              NULL                 }
    };
    if (argc > 1 && strcmp(argv[1], "--mdoc") == 0) {
        /* The program's list, then the module's: the page shows them as one. */
        if (vantok_opt_mdoc(stdout, demo_docs) != 0) return 1;
        return vantok_opt_mdoc(stdout, vantok_cmdline_docs()) ? 1 : 0;
    }
    return vantok_opt_help_blocks(stdout, blocks) ? 1 : 0;
}
