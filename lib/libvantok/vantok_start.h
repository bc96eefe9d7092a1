// vantok_start.h - what the start-up call and its writers of help, manual
// and completion share: the program's description as this vantok reads
// it, and the steps of the call. Nothing here is exported.
#pragma once

#include "vantok.h"
#include "vantok_opt_internal.h"
#include "vantok_place.h"

#include <cstdio>
#include <cstring>

namespace vantok_impl {

// A template as the messages and the help's notes name it: its text
// before the conversion, with no '=' or blank that joins the value, after
// "-o " for an item; one with no conversion whole ("-o sse=kms").
struct option_label {
    const char *before; // "-o " or ""
    int len;
    const char *p;
};
inline option_label label_of(const char *templ) {
    size_t n = std::strcspn(templ, "%");
    if (templ[n] == '%')
        while (n && (templ[n - 1] == '=' || templ[n - 1] == ' '))
            n--;
    return {templ[0] == '-' ? "" : "-o ", int(n), templ};
}

struct start_program {
    vantok_program d;    // the caller's, its unknown fields 0 or NULL
    const char *usage;   // its own or the default
    size_t n_stages = 0; // before the entry that ends the list
    bool source = false; // VANTOK_START_SOURCE
};

// Reads `prog` into *p; false after a message when it cannot be read.
bool read_program(const vantok_program *prog, start_program *p);

// Every stage's record, then the module's docs, then the end: a malloc'd
// list, or NULL when memory was short.
vantok_record *program_records(const start_program &p);

int write_help(FILE *out, const start_program &p, const char *name);
// The records' help (or manual fragment) with the rules' and the
// environment's notes.
int write_records(FILE *out, const start_program &p, bool mdoc);
int write_version(FILE *out, const start_program &p, const char *name);

bool stage_option(const start_program &p, const char *arg, bool *takes_next);
char asked_for(const start_program &p, const fuse_args &args);

// The stages' tables as one NULL-ended list, malloc'd; NULL after a
// message.
const fuse_opt **stage_tables(const start_program &p);

// The description's renames, rules and environment against its tables:
// false after a message for each fault.
bool lists_fit(const start_program &p);

// The other spelling of `templ` when a _BOTH macro made its entry, or
// NULL.
const char *other_spelling(const start_program &p, const char *templ);

// The program's rules over `args`, a template also given by its other
// spelling: false after a message for each broken rule.
bool rules_hold(const start_program &p, const fuse_args &args);

// Where the arguments come from (vantok_place.h): vantok_start keeps a
// place_list beside `args` from the files on, which its stage calls pass
// to the internal forms of the stages (vantok_stage.h) and which each
// replaces with the places of the list it makes. Before the stages'
// parse, places.of(i) is where argument i stands, and places.item(i, k)
// where item k of the "-o" list that argument i holds does (its own
// place when it has none); place_text() writes either as "FILE:LINE",
// "VAR", or NULL for the command line. place_list::copy() keeps them for
// a copy of the list, as the list's own change with every stage.

// fuse_parse_cmdline, with every non-option kept where it stands: the
// call has taken the source and the mount point out itself.
int parse_cmdline_kept(fuse_args *args, fuse_cmdline_opts *opts);

} // namespace vantok_impl
