/* vantok_example_completion.c - the example's completion scripts, from the
 * very docs that its --help shows: the program is compiled here whole,
 * its main renamed, so that its static docs are in reach; given a shell,
 * this main writes that shell's script. */
#define main vantok_example_main
#include "vantok_example.c"
#undef main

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
    return vantok_opt_completion(stdout, argv[1], "vantok_example", blocks) ? 1 : 0;
}
