// vantok_opt_internal.h - what the option parser's files share: a table
// row as the parser reads it, the value conversions, and the list helpers.
// Nothing here is exported.
#pragma once

#include "fuse_opt.h"

#include <cstddef>

namespace vantok {

// How a template meets an argument.
enum class form : unsigned char {
    exact,  // "NAME": the whole argument
    prefix, // "NAME=": anything that starts with it
    value,  // "NAME=%u": anything that starts with the text before '%'; the rest is the value
    spaced, // "-x %u" and "-x ": "-x VALUE", the value being the next argument, or "-xVALUE"
};

struct conversion {
    const char *spec; // what follows the %: an entry of VANTOK_CONVERSIONS
    // Integers: converts the whole of `text` into `field`, which is left
    // alone unless it succeeds. NULL for %s, which the parser stores itself.
    bool (*convert)(const char *text, void *field);
};

// The longest conversion that `spec` starts with, or NULL.
const conversion *find_conversion(const char *spec);

// One table row, read once.
struct row {
    const fuse_opt *opt;
    unsigned len; // bytes of the template that an argument must start with
    form how;
    bool whole;             // matched against whole options, else "-o" items
    const conversion *conv; // a field row's conversion; NULL when it has none
};

row read_row(const fuse_opt &o);

// Why a field row's template cannot be used, or NULL if it can.
const char *check_row(const row &r);

enum class hit { none, here, next };

// Whether `arg` matches `r`: `here`, with *value pointing into `arg` at
// the value (or NULL for forms without one), or `next` when the value is
// the next argument.
hit match(const row &r, const char *arg, const char **value);

// Slots to allocate for a vector of `n` pointers: a power of two, so that
// appending one argument at a time reallocates only when it doubles.
size_t list_slots(size_t n);

void free_list(char **argv, int argc);

} // namespace vantok
