// vantok_doc_entries.h - how the rows of a doc list form entries, and
// which entries are hidden: the help, the manual fragment and the last
// check all read docs this way. Nothing here is exported.
#pragma once

#include "vantok.h"

namespace vantok_impl {

// An entry is a doc row with a description and the rows after it that
// join it (help NULL). The first row starts one even without a
// description.
inline const vantok_opt_doc *entry_end(const vantok_opt_doc *p) {
    do
        p++;
    while (p->templ && !p->help);
    return p;
}

// An entry documented with "" is kept out of every text written for
// users, rows that join it included.
inline bool hidden(const vantok_opt_doc *entry) {
    return entry->help && !*entry->help;
}

} // namespace vantok_impl
