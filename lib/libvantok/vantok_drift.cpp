// vantok_drift.cpp - the drift check between a table and its docs, at run
// time. The check itself is vantok.h's, which a C++17 program also runs
// at compile time, so the two always find the same faults.

#include "vantok.h"

extern "C" int vantok_opt_check_docs(const fuse_opt *opts, const vantok_opt_doc *docs) {
    using vantok_check::drift_fault;
    int faults = vantok_check::drift(opts, docs, [](drift_fault f, const char *templ) {
        switch (f) {
        case drift_fault::no_help:
            fuse_log(FUSE_LOG_ERR, "fuse: option '%s' has no help\n", templ);
            break;
        case drift_fault::not_in_table:
            fuse_log(FUSE_LOG_ERR, "fuse: help names '%s', which is not in the table\n", templ);
            break;
        case drift_fault::joins_nothing:
            fuse_log(FUSE_LOG_ERR, "fuse: help for '%s' joins no entry\n", templ);
            break;
        }
    });
    return faults ? -1 : 0;
}
