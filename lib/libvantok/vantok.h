/* vantok.h - vantok's own extensions to the interface: an option table
 * documented once, from which come the help text, a manual-page fragment,
 * shell completion scripts and a check that the docs have not drifted
 * from the table; the stages that run before the program's own parse
 * (the environment, files of options, renamed options, rules between
 * options) and a last check of a command line that names each option no
 * stage knew, with a suggestion; values written back as text, into the
 * help and as the configuration in effect; and vantok_start, which runs a
 * program's whole start-up from one description of it. Messages go
 * through fuse_log, one line each, at FUSE_LOG_ERR; only the renaming
 * stage's notes and the file stage's "'#' after a blank is part of the
 * value" are warnings, at FUSE_LOG_WARNING. An allocation failure in a
 * vantok_ function that can fail logs "fuse: out of memory" once. No
 * message quotes a %{secret}'s value, and a message writes the user's
 * control bytes escaped. */
#ifndef VANTOK_H
#define VANTOK_H

#include <stdio.h>

#include "fuse_log.h"
#include "fuse_lowlevel.h"
#include "fuse_opt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The documentation of one template of a table, written exactly as it
 * stands in the table. `arg` names its value in help ("N", "DIR"; NULL
 * gives "VALUE" where the template takes one). `help` describes it: NULL
 * joins the entry above as another form of the same option, and "" keeps
 * the row documented but out of the help and the manual fragment. A list
 * of docs ends in VANTOK_OPT_DOC_END. */
struct vantok_opt_doc {
    const char *templ;
    const char *arg;
    const char *help;
};

/* clang-format off */
#define VANTOK_OPT_DOC_END {NULL, NULL, NULL}
/* The docs of an entry made with a _BOTH row macro: the whole option,
 * then the item, which joins it; the help shows "--port=N, -o port=N". */
#define VANTOK_OPT_DOC_BOTH(templ, arg, help) {"--" templ, arg, help}, {templ, NULL, NULL}
/* clang-format on */

/* Writes `heading` (unless NULL) as a line, then one entry per documented
 * option: "    -p PORT, --port=PORT  description", the descriptions of a
 * call in one column (that of fuse_cmdline_help for short forms), filled
 * to 79 columns. Returns 0, or -1 when `out` is NULL or could not be
 * written (it is flushed, then its error state read). NULL `docs` is an
 * empty list. Nothing is allocated. */
VANTOK_EXPORT int vantok_opt_help(FILE *out, const char *heading,
                                  const struct vantok_opt_doc *docs);

/* Writes the same entries as an mdoc list (.Bl -tag ... .El), for the
 * OPTIONS section of a manual page, one sentence a line and escaped for
 * roff; nothing when no entry is shown. Returns as vantok_opt_help. */
VANTOK_EXPORT int vantok_opt_mdoc(FILE *out, const struct vantok_opt_doc *docs);

/* One block of a help text: its heading line (none when NULL) and its
 * docs. A list of blocks ends with one whose `docs` is NULL. */
struct vantok_help_block {
    const char *heading;
    const struct vantok_opt_doc *docs;
};

/* Writes each block of `blocks` as vantok_opt_help writes one list, one
 * after the other with nothing between them, and every description of
 * every block in one column, worked out over all their entries as
 * vantok_opt_help works it out over one list; so the blocks line up.
 * NULL `blocks` is an empty list. Returns as vantok_opt_help. */
VANTOK_EXPORT int vantok_opt_help_blocks(FILE *out, const struct vantok_help_block *blocks);

/* The docs of fuse_parse_cmdline's own options: -h/--help, -V/--version,
 * -d/-o debug, -f, -s and -o fsname=NAME, with fuse_cmdline_help's
 * descriptions, for a block of vantok_opt_help_blocks or for
 * vantok_opt_mdoc. A static list, never to be freed. They document the
 * module's table, not a program's: the drift check of a program's table
 * wants only its own rows. */
VANTOK_EXPORT const struct vantok_opt_doc *vantok_cmdline_docs(void);

/* Writes a completion script for the program `prog` to `out`, for `shell`
 * "bash", "zsh" or "fish", from the shown entries of `blocks` (as
 * vantok_opt_help_blocks reads them; NULL is an empty list): it offers
 * every whole-option form after '-', every item form in an "-o" list
 * (after its last unescaped comma), a choice's names and a bool's true
 * and false after '=', directories for a DIR arg and for the mount point,
 * files for a FILE arg; zsh and fish show each entry's description on one
 * line, cut to 57 bytes and "..." when longer than 60. Every text of the
 * docs is quoted for the shell, never run; bash quotes file names itself.
 * An unknown shell logs "fuse: no completion for shell 'X'", a `prog` that
 * is not [A-Za-z0-9_][A-Za-z0-9_.+-]* "fuse: cannot write completion for
 * 'X': not a program name", and a shown form whose name or arg holds a
 * blank or a control byte (but the one blank of "-x " and "-x %s") "fuse:
 * cannot complete 'TEXT': it holds a blank or a control byte"; each
 * returns -1 and writes nothing. Returns 0, or -1 when `out` is NULL or
 * could not be written, as vantok_opt_help does. Nothing is allocated. */
VANTOK_EXPORT int vantok_opt_completion(FILE *out, const char *shell, const char *prog,
                                        const struct vantok_help_block *blocks);

/* Returns 0 when every template of `opts` has a doc row and every doc row
 * names a template of `opts`; otherwise logs one message per fault and
 * returns -1: "fuse: option 'T' has no help", "fuse: help names 'T',
 * which is not in the table", "fuse: help for 'T' joins no entry" (a
 * first doc row with NULL help). A template in several rows needs one
 * doc; rows equal to VANTOK_OPT_MOUNT_HELPER's need none. NULL for either
 * is an empty list. Nothing is allocated. C++17: vantok::documented below
 * is the same check at compile time. */
VANTOK_EXPORT int vantok_opt_check_docs(const struct fuse_opt *opts,
                                        const struct vantok_opt_doc *docs);

/* Checks what is left of a command line after every stage: each option
 * before "--", and each "-o" item, that no row of `tables` (a NULL-ended
 * list; NULL for none), no template in `pass` (NULL-ended; may be NULL)
 * and none of fuse_parse_cmdline's own options matches is logged as
 * "fuse: unknown option 'X'", with "; did you mean 'Y'?" when a known
 * option is near, or "; did you mean '-f -d'?" for "-fd" when each letter
 * is a known flag. X is the option's name, its text up to its first '='
 * ("-o pasword"), never its value, and only when that is 1 to 64 bytes
 * of [A-Za-z0-9_.+-]: any other is "fuse: unknown option (not a name)";
 * Y writes VALUE for a value ("-o password=VALUE"). A non-option right
 * after an unknown whole option is taken as its value, and never quoted;
 * so is one after a whole option that a row knows only as NAME=VALUE
 * (one message, "did you mean '--region=VALUE'?"). The non-options, before "--" and after it, are the
 * mount point: "fuse: the mount point is an empty string" for an empty
 * first one, and "fuse: extra argument 'B' after 'A': only one mount
 * point is taken" for each after the first, A. The value that a known
 * "-x %s" row takes from the next argument is not judged. Each message in
 * argument order. Call it after the program's own stages (which drop a
 * source argument that they take), before fuse_parse_cmdline (or after
 * it). Returns 0 when all is well, else -1. `args`, `tables` and `pass`
 * are only read; nothing allocated outlives the call. */
VANTOK_EXPORT int vantok_opt_check_args(const struct fuse_args *args,
                                        const struct fuse_opt *const *tables,
                                        const char *const *pass);

/* The same check, which also reads the docs of the tables: `docs` is a
 * NULL-ended list of doc lists (NULL for none). A template whose entry is
 * hidden (help "", its own or that of the entry it joins) stays known but
 * is never suggested, so that an internal or retired option is never
 * offered; the docs make nothing known themselves. Returns, reads and
 * allocates as vantok_opt_check_args. */
VANTOK_EXPORT int vantok_opt_check_args_with_docs(const struct fuse_args *args,
                                                  const struct fuse_opt *const *tables,
                                                  const struct vantok_opt_doc *const *docs,
                                                  const char *const *pass);
/* Replaces each option and "-o" item that matches a template of `templs`
 * (a NULL-ended list; each ends in %s, as "--config=%s", "-F %s" or
 * "config=%s") by the options that the file it names holds, where it
 * stands; an item's list is cut around it. A line of a file is an option
 * when it starts with '-' ("-p 22" becomes "-p" "22" unless the text
 * before its first blank holds a '='), else an item, escaped as by
 * fuse_opt_add_opt_escaped; a file's items become one "-o" argument where
 * its first item line stands. '#' lines and blank lines are skipped.
 * Files nest up to 8 deep; a relative path in a file is relative to the
 * directory of the path that named that file, not a symlink's target.
 * Nothing after "--" is read. Only regular files are read (checked before
 * and after opening; /dev/null reads as empty), and all the files of one
 * call hold at most 1 MiB together, each reading counted; a CRLF's \r is
 * not counted in a line's 64 KiB, and a UTF-8 byte-order mark that starts
 * a file is skipped. A '#' after a blank inside a line is part of the
 * value, with a warning. A file larger than 1 MiB, a line over 64 KiB, a
 * NUL byte, an unreadable file or a cycle is an error, logged without
 * quoting any value from a file. Returns 0 and
 * replaces `args` with a new malloc'd list (releasing the old one if the
 * library allocated it), or -1 with `args` as given and nothing left
 * allocated. Call it first, then vantok_opt_rename, then the program's
 * own stages. */
VANTOK_EXPORT int vantok_opt_read_files(struct fuse_args *args, const char *const *templs);

/* vantok_opt_read_files for files of arguments, as a program that keeps
 * its source and mount point in its config file writes them: a line that
 * starts with '-' is an option, split as there, and any other line is one
 * non-option, as it stands ("host:/export", "/mnt/data"). Limits,
 * nesting, the paths of nested files, messages and what it returns are
 * vantok_opt_read_files'. */
VANTOK_EXPORT int vantok_opt_read_arg_files(struct fuse_args *args, const char *const *templs);

/* A renamed option: `from` and `to` are templates of the same form (both
 * whole options or both items; both a value form ending in '=' before the
 * value, both "-x " forms, or both bare). A NULL `to` retires `from`. A
 * list ends with a row whose `from` is NULL. C++ names the type `struct
 * vantok_opt_rename`, as the function below has its name. */
struct vantok_opt_rename {
    const char *from;
    const char *to;
};

/* Rewrites each option and "-o" item that matches a row's `from` to its
 * `to`, keeping its value (an item stays in its list), or drops it when
 * `to` is NULL; the first matching row counts, and every other item of a
 * list is kept as written. Logs once per call and old name, at
 * FUSE_LOG_WARNING, "fuse: option 'OLD' is now 'NEW'" or "fuse:
 * option 'OLD' is no longer used; ignored", names only ("-o cache",
 * "--blocksize"). Nothing after "--" is rewritten. A row whose templates
 * differ in form logs "fuse: cannot rename 'FROM' to 'TO'" and fails
 * before anything is changed. Returns 0 and replaces `args` as
 * vantok_opt_read_files does, or -1 with `args` as given. NULL
 * `renames` is an empty list. */
VANTOK_EXPORT int vantok_opt_rename(struct fuse_args *args,
                                    const struct vantok_opt_rename *renames);

/* Writes the value that `row` stores into `data` back as text: 0, with
 * *text a malloc'd string that the caller frees, or NULL when the value
 * has no text; -1 on an allocation failure, with *text NULL. The text,
 * read back through the same row, stores the same value, bit for bit:
 * an integer in decimal (%o octal with a leading 0, %x hexadecimal with
 * 0x), a floating value as the shortest text that reads back to it, a
 * %{size} in its largest whole unit ("64M"), a %{seconds} in its largest
 * whole unit of d h m s ms ("90m") or else in seconds, a %{bool} "yes" or
 * "no", a choice its name, a flag row (no conversion) "yes" when its
 * field holds the row's value and "no" when it holds 0, and %s and
 * %{secret} the string itself. No text is given for a key row, a NULL
 * string, or a value the row cannot read back (NaN, an infinity, a
 * negative duration, a choice's index outside its names, a bool not 0 or
 * 1, a flag field holding anything else, a value out of the row's
 * range). */
VANTOK_EXPORT int vantok_opt_value_text(const struct fuse_opt *row, const void *data, char **text);

/* One record of a program's options: its heading in the help (none when
 * NULL), its table, its docs and the record the table fills (its
 * defaults, before the parse). A list ends with one whose `opts` and
 * `docs` are both NULL. A record whose `opts` or `data` is NULL is a
 * block of docs with no values, as vantok_cmdline_docs() gives. */
struct vantok_record {
    const char *heading;
    const struct fuse_opt *opts;
    const struct vantok_opt_doc *docs;
    const void *data;
};

/* Write what vantok_opt_help_blocks and vantok_opt_mdoc write for the
 * records' docs, each description followed by " (default: TEXT)", TEXT
 * being vantok_opt_value_text of the first row of `opts` whose template
 * is the entry's first, in `data`: call them before the parse. A key row,
 * a flag row, a value with no text and a %{secret} show no default. In
 * mdoc, a block with a heading starts with ".Ss" and the heading without
 * its final ':'. Every default is made in memory first, so an allocation
 * failure writes nothing; a default is kept whole on one line, its runs
 * of blanks written as one space; in mdoc a record with no entry to show
 * writes nothing, heading included. Return 0, or -1 when `out` is NULL or
 * could not be written, or on an allocation failure. NULL `records` is an
 * empty list. */
VANTOK_EXPORT int vantok_opt_help_records(FILE *out, const struct vantok_record *records);
VANTOK_EXPORT int vantok_opt_mdoc_records(FILE *out, const struct vantok_record *records);

/* The formats of vantok_opt_dump. */
enum { VANTOK_DUMP_LINES = 1, VANTOK_DUMP_OPTS = 2, VANTOK_DUMP_JSON = 3 };
/* Its flags: show hidden entries; show secrets' values. */
#define VANTOK_DUMP_HIDDEN  1u
#define VANTOK_DUMP_SECRETS 2u

/* Writes the effective configuration of `records` to `out`: one entry per
 * documented entry with a value text, in docs order, in `format`:
 * VANTOK_DUMP_LINES, a config file that vantok_opt_read_files reads, with
 * defaults and secrets as comment lines; VANTOK_DUMP_OPTS, one line of
 * arguments quoted for a POSIX shell, with no default and no secret;
 * VANTOK_DUMP_JSON, one JSON object whose "options" array holds an object
 * per entry. `defaults`, when not NULL, holds for each record a copy of
 * it as it was before the parse (an element may be NULL), which marks
 * each entry that equals its default. Hidden entries are left out unless
 * `flags` has VANTOK_DUMP_HIDDEN, and a %{secret}'s value is written as
 * "(secret)" (or left out) unless it has VANTOK_DUMP_SECRETS. Returns 0,
 * or -1 when `out` is NULL or could not be written, on an allocation
 * failure, for an unknown format, or, writing nothing, when a value
 * cannot be written in `format` (a LINES value with a line end, a blank
 * at either end or a blank before '#'). Nothing allocated outlives it. */
VANTOK_EXPORT int vantok_opt_dump(FILE *out, int format, const struct vantok_record *records,
                                  const void *const *defaults, unsigned flags);

/* A rule between options: `templ` must be given (VANTOK_RULE_REQUIRED);
 * `templ` and `other` cannot both be given (VANTOK_RULE_EXCLUSIVE);
 * `templ` given needs `other` given (VANTOK_RULE_REQUIRES). A list ends
 * with a rule whose `kind` is 0. */
enum { VANTOK_RULE_REQUIRED = 1, VANTOK_RULE_EXCLUSIVE, VANTOK_RULE_REQUIRES };
struct vantok_opt_rule {
    int kind;
    const char *templ;
    const char *other;
};

/* Judges `rules` over `args`. A template is given when an option or "-o"
 * item of `args` before "--" matches it as the parser matches a template,
 * whatever its value; a default never counts. A template with a fixed
 * value and no '%', such as "sse=kms", is given when the last value
 * written for its option ("sse=") is that value. Logs one message per
 * broken rule, in rule order, at FUSE_LOG_ERR: "fuse: option '-o
 * endpoint' is required", "fuse: options '-o password' and '-o
 * password_file' cannot be given together", "fuse: option '-o sse_key'
 * needs '-o sse=kms'", each template named by its text before its
 * conversion (after "-o " for an item), never by a value of the user's.
 * Returns 0 when every rule holds, else -1; NULL `rules` is an empty
 * list. `args` and `rules` are only read; nothing allocated outlives the
 * call. */
VANTOK_EXPORT int vantok_opt_check_rules(const struct fuse_args *args,
                                         const struct vantok_opt_rule *rules);

/* An option from the environment: the variable `var`, and the template
 * `templ` that its value fills, as a table's template does. A list ends
 * with a row whose `var` is NULL. */
struct vantok_opt_env {
    const char *var;
    const char *templ;
};

/* Puts, right after the program name and so before everything of the
 * command line, which then wins by position, the arguments that each
 * variable of `env` makes that is set and not empty, in the list's order:
 * MYFS_UID=1000 with "uid=%u" gives "-ouid=1000" (the value escaped as
 * fuse_opt_add_opt_escaped escapes it), with "--port=%u" "--port=1000",
 * with "-p %u" the two arguments "-p" and "1000". A template with no '%'
 * is given when the variable holds a true boolean, as %{bool} reads one,
 * and left out for a false one; any other value logs "fuse: VAR: invalid
 * value: not a boolean". Only that is judged here: the stages judge every
 * other value. Returns 0 and replaces `args` with a new malloc'd list
 * (releasing the old one if the library allocated it), or -1, after a
 * message for each bad variable, with `args` as given and nothing left
 * allocated. NULL `env` is an empty list. */
VANTOK_EXPORT int vantok_opt_read_env(struct fuse_args *args, const struct vantok_opt_env *env);

/* Checks the lists that name templates of `tables` (a NULL-ended list of
 * tables) against them: a rename's `to`, each template of a rule and each
 * environment variable's template must be in the table, that is exactly a
 * row's template, a template of `pass` or one of fuse_parse_cmdline's
 * own options, or, for a template with no '%', a text that a row matches
 * as fuse_opt_match matches it ("sse=kms" fits a row "sse=%{none|kms}");
 * and a rename's `from` must not be a row's template. Logs one message
 * per fault: "fuse: rename to 'T' names no option of the table", "fuse:
 * 'T' is renamed but still in the table", "fuse: rule names 'T', which is
 * not in the table", "fuse: environment variable 'VAR' names 'T', which
 * is not in the table". Returns 0, or -1 after them; NULL is an empty
 * list for all but `tables`. Nothing is allocated. C++17:
 * vantok::lists_match below is the same check at compile time. */
VANTOK_EXPORT int vantok_opt_check_lists(const struct fuse_opt *const *tables,
                                         const char *const *pass,
                                         const struct vantok_opt_rename *renames,
                                         const struct vantok_opt_rule *rules,
                                         const struct vantok_opt_env *env);

/* One stage of a program's start-up: its block of the help (`heading`,
 * such as "myfs options:"), its table and docs, the record it fills,
 * which holds the defaults until the call, and its processor (may be
 * NULL). A stage whose `opts` is NULL is a block of docs only, parsed by
 * no stage. A list ends with an entry whose `opts` and `docs` are both
 * NULL. */
struct vantok_stage {
    const char *heading;
    const struct fuse_opt *opts;
    const struct vantok_opt_doc *docs;
    void *data;
    fuse_opt_proc_t proc;
};

/* vantok_program's flags: the first non-option is the source, such as
 * "host:/export", and the second the mount point. */
#define VANTOK_START_SOURCE 1u

/* A program described once: what vantok_start runs, and what
 * vantok_program_help, vantok_program_mdoc and vantok_program_completion
 * write. `size` is sizeof (struct vantok_program), so that the record can
 * grow: later fields are appended after `flags`, and a program built with
 * a smaller one reads them as 0 or NULL. */
struct vantok_program {
    size_t size;
    const char *name;    /* "myfs"; NULL: the base name of argv[0] */
    const char *version; /* "1.0" */
    const char *usage;   /* "[options] <source> <mountpoint>"; NULL: the default */
    const struct vantok_stage *stages;
    const char *const *files;                /* vantok_opt_read_files' templates, or NULL */
    const struct vantok_opt_rename *renames; /* or NULL */
    const char *const *pass;                 /* the last-stage check's pass list, or NULL */
    const char *dump;                        /* a template such as "--dump-config", or NULL */
    unsigned flags;                          /* VANTOK_START_SOURCE */
    const struct vantok_opt_rule *rules;     /* judged after the files; or NULL */
    const struct vantok_opt_env *env;        /* read before the files; or NULL */
    const char *const *arg_files; /* vantok_opt_read_arg_files' templates, or NULL */
};

/* The whole start-up of a file system, in one call, in this order: the
 * help or the version when the command line asks for one (before "--");
 * the files and the renames; each stage's parse, in the order of
 * `stages`; the last-stage check over every stage's table and docs, with
 * `pass`; the dump, when `dump` is given; fuse_parse_cmdline; then the
 * source, with VANTOK_START_SOURCE, and the mount point. A message about
 * an argument or item from a file starts with its place, "FILE:LINE:".
 * Returns 0 when the program should mount; 1 when the call has done the
 * program's work by writing the help, the version or the dump (the one
 * return that is neither 0 nor -1: the program then exits with status
 * 0); -1 after a message (status 1). It first clears *opts and sets
 * *source to NULL; whatever it returns, `args` is a list to release with
 * fuse_opt_free_args, and opts->mountpoint and *source (malloc'd, never a
 * pointer into `args`) are the caller's to free. `source` may be NULL
 * without VANTOK_START_SOURCE. It never changes the log handler. */
VANTOK_EXPORT int vantok_start(struct fuse_args *args, const struct vantok_program *prog,
                               struct fuse_cmdline_opts *opts, char **source);

/* Write what vantok_start writes for "--help" (the usage line, a blank
 * line, every stage's block and the module's, with defaults), the OPTIONS
 * section's list of a manual page, with a ".Ss" per block as
 * vantok_opt_mdoc_records writes it, and the completion script for
 * `shell` (which also offers `dump`). Return 0, or -1 as the writers they
 * are made of return it. */
VANTOK_EXPORT int vantok_program_help(FILE *out, const struct vantok_program *prog);
VANTOK_EXPORT int vantok_program_mdoc(FILE *out, const struct vantok_program *prog);
VANTOK_EXPORT int vantok_program_completion(FILE *out, const char *shell,
                                            const struct vantok_program *prog);

/* The standard mount options: what a file system passes on to the mount
 * rather than reading itself, for a `pass` list of vantok_opt_check_args:
 *     static const char *const pass[] = {VANTOK_MOUNT_OPTIONS, NULL};
 * Each is a template, matched against "-o" items. */
/* clang-format off */
#define VANTOK_MOUNT_OPTIONS                                                                       \
    "allow_other", "allow_root", "auto_unmount", "default_permissions",                            \
    "ro", "rw", "suid", "nosuid", "dev", "nodev", "exec", "noexec",                                \
    "sync", "async", "dirsync", "mand", "nomand", "silent", "loud", "nosymfollow",                 \
    "atime", "noatime", "diratime", "nodiratime", "relatime", "norelatime",                        \
    "strictatime", "nostrictatime", "lazytime", "nolazytime", "iversion", "noiversion",            \
    "fsname=", "subtype=", "max_read=", "blksize=", "blkdev",                                      \
    "context=", "fscontext=", "defcontext=", "rootcontext="

/* The options of the interface's file-system layer, which a program
 * hands on to it rather than reading them itself, for a `pass` list:
 *     static const char *const pass[] = {VANTOK_MOUNT_OPTIONS, VANTOK_FS_OPTIONS, NULL};
 * Each is a template, matched against "-o" items. */
#define VANTOK_FS_OPTIONS                                                                          \
    "uid=", "gid=", "umask=", "kernel_cache", "auto_cache", "entry_timeout=",                      \
    "negative_timeout=", "attr_timeout=", "ac_attr_timeout=", "noforget", "remember=",             \
    "use_ino", "readdir_ino", "direct_io", "hard_remove", "nopath", "intr", "intr_signal=",        \
    "modules="

/* Rows that drop the words mount(8) and fstab hand a file system but that
 * are not mount options, for the end of a table, before FUSE_OPT_END:
 *     VANTOK_OPT_MOUNT_HELPER,
 *     FUSE_OPT_END
 * "x-%s" is a key row, so it matches every item that starts with "x-". */
#define VANTOK_OPT_MOUNT_HELPER                                                                    \
    FUSE_OPT_KEY("_netdev", FUSE_OPT_KEY_DISCARD),                                                 \
    FUSE_OPT_KEY("_rnetdev", FUSE_OPT_KEY_DISCARD),                                                \
    FUSE_OPT_KEY("nofail", FUSE_OPT_KEY_DISCARD),                                                  \
    FUSE_OPT_KEY("auto", FUSE_OPT_KEY_DISCARD),                                                    \
    FUSE_OPT_KEY("noauto", FUSE_OPT_KEY_DISCARD),                                                  \
    FUSE_OPT_KEY("user", FUSE_OPT_KEY_DISCARD),                                                    \
    FUSE_OPT_KEY("nouser", FUSE_OPT_KEY_DISCARD),                                                  \
    FUSE_OPT_KEY("users", FUSE_OPT_KEY_DISCARD),                                                   \
    FUSE_OPT_KEY("owner", FUSE_OPT_KEY_DISCARD),                                                   \
    FUSE_OPT_KEY("group", FUSE_OPT_KEY_DISCARD),                                                   \
    FUSE_OPT_KEY("defaults", FUSE_OPT_KEY_DISCARD),                                                \
    FUSE_OPT_KEY("user=", FUSE_OPT_KEY_DISCARD),                                                   \
    FUSE_OPT_KEY("comment=", FUSE_OPT_KEY_DISCARD),                                                \
    FUSE_OPT_KEY("x-%s", FUSE_OPT_KEY_DISCARD)
/* clang-format on */

/* Docs of every entry of VANTOK_MOUNT_OPTIONS but "fsname=", which
 * vantok_cmdline_docs() holds, and of every entry of VANTOK_FS_OPTIONS, in
 * their order, none hidden: blocks for the help, the manual and
 * completion of a program that passes them on. Static lists, never to be
 * freed. */
VANTOK_EXPORT const struct vantok_opt_doc *vantok_mount_docs(void);
VANTOK_EXPORT const struct vantok_opt_doc *vantok_fs_docs(void);

#ifdef __cplusplus
}
#endif

/* The drift check at compile time, in C++17: on constexpr tables,
 *     static_assert(vantok::documented(myfs_opts, myfs_docs),
 *                   "myfs: every option needs its help");
 * fails to compile at the first fault that vantok_opt_check_docs would
 * log, and the compiler's message names its template and the fault.
 * vantok_opt_check_docs runs this same check. */
#if defined(__cplusplus) && __cplusplus >= 201703L
namespace vantok_check {

inline constexpr fuse_opt mount_helper_rows[] = {VANTOK_OPT_MOUNT_HELPER, FUSE_OPT_END};

constexpr bool is_mount_helper(const fuse_opt &o) {
    for (const fuse_opt *h = mount_helper_rows; h->templ; h++)
        if (h->offset == o.offset && h->value == o.value && equal(h->templ, o.templ)) return true;
    return false;
}

constexpr bool constant_evaluated() {
#if defined(__has_builtin)
#if __has_builtin(__builtin_is_constant_evaluated)
    return __builtin_is_constant_evaluated();
#endif
#endif
    return false;
}

/* A list given as NULL is empty. In a constant evaluation no address is
 * compared with null: under g++ -fsanitize=null that comparison is not a
 * constant expression. A constant list is an array there, and a missing
 * one the literal nullptr, which vantok::documented takes apart. */
template <typename Row> constexpr long count(const Row *list) {
    long n = 0;
    if (!constant_evaluated() && !list) return 0;
    while (list[n].templ)
        n++;
    return n;
}

/* Where `templ` stands in `list` (of `n` rows), or -1. The search starts
 * at `from` and wraps around: docs mostly follow their table's order, so
 * a check of two such lists costs one comparison a row, and a large table
 * stays within what a compiler lets a constant expression do. */
template <typename Row>
constexpr long find_templ(const Row *list, long n, const char *templ, long from) {
    for (long k = 0; k < n; k++) {
        long i = (from + k) % n;
        if (equal(list[i].templ, templ)) return i;
    }
    return -1;
}

enum class drift_fault { no_help, not_in_table, joins_nothing };

/* Hands each fault between `opts` and `docs` to `report` with the
 * template it concerns: the table's in table order, then the docs' in doc
 * order. Returns how many there were. NULL for either is an empty list.
 * A template in several rows lacks its doc once; rows equal to those of
 * VANTOK_OPT_MOUNT_HELPER need none. */
template <typename Report>
constexpr int drift(const fuse_opt *opts, const struct vantok_opt_doc *docs, Report report) {
    const long n_opts = count(opts), n_docs = count(docs);
    int faults = 0;
    long from = 0;
    for (long i = 0; i < n_opts; i++) {
        const char *templ = opts[i].templ;
        if (is_mount_helper(opts[i])) continue;
        long at = find_templ(docs, n_docs, templ, from);
        if (at >= 0) {
            from = at + 1;
            continue;
        }
        bool again = false;
        for (long j = 0; j < i && !again; j++)
            again = !is_mount_helper(opts[j]) && equal(opts[j].templ, templ);
        if (again) continue;
        report(drift_fault::no_help, templ);
        faults++;
    }
    from = 0;
    for (long i = 0; i < n_docs; i++) {
        if (i == 0 && !docs[i].help) {
            report(drift_fault::joins_nothing, docs[i].templ);
            faults++;
        }
        long at = find_templ(opts, n_opts, docs[i].templ, from);
        if (at >= 0) {
            from = at + 1;
        } else {
            report(drift_fault::not_in_table, docs[i].templ);
            faults++;
        }
    }
    return faults;
}

constexpr const char *fault_words(drift_fault f) {
    return f == drift_fault::no_help        ? "has no help"
           : f == drift_fault::not_in_table ? "is not in the table"
                                            : "joins no entry";
}

/* Subtracting pointers into two different strings is never a constant
 * expression, and each compiler names both strings when it refuses it:
 * g++ prints the subtraction, clang the call with its arguments. So a
 * constant evaluation stops at the first fault, and the compiler's own
 * report shows the template and what is wrong with it, next to the line
 * below, which it quotes. */
constexpr bool fault(const char *templ, const char *what) {
    return templ - what != 0; /* vantok: the table and its docs differ here */
}

/* The report of vantok::documented: at run time nothing, and the check
 * returns false. */
struct stop_at_fault {
    constexpr void operator()(drift_fault f, const char *templ) const {
        if (constant_evaluated()) (void)fault(templ, fault_words(f));
    }
};

} /* namespace vantok_check */

namespace vantok {

/* true when every template of `rows` has a doc row and every doc row
 * names a template of `rows`, and the first doc row has a description.
 * In a constant expression, such as a static_assert, the first fault
 * stops the compile instead, and the compiler's message shows its
 * template and what is wrong: "has no help", "is not in the table" or
 * "joins no entry". */
constexpr bool documented(const fuse_opt *rows, const struct vantok_opt_doc *docs) {
    return vantok_check::drift(rows, docs, vantok_check::stop_at_fault{}) == 0;
}

/* A missing list, as the literal nullptr: an empty one, so that every row
 * of the other is a fault. */
constexpr bool documented(const fuse_opt *rows, decltype(nullptr)) {
    constexpr struct vantok_opt_doc none[] = {VANTOK_OPT_DOC_END};
    return documented(rows, none);
}
constexpr bool documented(decltype(nullptr), const struct vantok_opt_doc *docs) {
    constexpr fuse_opt none[] = {FUSE_OPT_END};
    return documented(none, docs);
}
constexpr bool documented(decltype(nullptr), decltype(nullptr)) {
    return true;
}

} /* namespace vantok */

namespace vantok_check {

/* fuse_parse_cmdline's own templates, which every list may name; the
 * library checks this list against its table. */
inline constexpr const char *module_templates[] = {"-h", "--help", "-V", "--version", "-d",
                                                   "debug", "-f", "-s", "fsname="};

template <typename T> struct span {
    const T *p;
    long n;
};

/* Lists as the compile-time check takes them: arrays, each ended as the
 * C call has it, the end not compared with null but known from the
 * array's size; a missing list is the literal nullptr. */
struct no_list {
    template <typename T> constexpr operator span<T>() const {
        return {nullptr, 0};
    }
};
constexpr no_list view_of(decltype(nullptr)) {
    return {};
}
template <size_t N> constexpr span<const fuse_opt *> view_of(const fuse_opt *const (&t)[N]) {
    return {t, long(N) - 1};
}
template <size_t N> constexpr span<const char *> view_of(const char *const (&t)[N]) {
    return {t, long(N) - 1};
}
template <size_t N>
constexpr span<struct vantok_opt_rename> view_of(const struct vantok_opt_rename (&t)[N]) {
    return {t, long(N) - 1};
}
template <size_t N>
constexpr span<struct vantok_opt_rule> view_of(const struct vantok_opt_rule (&t)[N]) {
    long n = 0;
    while (n < long(N) && t[n].kind)
        n++;
    return {t, n};
}
template <size_t N>
constexpr span<struct vantok_opt_env> view_of(const struct vantok_opt_env (&t)[N]) {
    return {t, long(N) - 1};
}

/* Whether the template `row`, read as the parser reads a row, matches the
 * text `t`, which holds no '%', as fuse_opt_match would match it. */
constexpr bool row_matches(const char *row, const char *t) {
    if ((row[0] == '-') != (t[0] == '-')) return false;
    long text = 0;
    while (row[text] && row[text] != '%')
        text++;
    bool conv = row[text] == '%', spaced = row[0] == '-' && text && row[text - 1] == ' ';
    long stem = text - (spaced ? 1 : 0);
    long i = 0;
    while (i < stem && row[i] == t[i])
        i++;
    if (i < stem) {
        /* A bool's bare NAME of "NAME=%{bool}". */
        return conv && i + 1 == stem && row[i] == '=' && !t[i] &&
               kind_code(row) == VANTOK_KIND_CODE_bool;
    }
    if (spaced || conv || (stem && row[stem - 1] == '=')) return true;
    return !t[stem];
}

enum class list_fault { renamed_to_nothing, still_in_table, rule_names_nothing, env_names_nothing };

template <typename Tables, typename Pass>
constexpr bool in_table(const Tables &tables, const Pass &pass, const char *t) {
    bool fixed = conversion(t) == nullptr;
    for (long k = 0; k < tables.n; k++)
        for (const fuse_opt *o = tables.p[k]; o->templ; o++)
            if (equal(o->templ, t) || (fixed && row_matches(o->templ, t))) return true;
    for (long k = 0; k < pass.n; k++)
        if (equal(pass.p[k], t) || (fixed && row_matches(pass.p[k], t))) return true;
    for (const char *m : module_templates)
        if (equal(m, t)) return true;
    return false;
}

/* Hands each fault to `report` with the template it concerns (and the
 * variable, for the environment's), in list order: renames, rules, then
 * the environment. Returns how many there were. */
template <typename Report>
constexpr int lists(span<const fuse_opt *> tables, span<const char *> pass,
                    span<struct vantok_opt_rename> renames, span<struct vantok_opt_rule> rules,
                    span<struct vantok_opt_env> env, Report report) {
    int faults = 0;
    for (long i = 0; i < renames.n; i++) {
        const struct vantok_opt_rename &r = renames.p[i];
        if (!r.from) continue;
        if (r.to && !in_table(tables, pass, r.to)) {
            report(list_fault::renamed_to_nothing, r.to, "");
            faults++;
        }
        bool still = false;
        for (long k = 0; k < tables.n && !still; k++)
            for (const fuse_opt *o = tables.p[k]; o->templ && !still; o++)
                still = equal(o->templ, r.from);
        if (still) {
            report(list_fault::still_in_table, r.from, "");
            faults++;
        }
    }
    for (long i = 0; i < rules.n; i++) {
        /* A rule without its templates is vantok_opt_check_rules' to
         * report; only the templates it names are judged here. */
        const struct vantok_opt_rule &r = rules.p[i];
        const char *names[2] = {r.templ, r.kind == VANTOK_RULE_REQUIRED ? nullptr : r.other};
        for (const char *t : names)
            if (t && !in_table(tables, pass, t)) {
                report(list_fault::rule_names_nothing, t, "");
                faults++;
            }
    }
    for (long i = 0; i < env.n; i++)
        if (env.p[i].templ && !in_table(tables, pass, env.p[i].templ)) {
            report(list_fault::env_names_nothing, env.p[i].templ, env.p[i].var);
            faults++;
        }
    return faults;
}

constexpr const char *list_fault_words(list_fault f) {
    return f == list_fault::renamed_to_nothing ? "is a rename's target that names no option"
           : f == list_fault::still_in_table   ? "is renamed but still in the table"
           : f == list_fault::rule_names_nothing
               ? "is named by a rule but not in the table"
               : "is named by an environment variable but not in the table";
}

struct stop_at_list_fault {
    constexpr void operator()(list_fault f, const char *templ, const char *) const {
        if (constant_evaluated()) (void)fault(templ, list_fault_words(f));
    }
};

} /* namespace vantok_check */

namespace vantok {

/* true when every template that `renames` (their `to`), `rules` and `env`
 * name is in the table: a row's template of `tables`, a template of
 * `pass`, one of fuse_parse_cmdline's own, or, with no '%', a text that a
 * row matches ("sse=kms" of "sse=%{none|aes|kms}"); and no rename's
 * `from` is still a row's template. Each list is an array, ended as the
 * C call has it, or nullptr:
 *     static_assert(vantok::lists_match(myfs_tables, myfs_pass, myfs_renames,
 *                                       myfs_rules, nullptr));
 * In a constant expression the first fault stops the compile, and the
 * compiler's message shows its template and what is wrong. */
template <typename Tables, typename Pass, typename Renames, typename Rules, typename Env>
constexpr bool lists_match(const Tables &tables, const Pass &pass, const Renames &renames,
                           const Rules &rules, const Env &env) {
    using namespace vantok_check;
    return vantok_check::lists(view_of(tables), view_of(pass), view_of(renames), view_of(rules),
                               view_of(env), stop_at_list_fault{}) == 0;
}

} /* namespace vantok */
#endif

#endif
