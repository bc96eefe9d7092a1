// vantok_opt_internal.h - what the option parser's files share: a table
// row as the parser reads it, the value conversions, and the list helpers.
// Nothing here is exported.
#pragma once

#include "fuse_log.h"
#include "fuse_opt.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

struct vantok_stage;

namespace vantok_impl {

struct place_list;
struct where;

// How a template meets an argument.
enum class form : unsigned char {
    exact,  // "NAME": the whole argument
    prefix, // "NAME=": anything that starts with it
    value,  // "NAME=%u": anything that starts with the text before '%'; the rest is the value
    spaced, // "-x %u" and "-x ": "-x VALUE", the value being the next argument, or "-xVALUE"
};

// Why a value could not be converted.
enum class bad_value : unsigned char {
    none,
    not_a_number,
    not_octal,
    not_hexadecimal,
    negative,     // a '-' before an unsigned field's value
    out_of_range, // for the field's type
    no_memory,    // the conversion itself could not allocate: no message
};

struct conversion {
    const char *directive; // what follows the %: an entry of VANTOK_CONVERSIONS
    const char *type;      // the field's C type, for messages
    // Numbers: converts the whole of `text` into `field`, which is left
    // alone unless it succeeds. NULL for %s, which the parser stores itself,
    // and for the kinds, which store_kind stores.
    bad_value (*convert)(const char *text, void *field);
    int kind;      // a "%{...}" kind's VANTOK_KIND_CODE_, else 0
    size_t length; // of `directive`: the bytes of a template that find_conversion matched
};

// The message's reason for `why`, such as "not a number"; for
// out_of_range, "out of range for " to be followed by the type.
const char *reason(bad_value why);

// Reads a whole floating value as %lf does.
bad_value read_double(const char *text, double *v);

// The conversion that `directive` starts with, or NULL. A kind's "{...}"
// gives the entry of its kind when its name says which, before the rest
// of it is checked (check_row does that).
const conversion *find_conversion(const char *directive);

// The conversions of one letter and no modifier, by their letter (NULL
// for any other byte): what nearly every row holds, found without a call.
extern const std::array<const conversion *, 256> plain_conversions;

inline const conversion *find_conversion_quickly(const char *directive) {
    const conversion *conv = plain_conversions[static_cast<unsigned char>(directive[0])];
    return conv ? conv : find_conversion(directive);
}

// One table row, read once per parse: 32 bytes, the fuse_opt's members
// copied in, so that meeting a row costs no load beyond it.
struct row {
    const char *templ;
    const conversion *conv; // a field row's conversion; NULL when it has none
    int offset;             // the fuse_opt's
    // The fuse_opt's; but for a %s row, which stores no value of its own,
    // the first %s row into the same field, whose entry in
    // table_view::stored the row's stores share (see owner()).
    int value;
    unsigned len; // bytes of the template that an argument must start with
    form how;
    bool whole; // matched against whole options, else "-o" items
    // An exact row that stores its int, what most rows are: met by
    // comparing the template with the argument up to its NUL, then
    // storing, with no other question asked.
    bool sets_int;
    // "NAME=%{bool}" also matches the bare NAME, which stores 1.
    bool bare;
};
static_assert(sizeof(row) == 32, "a row is met for every argument of its group");

inline uint32_t owner(const row &r) {
    return uint32_t(r.value);
}

// Whether the template holds a '%': it follows the text that an argument
// must start with, and the space of a spaced one.
constexpr bool has_conversion(const row &r) {
    return r.templ[r.len + (r.how == form::spaced)] == '%';
}

// What ends the text of a template that an argument is compared with:
// its '%' or its end.
struct text_ends {
    bool at[256];
};
constexpr text_ends make_text_ends() {
    text_ends t{};
    t.at[static_cast<unsigned char>('%')] = t.at[0] = true;
    return t;
}
constexpr text_ends ends_text = make_text_ends();

// A scanned table sorts its rows into groups by the byte where options
// first differ: the one after the '-' of a whole option, or after "--" of
// a long one, or the first of an item. An argument meets only the rows of
// its group, so "-d" meets two rows of the start-up's table, not eight.
constexpr unsigned n_groups = 32;

constexpr unsigned group_of(char c, bool long_option) {
    return (static_cast<unsigned char>(c) + (long_option ? 7u : 0u)) % n_groups;
}

// What reading a row tells beside the row itself.
struct row_reading {
    unsigned group; // row_group's, or n_groups
    bool whole;     // the row's
    bool check;     // a field row whose '%' does not end in a conversion: check_row must say
    bool string;    // a %s row, which needs its owner
};

// Reads a row in one pass over its template, into `r`, every member of
// which it sets.
// constexpr, so that a table known when vantok is compiled can be read
// then; a parse reads its caller's table straight into place.
__attribute__((always_inline)) constexpr row_reading fill_row(row &r, const fuse_opt &o) {
    const char *t = o.templ;
    size_t text = 0;
    // Four bytes a step: a byte that ends nothing is not the NUL, so the
    // next one is still the template's.
    for (;; text += 4) {
        if (ends_text.at[static_cast<unsigned char>(t[text])]) break;
        if (ends_text.at[static_cast<unsigned char>(t[text + 1])]) {
            text += 1;
            break;
        }
        if (ends_text.at[static_cast<unsigned char>(t[text + 2])]) {
            text += 2;
            break;
        }
        if (ends_text.at[static_cast<unsigned char>(t[text + 3])]) {
            text += 3;
            break;
        }
    }
    char last = text ? t[text - 1] : '\0';
    bool percent = t[text] == '%', whole = t[0] == '-', spaced = whole && last == ' ';
    size_t len = text - spaced;
    r.templ = t;
    r.offset = o.offset;
    r.value = o.value;
    r.whole = whole;
    r.len = unsigned(len);
    r.how = spaced        ? form::spaced
            : percent     ? form::value
            : last == '=' ? form::prefix
                          : form::exact;
    r.sets_int = r.how == form::exact && o.offset >= 0;
    r.bare = false;
    row_reading reading{n_groups, whole, false, false};
    const conversion *c = nullptr;
    if (percent && o.offset >= 0) {
        c = find_conversion_quickly(t + text + 1);
        reading.check = !c || c->kind || t[text + 1 + c->length];
        // %{secret} is stored as %s is, so it shares the field's owner too.
        reading.string = c && !c->convert && (!c->kind || c->kind == VANTOK_KIND_CODE_secret);
        // The bare NAME of "NAME=%{bool}": its first '=' is the one before
        // the '%'.
        if (c && c->kind == VANTOK_KIND_CODE_bool && last == '=') {
            size_t eq = 0;
            while (t[eq] != '=')
                eq++;
            r.bare = eq + 1 == text;
        }
    }
    r.conv = c;
    // A template that starts with "--" is at least two bytes long: a '-'
    // ends nothing, and the second one is not a space.
    bool long_option = whole && t[1] == '-';
    size_t at = size_t(whole) + size_t(long_option);
    if (len > at) reading.group = group_of(t[at], long_option);
    return reading;
}

constexpr row read_row(const fuse_opt &o) {
    row r{};
    fill_row(r, o);
    return r;
}

// Why the template of a field row with a conversion cannot be used: a
// reason, written as `what` followed by the text [text, text + len) and
// `after`, such as "unknown kind 'X'". (A key row's '%' and what follows
// are the processor's.)
struct row_fault {
    const char *what; // NULL when the row can be used
    const char *text;
    int len;
    const char *after;
};
row_fault check_row(const row &r);

// Stores the value of a "%{...}" row into `field` (NULL: check it only),
// and says what is wrong with it otherwise, as a "fuse: invalid value"
// message after the place `w` (NULL: none); `value` is NULL for a bare
// bool. 1 when it stored, 0 after the message, -1 when memory was short,
// with no message.
int store_kind(const row &r, const char *arg, bool apart, const char *value, void *field,
               const where *w);

// A boolean as %{bool} reads it: 1, 0, or -1 for a text that is none.
int read_bool(const char *text);

// The exact number of seconds that [p, e) writes, as %{seconds} stores
// it: its digits times its unit's seconds, written out as a decimal and
// rounded once. `number_end` is where the unit starts, one that
// vantok_check::read_seconds accepted.
bad_value seconds_value(const char *p, const char *number_end, const char *e, double *v);

// The distance of the last-stage check's suggestions between two names,
// compared without case and with '-' and '_' alike: the optimal string
// alignment distance, or 3 when it is more than 2.
unsigned near_distance(const char *a, size_t a_len, const char *b, size_t b_len);

// The largest distance at which a name is near one of `len` bytes that
// was typed: 2 from 5 bytes on, 1 for 3 or 4, and none below.
constexpr unsigned near_limit(size_t len) {
    return len >= 5 ? 2 : len >= 3 ? 1 : 0;
}

// Whether a field row's template ends in its conversion, the only place
// one may be: what nearly every row of a table shows, told without a
// search, so that check_row runs only to say what is wrong.
inline bool ends_in_conversion(const row &r) {
    if (!r.conv || r.conv->kind) return false; // a kind's text is check_row's to read
    return !r.templ[r.len + (r.how == form::spaced) + 1 + r.conv->length];
}

// Whether the n bytes at a and at b are the same, compared a word at a
// time: two words that may overlap cover any n from the word's size to
// twice it, so no byte outside either is read.
inline bool same_bytes(const char *a, const char *b, size_t n) {
    auto same = [&](auto word, size_t at) {
        decltype(word) x, y;
        std::memcpy(&x, a + at, sizeof x);
        std::memcpy(&y, b + at, sizeof y);
        return x == y;
    };
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8)
            if (!same(uint64_t(), i)) return false;
        return same(uint64_t(), n - 8);
    }
    if (n >= 4) return same(uint32_t(), 0) && same(uint32_t(), n - 4);
    if (n >= 2) return same(uint16_t(), 0) && same(uint16_t(), n - 2);
    return n == 0 || *a == *b;
}

enum class hit { none, here, next };

// Whether `arg` matches `r`: `here`, with *value pointing into `arg` at
// the value (or NULL for forms without one), or `next` when the value is
// the next argument. The comparison stops at the first difference, so it
// never reads past the end of a shorter argument.
// `arg` is of the row's kind: a whole option for a whole-option row, so
// its '-' is the template's and is not compared again.
inline hit match(const row &r, const char *arg, const char **value) {
    *value = nullptr;
    const char *t = r.templ;
    for (unsigned i = r.whole; i < r.len; i++)
        if (arg[i] != t[i]) return r.bare && !arg[i] && i + 1 == r.len ? hit::here : hit::none;
    const char *rest = arg + r.len;
    // Most rows are exact, so they are told first.
    if (r.how == form::exact) return *rest ? hit::none : hit::here;
    if (r.how == form::prefix) return hit::here;
    if (r.how == form::spaced && !*rest) return hit::next;
    *value = rest; // form::value, or form::spaced with the value joined
    return hit::here;
}

// The rows that an argument can match, found without meeting the others,
// so that the cost of an argument does not grow with the table. An
// argument's key is its text up to the first '=', or all of it. A row
// whose match text fixes the key (an exact template, or one whose text
// holds a '=') is found by a hash of that key; the others (such as
// "-x %u") are met by every argument of their kind.
struct row_index {
    const row *rows;
    uint32_t n;
    uint32_t mask;     // hash slots - 1
    uint32_t *slots;   // per slot: the first row of a key and kind, plus 1; 0 when empty
    uint32_t *next;    // per row: the next row of its key and kind, plus 1; 0 at the end
    uint32_t *hash;    // per row: the hash of its key
    uint32_t *key;     // per row: the length of its key, or 0 (row_key's)
    uint32_t *scan[2]; // per kind (0: items, 1: whole options): the other rows, ending in n
};

// Bytes of memory that the index of `n` rows needs: the per-row words,
// and twice as many hash slots as rows, at least 8, in a power of two.
constexpr uint32_t index_slots(size_t n) {
    uint32_t slots = 8;
    while (slots < 2 * n)
        slots *= 2;
    return slots;
}
constexpr size_t index_bytes(size_t n) {
    return (4 * n + 2 + index_slots(n)) * sizeof(uint32_t);
}

// The length of the key of every argument that `r` matches, or 0 when
// its template does not fix one. The key stops before the '=', so that a
// bare NAME has the key of NAME=VALUE.
inline unsigned row_key(const row &r) {
    for (unsigned i = 0; i < r.len; i++)
        if (r.templ[i] == '=') return i;
    return r.how == form::exact ? r.len : 0;
}

// Builds the index of `rows` in `mem`, of index_bytes(n) bytes.
void build_index(row_index &ix, const row *rows, uint32_t n, void *mem);

// FNV-1a over short keys: one multiply a byte.
constexpr uint32_t key_seed = 2166136261u;
inline uint32_t key_step(uint32_t h, char c) {
    return (h ^ static_cast<unsigned char>(c)) * 16777619u;
}

// Hashes the key of `arg` and sets *len to its length.
inline uint32_t key_hash(const char *arg, size_t *len) {
    uint32_t h = key_seed;
    size_t i = 0;
    for (; arg[i] && arg[i] != '='; i++)
        h = key_step(h, arg[i]);
    *len = i;
    return h;
}

// The slot of the key `text` (of length `len`, hash `h`) among the rows
// of kind `whole`: the one that holds its rows, or the empty one where
// they would go. Called for every argument of an indexed table, so it
// lives here to be inlined.
inline uint32_t key_slot(const row_index &ix, const char *text, size_t len, uint32_t h,
                         bool whole) {
    for (uint32_t s = h & ix.mask;; s = (s + 1) & ix.mask) {
        uint32_t head = ix.slots[s];
        if (!head) return s;
        const row &r = ix.rows[head - 1];
        if (ix.hash[head - 1] != h || r.whole != whole || ix.key[head - 1] != len) continue;
        size_t i = 0;
        while (i < len && r.templ[i] == text[i])
            i++;
        if (i == len) return s;
    }
}

// The first row of the key of `arg` and of its kind, plus 1; 0 if none.
// Then follow ix.next.
inline uint32_t key_rows(const row_index &ix, const char *arg, size_t len, uint32_t h, bool whole) {
    return ix.slots[key_slot(ix, arg, len, h, whole)];
}

// The group of a row, or n_groups when its template is too short to fix
// one, so that every argument of its kind must meet it. fill_row tells it
// too, as it reads the row, by the same rule written into its hot loop,
// where a shared helper made the reading dearer.
constexpr unsigned row_group(const row &r) {
    const char *t = r.templ;
    bool long_option = r.whole && t[1] == '-'; // fill_row says why no length test
    unsigned at = unsigned(r.whole) + unsigned(long_option);
    return r.len > at ? group_of(t[at], long_option) : n_groups;
}

// The group of an argument of kind `whole`: an item is never empty, and
// a whole option is neither "-" nor "--", so the byte read is in it.
inline unsigned arg_group(const char *arg, bool whole) {
    bool long_option = whole && arg[1] == '-';
    return group_of(arg[unsigned(whole) + unsigned(long_option)], long_option);
}

// A table as one parse reads it: rows already read and checked, and the
// index of a large table (NULL for one scanned row by row).
struct table_view {
    const row *v;
    const row_index *ix;
    // Per kind (0: items, 1: whole options), one bit a group: the groups
    // whose rows are not in `groups`, so that an argument asks one
    // question before it meets its rows: the crowded groups, and every
    // group of a table of more than stack_rows rows.
    uint32_t apart[2];
    // A table of up to stack_rows rows: per kind (0: items, 1: whole
    // options) and group, at kind * n_groups + group, its rows, one bit a
    // row.
    uint64_t groups[2 * n_groups];
    // A larger table: its rows sorted by kind and group, in table order
    // within each, and where each kind and group (kind * n_groups + group)
    // starts in that list; the next one's start ends it. NULL for a table
    // of up to stack_rows rows.
    const uint32_t *lists;
    uint32_t starts[2 * n_groups + 1];
    // Per kind, one bit a group: the groups whose arguments look their
    // rows up in the index instead.
    uint32_t indexed[2];
    // Per %s owner row, the copy this parse last put into its field: the
    // only string in that field that the parse may free. NULL for a table
    // without %s rows.
    char **stored;
};

// Tables up to this size are read on the stack and their groups kept as
// bits; a larger one is read into one block and its groups kept as lists.
constexpr size_t stack_rows = 64;

// Scanning a group costs a comparison per row in it; the index costs a
// hash of each argument's key and, once per parse, its building. When
// the table's names share their first byte, as "--opt1=%u", "--opt2=%u"
// do, the rows crowd into one group, and from this many rows in one group
// the index pays, at start-up size and beyond (bench/bench_threshold.cpp
// measures it, building the parser with other values of this).
#ifndef VANTOK_CROWDED_GROUP
#define VANTOK_CROWDED_GROUP 7
#endif
constexpr int crowded_group = VANTOK_CROWDED_GROUP;

// A table of up to stack_rows rows, sorted into groups as its rows are
// read, one at a time, each group counting its rows; finish() marks the
// crowded ones, whose rows are better looked up in the index. A row too
// short for a group is in every group of its kind, which only finish()
// can add.
struct grouping {
    table_view &t;
    uint8_t count[2 * n_groups] = {}; // per kind and group, as t.groups
    uint64_t everywhere[2] = {};
    uint8_t everywhere_count[2] = {};

    // Adds row `i`, of kind `whole` and group `g` (row_group's).
    constexpr void add(bool whole, size_t i, unsigned g) {
        uint64_t bit = uint64_t(1) << i;
        if (g == n_groups) {
            everywhere[whole] |= bit;
            everywhere_count[whole]++;
            return;
        }
        unsigned k = (whole ? n_groups : 0) + g;
        t.groups[k] |= bit;
        count[k]++;
    }

    // Marks the crowded groups, and says whether there is one.
    constexpr bool finish() {
        static_assert(n_groups == 32, "a kind's groups are a 32-bit half of `crowded`");
        static_assert(crowded_group >= 0 && crowded_group <= 128 &&
                          stack_rows + 128 - crowded_group < 256,
                      "a count plus the bias fits in its byte");
        uint64_t crowded = 0;
        for (unsigned kind = 0; kind < 2; kind++) {
            if (!everywhere[kind]) continue;
            for (unsigned k = kind * n_groups; k < (kind + 1) * n_groups; k++) {
                t.groups[k] |= everywhere[kind];
                count[k] = uint8_t(count[k] + everywhere_count[kind]);
            }
        }
        // Eight counts a word: adding 128 - crowded_group to each sets its
        // high bit exactly when it is crowded, and no count carries into
        // the next.
        constexpr uint64_t bias = uint64_t(128 - crowded_group) * 0x0101010101010101u;
        for (unsigned w = 0; w < 2 * n_groups / 8; w++) {
            // Count b of the word in its byte b, from the low end: one load
            // where the machine is little-endian.
            uint64_t word = 0;
            if (!__builtin_is_constant_evaluated() && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
                std::memcpy(&word, count + w * 8, sizeof word);
            } else {
                for (unsigned b = 0; b < 8; b++)
                    word |= uint64_t(count[w * 8 + b]) << (8 * b);
            }
            uint64_t high = (word + bias) & 0x8080808080808080u;
            for (; high; high &= high - 1)
                crowded |= uint64_t(1) << (w * 8 + unsigned(__builtin_ctzll(high)) / 8);
        }
        t.apart[0] = t.indexed[0] = uint32_t(crowded);
        t.apart[1] = t.indexed[1] = uint32_t(crowded >> n_groups);
        return crowded != 0;
    }
};

// The view of a table of up to stack_rows rows already read, sorted into
// groups, and whether it has a crowded group.
constexpr bool small_view(table_view &t, const row *v, size_t n, char **stored) {
    t = {};
    t.v = v;
    t.stored = stored;
    grouping groups{t};
    for (size_t i = 0; i < n; i++)
        groups.add(v[i].whole, i, row_group(v[i]));
    return groups.finish();
}

// The rows of a table read for one call, and the index of one too
// large to scan: in place for up to N rows, in one block beyond. The
// parser reads up to stack_rows so; the last-stage check, which knows the
// module's options and the pass entries besides the tables, up to
// known_rows, with room in place for their lists too.
constexpr size_t known_rows = 128;

template <size_t N> struct table_rows {
    row local[N];
    char *stored_local[N];
    uint32_t index_local[index_bytes(N) / sizeof(uint32_t)];
    uint32_t lists_local[N > stack_rows ? 4 * N : 1];
    row *v = local;
    row_index ix;
    uint32_t *lists = nullptr;  // a larger table's groups, when they are in a block of their own
    bool out_of_memory = false; // why read_table failed, when it did for that
    table_rows() = default;
    table_rows(const table_rows &) = delete;
    table_rows &operator=(const table_rows &) = delete;
    ~table_rows() {
        if (v != local) std::free(v);
        std::free(lists);
    }
};

// Reads `opts` into `t` and `view` in one pass. With `check`, a field row
// that the parser cannot serve fails it with a "fuse: invalid option
// template" message; without, as the last-stage check reads, it is read
// as it stands. False when that failed or memory was short.
template <size_t N>
bool read_table(table_rows<N> &t, const fuse_opt *opts, bool check, table_view *view);

// Calls f(i) for each row i of a crowded group that an argument of kind
// `whole` may match, in table order, until f returns true: the rows of its
// key and the rows that every argument of its kind meets, two lists,
// merged. Out of line: only an argument of a crowded group takes it.
template <typename F>
__attribute__((noinline)) void each_indexed(const table_view &t, const char *arg, bool whole,
                                            F &f) {
    const row_index &ix = *t.ix;
    size_t len;
    uint32_t h = key_hash(arg, &len);
    uint32_t keyed = key_rows(ix, arg, len, h, whole);
    const uint32_t *scan = ix.scan[whole];
    for (;;) {
        uint32_t k = keyed ? keyed - 1 : ix.n, i;
        if (k < *scan) {
            i = k;
            keyed = ix.next[k];
        } else if (*scan < ix.n) {
            i = *scan++;
        } else {
            return;
        }
        if (f(i)) return;
    }
}

// Calls f(i) for each row i of `t` that an argument of kind `whole` may
// match, in table order, until f returns true: the rows of its group, or,
// in a crowded group, those that each_indexed finds. The last-stage check
// walks an argument's rows so; the parser walks them the same way in
// loops of its own (apply_rows, apply_indexed), written for its hot path:
// through a callback its crowded groups cost some 30 instructions more
// an argument.
template <typename F>
__attribute__((always_inline)) inline void each_candidate(const table_view &t, const char *arg,
                                                          bool whole, F &&f) {
    unsigned g = arg_group(arg, whole);
    if (t.apart[whole] >> g & 1) {
        if (t.indexed[whole] >> g & 1) return each_indexed(t, arg, whole, f);
        const uint32_t *group = t.starts + (whole ? n_groups : 0) + g;
        for (uint32_t k = group[0]; k < group[1]; k++)
            if (f(t.lists[k])) return;
        return;
    }
    for (uint64_t rows = t.groups[(whole ? n_groups : 0) + g]; rows; rows &= rows - 1)
        if (f(uint32_t(__builtin_ctzll(rows)))) return;
}

// A bool row's bare form met as an unmatched argument's un-negated
// name, `text`: NAME of the item "noNAME", "--NAME" of "--no-NAME".
inline bool bare_match(const row &r, const char *text) {
    const char *value;
    return r.bare && match(r, text, &value) == hit::here && !value;
}

// The name a negated bool stands for, or why there is none: not one of
// those forms ("noNAME=VALUE" is none), or memory was short.
struct negated_name {
    const char *text = nullptr;
    char local[128];
    char *heap = nullptr;
    bool out_of_memory = false;
    negated_name() = default;
    negated_name(const negated_name &) = delete;
    negated_name &operator=(const negated_name &) = delete;
    ~negated_name() {
        std::free(heap);
    }
    bool read(const char *arg, bool whole);
};

// Whether a row of `opts` matches `opt` as fuse_opt_match does, bare
// forms of negated bools aside.
bool matches_row(const fuse_opt *opts, const char *opt);

// Who else in the start-up call may own a "noNAME": a row of any stage's
// table, or a template of the pass list, keeps it from being a negation,
// so that a mount's "noatime" stays the mount's.
struct negation_scope {
    const vantok_stage *stages;
    size_t n_stages;
    const char *const *pass;
    bool claims(const char *arg) const;
};

// Says that argument `i` of a list is NULL; returns false, for the
// failure it is.
bool null_argument(int i);

// fuse_opt_parse once its table is read.
int parse(fuse_args *args, void *data, const table_view &t, fuse_opt_proc_t proc);

// fuse_opt_parse as a stage of the start-up call: when `pl` (NULL: none)
// places an argument anywhere but on the command line, each message says
// where what it is about stands, an option from a file or a variable
// takes no value from beyond where it stands, and *pl becomes the places
// of the new list. Logs "fuse: out of memory" when memory was short.
int parse_stage(fuse_args *args, void *data, const fuse_opt *opts, fuse_opt_proc_t proc,
                place_list *pl, const negation_scope &scope);

// Slots to allocate for a vector of `n` pointers: rounded up to an eighth
// of its power of two, so that appending one argument at a time
// reallocates only once in n/16 appends or more, while a list holds at
// most an eighth more than it needs.
size_t list_slots(size_t n);

void free_list(char **argv, int argc);

// The two characters that an "-o" item escapes with a backslash.
inline bool is_special(char c) {
    return c == ',' || c == '\\';
}

} // namespace vantok_impl

namespace vantok_impl {

// fuse_parse_cmdline's own table, which vantok_opt_check_args counts as
// known whatever tables it is given.
extern const fuse_opt fuse_lowlevel_opts[];

} // namespace vantok_impl
