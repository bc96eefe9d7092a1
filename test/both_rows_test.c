/* both_rows_test.c - one table written with the row macros, their _BOTH
 * forms and VANTOK_OPT_DOC_BOTH, built as C99, C11, C++11 and C++17 (the
 * C++ builds include this file), each build run against the same command
 * lines: every language builds the same rows, and the ones that check a
 * field's type check it. */
#define _POSIX_C_SOURCE 200809L /* open_memstream */
#include <fuse.h>
#include <vantok.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Each field's type goes with the conversion or kind named in its row: unsigned with u, uint64_t
   with size, char * with s, and int for the flag. Change a field and its row together. */
struct both_cfg {
    unsigned port;
    int allow_other;
    uint64_t cache;
    char *root;
};

/* main reads these rows by index, so their order matters: 0 and 1 are port, 2 and 3 allow_other, 4
   and 5 cache, 6 is -r and 7 the end row. */
static const struct fuse_opt both_opts[] = {
    VANTOK_OPT_CONV_BOTH(struct both_cfg, "port=", u, port),
    VANTOK_OPT_SET_BOTH(struct both_cfg, "allow_other", allow_other, 1),
    VANTOK_OPT_KIND_BOTH(struct both_cfg, "cache=%{size}", size, cache),
    VANTOK_OPT_CONV(struct both_cfg, "-r ", s, root),
    FUSE_OPT_END};

/* One entry, written without dashes, documents both rows of a pair; -r has a single row and so a
   plain entry. */
static const struct vantok_opt_doc both_docs[] = {
    VANTOK_OPT_DOC_BOTH("port=%u", "N", "port to listen on"),
    VANTOK_OPT_DOC_BOTH("allow_other", NULL, "let others in"),
    VANTOK_OPT_DOC_BOTH("cache=%{size}", NULL, "memory for the cache"),
    {"-r %s", "DIR", "root"},
    VANTOK_OPT_DOC_END};

static int failures;

/* Returns after a failure, so that one run can report several. */
static void expect(int ok, const char *what) {
    if (!ok) {
        fprintf(stderr, "FAIL: %s\n", what);
        failures++;
    }
}

/* Frees the argument list but not what the parse stored: a string in cfg stays with the caller,
   which is why main frees cfg.root. */
static void parse_line(int argc, const char **argv, struct both_cfg *cfg) {
    struct fuse_args args = FUSE_ARGS_INIT(argc, (char **)argv);
    expect(fuse_opt_parse(&args, cfg, both_opts, NULL) == 0, "the line parses");
    fuse_opt_free_args(&args);
}

int main(void) {
    const char *item_line[] = {"prog", "-o", "port=22,allow_other,cache=1M", "-r", "/srv"};
    const char *whole_line[] = {"prog", "--port=23", "--allow_other", "--cache=2K"};
    struct both_cfg cfg = {0, 0, 0, NULL};
    char *buf = NULL;
    size_t len = 0;
    FILE *help;

    expect(sizeof both_opts / sizeof both_opts[0] == 8, "each _BOTH macro makes two rows");
    expect(strcmp(both_opts[0].templ, "--port=%u") == 0 && strcmp(both_opts[1].templ, "port=%u") == 0,
           "the whole option first, then the item");
    expect(both_opts[4].value == VANTOK_KIND_CODE_size && both_opts[5].value == VANTOK_KIND_CODE_size,
           "a kind row's value is its kind's code");
    expect(vantok_opt_check_docs(both_opts, both_docs) == 0, "the docs document the table");

    parse_line(5, item_line, &cfg);
    /* 1M is 1024 * 1024 = 1048576. */
    expect(cfg.port == 22 && cfg.allow_other == 1 && cfg.cache == 1048576, "the items store");
    expect(cfg.root && strcmp(cfg.root, "/srv") == 0, "a spaced %s row stores");
    free(cfg.root);
    /* allow_other is 1 after either line, so without this reset the second check could pass on
       what the first line left. It also drops the freed root pointer. */
    memset(&cfg, 0, sizeof cfg);
    parse_line(4, whole_line, &cfg);
    expect(cfg.port == 23 && cfg.allow_other == 1 && cfg.cache == 2048, "the whole options store");

    help = open_memstream(&buf, &len);
    expect(help && vantok_opt_help(help, NULL, both_docs) == 0, "the help is written");
    /* open_memstream brings buf up to date on a flush or close, so the stream is closed before buf
       is searched. */
    if (help) fclose(help);
    expect(buf && strstr(buf, "    --port=N, -o port=N  port to listen on\n") != NULL,
           "the help shows both forms of an entry");
    expect(buf && strstr(buf, "--allow_other, -o allow_other") != NULL, "and of a flag");
    free(buf);
    if (!failures) printf("both_rows: the table parses as written\n");
    return failures != 0;
}
