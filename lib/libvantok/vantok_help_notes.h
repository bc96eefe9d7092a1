// vantok_help_notes.h - notes that the start-up's help adds after an
// entry's default: what the program's rules and environment say of it.
// Nothing here is exported.
#pragma once

#include "vantok.h"

#include <cstdio>

namespace vantok_impl {

// Sets *notes to the notes of the entry [entry, end), malloc'd, each kept
// whole on a line, a '\n' between them, or NULL; false when memory was
// short.
struct entry_notes {
    bool (*of)(const void *ctx, const vantok_opt_doc *entry, const vantok_opt_doc *end,
               char **notes);
    const void *ctx;
};

// vantok_opt_help_records (`mdoc` false) or vantok_opt_mdoc_records,
// with `notes` (may be NULL) after each default.
int help_records(FILE *out, const vantok_record *records, const entry_notes *notes, bool mdoc);

} // namespace vantok_impl
