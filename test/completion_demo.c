/* completion_demo.c - a file system's small program for its completion
 * scripts: given a shell, it writes that shell's script for "demofs" from
 * its docs and the module's. The docs hold every kind of form, a hidden
 * entry, a description longer than a line that is cut inside a UTF-8
 * character, and descriptions that would run commands if a script took
 * them for code. */
#include <vantok.h>

#include <stdio.h>

static const struct vantok_opt_doc demo_docs[] = {
    {"uid=%u",                    "N",    "owner of every file"                            },
    {"root=%s",                   "DIR",  "directory to serve"                             },
    {"--root=%s",                 "DIR",  NULL                                             },
    {"-p %u",                     "PORT", "port of the control socket"                     },
    {"--port=%u",                 NULL,   NULL                                             },
    {"cache=%{none|auto|always}", NULL,   "how much to cache"                              },
    {"cache_size=%{size}",        NULL,
     "how much memory the cache may take, which is a"
     " lot: déjà vu"                                                                     },
    {"direct_io=%{bool}",         NULL,   "bypass the page cache"                          },
    {"--config=%s",               "FILE", "read options from FILE"                         },
    {"-C %s",                     "DIR",  "change to DIR first"                            },
    {"--log=%{error|warn|info}",  NULL,   "how much to log"                                },
    {"name=%s",                   "NAME", "the volume's name: '$(touch pwned-1)'"          },
    {"label=%s",                  NULL,   "a `touch pwned-2` label; $HOME \\n \\ 'q' \"d\""},
    {"x-%s",                      NULL,   "fstab's own words"                              },
    {"-v",                        NULL,   "say more"                                       },
    {"--verbose",                 NULL,   NULL                                             },
    {"--secret=%s",               NULL,   ""                                               },
    {"secret_item",               NULL,   NULL                                             },
    VANTOK_OPT_DOC_END
};

int main(int argc, char *argv[]) {
    const struct vantok_help_block blocks[] = {
        {"demo options:",   demo_docs            },
        {"vantok options:", vantok_cmdline_docs()},
        {NULL,              NULL                 }
    };
    if (argc != 2) {
        fprintf(stderr, "usage: %s bash|zsh|fish\n", argv[0]);
        return 2;
    }
    return vantok_opt_completion(stdout, argv[1], "demofs", blocks) ? 1 : 0;
}
