// vantok_value.h - the value that a row stores, read back out of the
// record as text: what vantok_opt_value_text hands out, and what the dump
// writes without allocating. Nothing here is exported.
#pragma once

#include "vantok.h"
#include "vantok_opt_internal.h"

#include <cstddef>
#include <cstdio>

namespace vantok_impl {

// What a field holds, as its writers show it.
enum class text_kind : unsigned char {
    none,    // no text: a key row, a NULL string, a value the row cannot read back
    flag,    // a row with no conversion: `yes` when the field holds its value
    boolean, // %{bool}: `yes` for 1
    number,  // an integer, a floating value, a size or a duration
    string,  // %s, and %{secret} (`secret` set)
    choice,  // a choice's name, which points into the template
};

// How a number is written: as the row reads it back ("0x1f", "64M",
// "90m"), or as a JSON number (31, 67108864, 5400; null for a long double
// beyond a double's range).
enum class style : unsigned char { text, json };

// Room for any number's text: a duration's fixed-point decimal, the
// longest, has fewer than 340 bytes.
constexpr size_t number_room = 400;

struct field_text {
    text_kind what;
    bool yes;
    bool secret;
    bool no_memory; // a long bound of the template could not be read
    const char
        *text; // `len` bytes, not NUL-terminated: in `buf`, the field's string or the template
    size_t len;
    char buf[number_room];
};

// A row read once for read_field, which may then read it over many
// records: what its template says, and whether it stores a value that
// has a text at all (not a key row, nor a template the parser refuses).
struct value_row {
    const fuse_opt *o;
    row r;
    bool usable;
    vantok_check::kind_spec kind; // a "%{...}" row's kind
    bool (*write)(const char *field, int base, style how, struct field_text &t); // a number's
    int base;                                                                    // and its base
    // The bytes of a field whose value they alone fix, and whose text
    // differs wherever they do: all but a string's and a long double's,
    // which has padding. 0 for those.
    unsigned value_bytes;
};

void read_value_row(const fuse_opt &o, value_row &v);

// Reads the value that `v`'s row stores in `data`, which is not NULL,
// into `t`.
void read_field(const value_row &v, const void *data, style how, field_text &t);

// For the start-up's dump: the entries of a record's docs, counted as the
// dump walks them; the text of each one's value in `data`, malloc'd, or
// NULL (false when memory was short); and the dump as a config file, with
// those texts as the defaults and, above an entry, "# from ORIGIN" where
// `origins` gives one (per record, then per entry; either may be NULL).
size_t dump_entries(const vantok_record &rec);
bool dump_texts(const vantok_record &rec, char **texts);
int dump_lines(FILE *out, const vantok_record *records, const char *const *const *default_texts,
               const char *const *const *origins);

} // namespace vantok_impl
