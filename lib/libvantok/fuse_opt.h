/* fuse_opt.h - the option parser: matches a command line against a table
 * of templates, fills a record and rewrites the argument list.
 *
 * Arguments. An argument that starts with '-' and is not just "-" is an
 * option; any other is a non-option. "--" ends the options: every later
 * argument is a non-option. Every option that starts with "-o" is a list,
 * "-o LIST" or "-oLIST", of comma-separated items; "\," is a comma inside
 * an item, "\\" a backslash, a backslash before any other character
 * stands for that character, and one at the end of the list for itself.
 * Empty items are skipped. "-o" may be repeated. So a template that
 * starts with "-o" never matches anything.
 *
 * Templates. A template that starts with '-' is matched against whole
 * options, any other against "-o" items, unescaped. Its forms:
 *   "NAME"      exactly NAME.
 *   "NAME="     anything that starts with "NAME=".
 *   "NAME=%u"   anything that starts with the text before the '%'
 *               ("uid=", "--port="); the rest of it is the value.
 *   "-x %u"     whole options only: "-x VALUE", whose value is the next
 *               argument whatever it holds, and "-xVALUE".
 *   "-x "       the same two forms, with no value to store.
 *   "NAME=%{bool}", "--NAME=%{bool}"   also the bare item or option NAME
 *               or --NAME, which stores 1 (see Kinds below): "-o direct_io"
 *               means "-o direct_io=yes". A "-x %{bool}" row has no bare
 *               form; it takes the next argument, as every "-x %..." does.
 * Non-options are never matched. Every matching row takes effect, in
 * table order:
 *   - a field row (offset >= 0) without a '%' stores `value` into the int
 *     at `offset` in the data record; one with a conversion stores the
 *     value there, converted as below, and its `value` is not used;
 *   - a key row (offset -1) with FUSE_OPT_KEY_KEEP keeps the argument, one
 *     with FUSE_OPT_KEY_DISCARD drops it, and one with any other key hands
 *     it to the processor with that key. A key row matches on the text
 *     before its first '%' and checks nothing after it.
 * An option or item that matches no row goes to the processor with
 * FUSE_OPT_KEY_OPT, and a non-option with FUSE_OPT_KEY_NONOPT. The
 * processor gets the option as written, an item unescaped, and a "-x "
 * form as option and value joined ("-x" "2" and "-x2" both as "-x2").
 * It returns -1 to fail the parse, 0 to drop the argument and 1 to keep
 * it; with no processor, the argument is kept. An argument or item is kept
 * if any of its rows, or the processor, keeps it; "-x VALUE" is kept or
 * dropped as a pair. A "-x" at the end that needs a value fails the parse
 * with "fuse: missing argument after '-x'".
 *
 * Conversions. A field row's template may end in one conversion:
 *   %s          a malloc'd copy of the value into the char * at `offset`;
 *   %d %i %u %o %x, alone or after one of the length modifiers hh h l ll
 *               j z t: an integer of the type that scanf stores for it
 *               (%u unsigned int, %lu unsigned long, %zu size_t, %hhd
 *               signed char, ...);
 *   %f %lf %Lf  a float, a double, a long double; e, g, a and the upper
 *               case F E G A are the same as f, as in scanf.
 * An integer is the whole value: an optional sign ('-' for d and i only),
 * then digits in base 10 for d and u, 8 for o, 16 for x (after an optional
 * "0x"), and for i as C writes them (0x hexadecimal, 0 octal, else
 * decimal); no white space, and in range for the type. A floating value
 * is the whole value too, decimal, with '.' as the point whatever the
 * locale: [+-]? (D+ ('.' D*)? | '.' D+) ([eE] [+-]? D+)?, so no white
 * space, nan, inf or hexadecimal; and it must not overflow its type, nor
 * be a non-zero value that rounds to zero. It is rounded to the nearest
 * value of its type whatever rounding mode the program has set, and that
 * mode is left as it was; a subnormal value is kept, and "-0" stores a
 * negative zero. Any other value fails the parse with "fuse: invalid
 * value in option 'TEXT': REASON" (REASON: "not a number", "not an octal
 * number", "not a hexadecimal number", "negative, but the field is
 * unsigned" or "out of range for TYPE", TYPE the field's C type; a
 * floating value gets only "not a number", when it is not of the form
 * above, or "out of range for TYPE") and changes nothing more. Any other
 * use of '%' in a field row (%c, %n, %hf, two conversions, text after
 * one, a '%' at the end) is a fault in the table: the parse fails with a
 * "fuse: invalid option template" message before anything is changed.
 *
 * Kinds, vantok's own. A field row's template may end in "%{KIND}" in
 * place of a conversion; `man 7 vantok-kinds` has the whole grammar:
 *   %{size}     uint64_t: digits, then optionally one unit letter of
 *               k K m M g G t T p P e E, each a power of 1024 whatever
 *               its case (K 2^10 ... E 2^60), then optionally "B" or
 *               "iB"; "B" may also follow the digits alone. "4096",
 *               "512K", "512KiB", "1GB", "512B"; not "1.5G", "1b", "1Kb".
 *   %{bool}     int: 1, true, yes, on store 1; 0, false, no, off store
 *               0; case is ignored.
 *   %{seconds}  double: D+ ('.' D*)? | '.' D+, no sign or exponent, then
 *               optionally one unit ms, s, m (minutes), h or d, in lower
 *               case; none means seconds. The double nearest to the exact
 *               number of seconds is stored: "250ms" 0.25, "1.5h" 5400.
 *   %{NAME|NAME|...}  int: exactly one of the names, with its case; its
 *               index, from 0, is stored. Two or more names, each of
 *               [A-Za-z0-9_.:-]+, none given twice ("aws:kms" is a name).
 *   %{int}      int, as %d reads it.
 *   %{secret}   char *: stored exactly as %s stores it, with the same
 *               ownership; no message of vantok's quotes its value, and
 *               help calls it SECRET.
 * %{int:LO..HI}, %{size:LO..HI} and %{seconds:LO..HI} add inclusive
 * bounds, each written as a value of the kind (%{size:4K..1G},
 * %{int:-5..5}); one may be left out (%{int:1..}), not both. The bounds
 * split at the first "..". A bad value fails the parse as a bad number
 * does, with "fuse: invalid value in option 'TEXT': REASON", REASON one of
 * "not a size", "not a boolean", "not a duration", "not a number", "not
 * one of A, B, C" (with "; did you mean 'B'?" when a name is near), "out of
 * range LO..HI" as the template writes the bounds (for every value outside
 * them, also one beyond the field's type), or "out of range for TYPE" where
 * the template gives none. A kind that is not one of these, a choice of
 * fewer than two names or with a name twice, a bound that is not a value
 * of its kind, or a low bound above the high one is a fault in the table.
 * A key row's "%{" is the processor's, as any key row's '%' is.
 *
 * Messages go through fuse_log (fuse_log.h): to stderr unless the program
 * has set a handler of its own.
 *
 * The output list. argv[0] is the program name ("" when the input had
 * none), then what was kept, in its original order, and argv[argc] is
 * NULL. A kept "-x VALUE" stays two arguments. Kept "-o" items of one "-o"
 * argument are joined into a single argument "-oITEM,ITEM", each item
 * escaped again (',' and '\' get a backslash). "--" is kept only when a
 * kept non-option follows it. The output means the same when it is parsed
 * again with the same table.
 *
 * Ownership. The parser never writes into the caller's vector or strings.
 * Every list it returns is allocated with malloc, string by string, and
 * is released with fuse_opt_free_args. A string stored by %s is the
 * caller's to free, also when the parse fails. When one parse stores into
 * the same field again, it frees the copy it stored there before if the
 * field still holds that pointer, and never a pointer that the field held
 * before the parse (a default, which may be a literal). A processor that
 * frees such a copy and puts another malloc'd string in the field may get
 * the same address back; a later store then frees that string too. */
#ifndef VANTOK_FUSE_OPT_H
#define VANTOK_FUSE_OPT_H

#include <stddef.h>

#include "fuse.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One row of an option table; a row with a NULL templ ends the table.
 * `offset` is a signed int: write a key row's as -1 (an unsigned -1 fails
 * to narrow in a C++ table), or use FUSE_OPT_KEY and FUSE_OPT_END. */
struct fuse_opt {
    const char *templ;
    int offset; /* field row: position of the field in the data record; key row: -1 */
    /* A field row without a conversion: the int stored; a key row: the
     * key; a "%{...}" row: 0, or the VANTOK_KIND_CODE_ of its kind, which
     * the parser checks against the template (VANTOK_OPT_KIND sets it). */
    int value;
};

enum {
    FUSE_OPT_KEY_OPT = -1,
    FUSE_OPT_KEY_NONOPT = -2,
    FUSE_OPT_KEY_KEEP = -3,
    FUSE_OPT_KEY_DISCARD = -4
};

/* clang-format off */
#define FUSE_OPT_KEY(templ, key) {templ, -1, key}
#define FUSE_OPT_END             {NULL, 0, 0}

/* The conversions a field row's template may end in, each with the type
 * of the field it stores into, as scanf has it (%zd stores the signed
 * type of size_t, which is ptrdiff_t's; %tu the unsigned type of
 * ptrdiff_t, which is size_t). The parser and the checked rows below are
 * both built from this list, so they cannot disagree. */
#define VANTOK_CONVERSIONS(X)                                                   \
    X(s)                                                                        \
    X(hhd) X(hhi) X(hhu) X(hho) X(hhx)   X(hd) X(hi) X(hu) X(ho) X(hx)          \
    X(d)   X(i)   X(u)   X(o)   X(x)     X(ld) X(li) X(lu) X(lo) X(lx)          \
    X(lld) X(lli) X(llu) X(llo) X(llx)   X(jd) X(ji) X(ju) X(jo) X(jx)          \
    X(zd)  X(zi)  X(zu)  X(zo)  X(zx)    X(td) X(ti) X(tu) X(to) X(tx)          \
    X(f)   X(e)   X(g)   X(a)   X(F)     X(E)  X(G)  X(A)                       \
    X(lf)  X(le)  X(lg)  X(la)  X(lF)    X(lE) X(lG) X(lA)                      \
    X(Lf)  X(Le)  X(Lg)  X(La)  X(LF)    X(LE) X(LG) X(LA)

#define VANTOK_CONV_TYPE_s   char *
#define VANTOK_CONV_TYPE_hhd signed char
#define VANTOK_CONV_TYPE_hhi signed char
#define VANTOK_CONV_TYPE_hhu unsigned char
#define VANTOK_CONV_TYPE_hho unsigned char
#define VANTOK_CONV_TYPE_hhx unsigned char
#define VANTOK_CONV_TYPE_hd  short
#define VANTOK_CONV_TYPE_hi  short
#define VANTOK_CONV_TYPE_hu  unsigned short
#define VANTOK_CONV_TYPE_ho  unsigned short
#define VANTOK_CONV_TYPE_hx  unsigned short
#define VANTOK_CONV_TYPE_d   int
#define VANTOK_CONV_TYPE_i   int
#define VANTOK_CONV_TYPE_u   unsigned int
#define VANTOK_CONV_TYPE_o   unsigned int
#define VANTOK_CONV_TYPE_x   unsigned int
#define VANTOK_CONV_TYPE_ld  long
#define VANTOK_CONV_TYPE_li  long
#define VANTOK_CONV_TYPE_lu  unsigned long
#define VANTOK_CONV_TYPE_lo  unsigned long
#define VANTOK_CONV_TYPE_lx  unsigned long
#define VANTOK_CONV_TYPE_lld long long
#define VANTOK_CONV_TYPE_lli long long
#define VANTOK_CONV_TYPE_llu unsigned long long
#define VANTOK_CONV_TYPE_llo unsigned long long
#define VANTOK_CONV_TYPE_llx unsigned long long
#define VANTOK_CONV_TYPE_jd  intmax_t
#define VANTOK_CONV_TYPE_ji  intmax_t
#define VANTOK_CONV_TYPE_ju  uintmax_t
#define VANTOK_CONV_TYPE_jo  uintmax_t
#define VANTOK_CONV_TYPE_jx  uintmax_t
#define VANTOK_CONV_TYPE_zd  ptrdiff_t
#define VANTOK_CONV_TYPE_zi  ptrdiff_t
#define VANTOK_CONV_TYPE_zu  size_t
#define VANTOK_CONV_TYPE_zo  size_t
#define VANTOK_CONV_TYPE_zx  size_t
#define VANTOK_CONV_TYPE_td  ptrdiff_t
#define VANTOK_CONV_TYPE_ti  ptrdiff_t
#define VANTOK_CONV_TYPE_tu  size_t
#define VANTOK_CONV_TYPE_to  size_t
#define VANTOK_CONV_TYPE_tx  size_t
#define VANTOK_CONV_TYPE_f   float
#define VANTOK_CONV_TYPE_e   float
#define VANTOK_CONV_TYPE_g   float
#define VANTOK_CONV_TYPE_a   float
#define VANTOK_CONV_TYPE_F   float
#define VANTOK_CONV_TYPE_E   float
#define VANTOK_CONV_TYPE_G   float
#define VANTOK_CONV_TYPE_A   float
#define VANTOK_CONV_TYPE_lf  double
#define VANTOK_CONV_TYPE_le  double
#define VANTOK_CONV_TYPE_lg  double
#define VANTOK_CONV_TYPE_la  double
#define VANTOK_CONV_TYPE_lF  double
#define VANTOK_CONV_TYPE_lE  double
#define VANTOK_CONV_TYPE_lG  double
#define VANTOK_CONV_TYPE_lA  double
#define VANTOK_CONV_TYPE_Lf  long double
#define VANTOK_CONV_TYPE_Le  long double
#define VANTOK_CONV_TYPE_Lg  long double
#define VANTOK_CONV_TYPE_La  long double
#define VANTOK_CONV_TYPE_LF  long double
#define VANTOK_CONV_TYPE_LE  long double
#define VANTOK_CONV_TYPE_LG  long double
#define VANTOK_CONV_TYPE_LA  long double

/* The value kinds, "%{...}" at a template's end, each with the type of the
 * field it stores into and the code that VANTOK_OPT_KIND puts into a
 * row's `value`; "choice" is %{NAME|NAME|...}. */
#define VANTOK_KINDS(X) X(size) X(bool) X(seconds) X(int) X(choice) X(secret)

#define VANTOK_KIND_TYPE_size    uint64_t
#define VANTOK_KIND_TYPE_bool    int
#define VANTOK_KIND_TYPE_seconds double
#define VANTOK_KIND_TYPE_int     int
#define VANTOK_KIND_TYPE_choice  int
#define VANTOK_KIND_TYPE_secret  char *

#define VANTOK_KIND_CODE_size    1
#define VANTOK_KIND_CODE_bool    2
#define VANTOK_KIND_CODE_seconds 3
#define VANTOK_KIND_CODE_int     4
#define VANTOK_KIND_CODE_choice  5
#define VANTOK_KIND_CODE_secret  6
/* clang-format on */

/* The processor: `data` is the record being filled, `arg` the option,
 * unescaped item or non-option, and `outargs` the output list built so
 * far. `arg` is valid only during the call; copy it to keep it. One
 * exception: when `args` wraps the caller's own vector (`allocated` 0), a
 * non-option reaches the processor as that vector's own string, which a
 * program may keep for as long as it keeps its vector; on a list that the
 * parser allocated, such a string lives only as long as that list. The
 * processor may append to `outargs` with fuse_opt_add_arg and must not
 * change it otherwise. Returns -1 (fail), 0 (drop) or 1 (keep). */
typedef int (*fuse_opt_proc_t)(void *data, const char *arg, int key, struct fuse_args *outargs);

/* Parses `args` against `opts` (may be NULL), filling `data` (may be NULL:
 * field rows then store nothing) and calling `proc` (may be NULL).
 * Returns 0 on success: `args` then holds a newly allocated output list,
 * and the old list was released if the parser owned it. Returns -1 on
 * failure, with a "fuse: " message through fuse_log where the command
 * line or the table is at fault; `args` is then exactly as given, and
 * nothing is left allocated but the %s strings already stored. Fields and
 * processor effects that happened before the failure stay.
 * Cost: one reading of the table, then one pass linear in the total size
 * of the arguments: each argument meets only the rows that could match
 * it, so its cost does not grow with the table. Memory: the output list,
 * whose strings are copies of what was kept, one buffer of the size of
 * the "-o" list being read (on the stack when it is short), and under 70
 * bytes per table row; a row whose template is too short to tell which
 * arguments may meet it ("%s", "--%s") takes about 200 in a table of more
 * than 64 rows. */
VANTOK_EXPORT int fuse_opt_parse(struct fuse_args *args, void *data, const struct fuse_opt opts[],
                                 fuse_opt_proc_t proc);

/* Appends a copy of `arg` to `args`, first copying a caller's vector into
 * one the parser owns. Returns 0, or -1 with `args` unchanged. */
VANTOK_EXPORT int fuse_opt_add_arg(struct fuse_args *args, const char *arg);

/* Inserts a copy of `arg` at index `pos`, 0 <= pos <= argc, as
 * fuse_opt_add_arg does at the end. Returns 0, or -1 with `args`
 * unchanged for a bad `pos` or a failed allocation. */
VANTOK_EXPORT int fuse_opt_insert_arg(struct fuse_args *args, int pos, const char *arg);

/* Sets *opts to a malloc'd copy of `opt` when *opts is NULL, and
 * otherwise appends "," and `opt` to the malloc'd string *opts. `opt` is
 * not escaped. Returns 0, or -1 with *opts unchanged. The caller frees
 * *opts. Cost: linear in the length of *opts and `opt`. */
VANTOK_EXPORT int fuse_opt_add_opt(char **opts, const char *opt);

/* As fuse_opt_add_opt, with each ',' and '\' of `opt` escaped by a
 * backslash, so that it stays one item of an "-o" list. */
VANTOK_EXPORT int fuse_opt_add_opt_escaped(char **opts, const char *opt);

/* Returns 1 if a row of `opts` matches `opt` as the parser matches it (as
 * a whole option when it starts with '-', else as an "-o" item), and 0
 * otherwise or when either is NULL. `opt` is one argument or one item,
 * never split: like the parser, it matches nothing to "", "-", "--" or
 * anything that starts with "-o". */
VANTOK_EXPORT int fuse_opt_match(const struct fuse_opt opts[], const char *opt);

/* Releases a list that the parser allocated (a caller's own vector is
 * left alone) and resets `args` to {0, NULL, 0}. Accepts NULL. */
VANTOK_EXPORT void fuse_opt_free_args(struct fuse_args *args);

#ifdef __cplusplus
}
#endif

/* Checked rows. A row written with these macros is an ordinary row, made
 * when the table is compiled, and the table fails to compile when the
 * row's conversion does not fit the field it names, or when the parser
 * would refuse its template:
 *   VANTOK_OPT(type, templ, field)             C++17: a row with a conversion
 *   VANTOK_OPT_CONV(type, text, conv, field)   C11 and C++17: the same, the
 *                                              template being text "%" #conv
 *   VANTOK_OPT_SET(type, templ, field, value)  C11 and C++17: a row that
 *                                              stores the constant `value`
 *                                              into an int field
 *   VANTOK_OPT_KIND(type, templ, kind, field)  C11 and C++17: a row whose
 *                                              template ends in a kind;
 *                                              `kind` is one of the tokens
 *                                              size bool seconds int choice
 *                                              secret
 * for example VANTOK_OPT(struct cfg, "uid=%u", uid) or, in C,
 * VANTOK_OPT_CONV(struct cfg, "uid=", u, uid). In C99, and in C++11 and
 * C++14, VANTOK_OPT_CONV, VANTOK_OPT_SET and VANTOK_OPT_KIND make the same
 * rows but check nothing, so that one table builds in every language;
 * VANTOK_OPT needs C++17. Each has a _BOTH form (below) that makes the
 * whole option and the item of one entry. A field matches when its
 * type is exactly the one listed above: %u wants unsigned int, %s char *
 * (not a const char * nor an array); a kind wants its type above
 * (%{size} uint64_t, %{seconds} double, %{secret} char *, the others
 * int). VANTOK_OPT takes a
 * kind's template too, in C++17, and refuses one with a fault. In C,
 * VANTOK_OPT_SET and VANTOK_OPT_KIND cannot see into their templates: a
 * '%' in a VANTOK_OPT_SET row makes it a row with a conversion, whose
 * `value` is not used, and the parser refuses a kind other than `kind`
 * in a VANTOK_OPT_KIND row (which puts its code into `value`), at run
 * time. */
#if defined(__cplusplus) && __cplusplus >= 201703L
#include <stdint.h>

namespace vantok_check {

template <typename A, typename B> struct same { static constexpr bool yes = false; };
template <typename A> struct same<A, A> { static constexpr bool yes = true; };

constexpr bool equal(const char *a, const char *b) {
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return *a == *b;
}

/* What follows the template's first '%', or NULL when it has none. */
constexpr const char *conversion(const char *t) {
    for (; *t; t++)
        if (*t == '%') return t + 1;
    return nullptr;
}

/* The grammar of the kinds, "%{...}": the checked rows below read it
 * when a table is compiled, and the parser reads the same functions when
 * it reads a table, so the two cannot disagree. Texts are spans [p, e). */

/* A value as a kind reads it: `ok`, or not a value of the kind at all
 * (`bad`), or one beyond the field's type (`over`). */
enum class read_status { ok, bad, over };

constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

constexpr bool span_is(const char *p, const char *e, const char *word) {
    for (; p < e; p++, word++)
        if (*p != *word) return false;
    return !*word;
}

struct size_read {
    read_status status;
    uint64_t v;
};

/* digits, then one unit letter (a power of 1024, whatever its case) with
 * an optional "B" or "iB", or a "B" alone. Every value of a table's size
 * rows is read here: one pass, no division, and, with Nul, no need to know
 * where the text ends before it is read (`e` is then not used). */
template <bool Nul = false> constexpr size_read read_size(const char *p, const char *e) {
    auto more = [e](const char *q) { return Nul ? *q != '\0' : q < e; };
    if (!more(p) || !is_digit(*p)) return {read_status::bad, 0};
    uint64_t n = 0;
    bool over = false;
    for (; more(p) && is_digit(*p); p++) {
        uint64_t d = uint64_t(*p - '0');
        over |= n > UINT64_MAX / 10;
        n = n * 10 + d;
        over |= n < d; /* wrapped around */
    }
    unsigned shift = 0;
    if (more(p)) {
        switch (*p) {
        case 'k':
        case 'K':
            shift = 10;
            break;
        case 'm':
        case 'M':
            shift = 20;
            break;
        case 'g':
        case 'G':
            shift = 30;
            break;
        case 't':
        case 'T':
            shift = 40;
            break;
        case 'p':
        case 'P':
            shift = 50;
            break;
        case 'e':
        case 'E':
            shift = 60;
            break;
        }
    }
    if (shift) {
        p++;
        if (more(p) && p[0] == 'i' && more(p + 1) && p[1] == 'B')
            p += 2;
        else if (more(p) && *p == 'B')
            p++;
    } else if (more(p) && *p == 'B') {
        p++;
    }
    if (more(p)) return {read_status::bad, 0};
    if (over || (shift && n > (UINT64_MAX >> shift))) return {read_status::over, 0};
    return {read_status::ok, n << shift};
}

struct int_read {
    read_status status;
    long long v;
};

/* An int as %d reads it: an optional sign, then decimal digits. */
constexpr int_read read_int(const char *p, const char *e) {
    bool negative = p < e && *p == '-';
    if (p < e && (*p == '-' || *p == '+')) p++;
    if (p == e) return {read_status::bad, 0};
    long long n = 0;
    bool over = false;
    for (; p < e; p++) {
        if (!is_digit(*p)) return {read_status::bad, 0};
        if (!over) n = n * 10 + (*p - '0');
        over = over || n > 2147483648LL;
    }
    if (negative) n = -n;
    if (over || n > 2147483647LL || n < -2147483647LL - 1) return {read_status::over, 0};
    return {read_status::ok, n};
}

struct seconds_read {
    read_status status;
    const char *number_end; /* where the unit starts */
    long double approx;     /* near the value, for ordering the bounds */
};

/* D+ ('.' D*)? | '.' D+, then one unit of ms s m h d, or none. The exact
 * value is the parser's to work out; `approx` only orders two bounds. */
constexpr seconds_read read_seconds(const char *p, const char *e) {
    long double v = 0, scale = 1;
    bool digits = false, point = false;
    for (; p < e && (is_digit(*p) || (*p == '.' && !point)); p++) {
        if (*p == '.') {
            point = true;
            continue;
        }
        digits = true;
        if (point) {
            scale /= 10;
            v += scale * (*p - '0');
        } else {
            v = v * 10 + (*p - '0');
        }
    }
    if (!digits) return {read_status::bad, p, 0};
    const char *number_end = p;
    long double unit = 1;
    if (span_is(p, e, "ms"))
        unit = 0.001L;
    else if (span_is(p, e, "m"))
        unit = 60;
    else if (span_is(p, e, "h"))
        unit = 3600;
    else if (span_is(p, e, "d"))
        unit = 86400;
    else if (!span_is(p, e, "s") && p != e)
        return {read_status::bad, p, 0};
    v *= unit;
    if (v > 1.7976931348623157e308L) return {read_status::over, number_end, 0};
    return {read_status::ok, number_end, v};
}

constexpr bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_' ||
           c == '.' || c == '-' || c == ':';
}

/* What is wrong with a kind, for the "invalid option template" message. */
enum class kind_fault { none, unknown_kind, two_names, named_twice, bad_bound, low_above_high };

struct kind_spec {
    int code;         /* VANTOK_KIND_CODE_*, 0 when it is no kind */
    kind_fault fault; /* code 0 has a fault */
    const char *body; /* between the braces */
    const char *body_end;
    const char *range;  /* a bounded kind: what follows the ':', else NULL */
    const char *lo_end; /* the range's "..": LO is [range, lo_end) */
    const char *what;   /* the text the fault names, [what, what_end) */
    const char *what_end;
    const char *end; /* one past the '}', NULL when there is none */
};

constexpr kind_spec kind_error(kind_spec k, kind_fault f, const char *p, const char *e) {
    k.code = 0;
    k.fault = f;
    k.what = p;
    k.what_end = e;
    return k;
}

/* Whether the bound [p, e) is a value of kind `code`, and its place. */
struct bound {
    bool ok;
    long double at;
};
constexpr bound read_bound(int code, const char *p, const char *e) {
    if (code == VANTOK_KIND_CODE_size) {
        size_read r = read_size(p, e);
        return {r.status == read_status::ok, static_cast<long double>(r.v)};
    }
    if (code == VANTOK_KIND_CODE_int) {
        int_read r = read_int(p, e);
        return {r.status == read_status::ok, static_cast<long double>(r.v)};
    }
    seconds_read r = read_seconds(p, e);
    return {r.status == read_status::ok, r.approx};
}

/* Reads the kind that `d`, the text after a template's '%', holds when it
 * starts with '{'. */
constexpr kind_spec read_kind(const char *d) {
    kind_spec k{};
    if (*d != '{') return k;
    const char *b = d + 1, *e = b;
    while (*e && *e != '}')
        e++;
    k.body = b;
    k.body_end = e;
    if (!*e) return kind_error(k, kind_fault::unknown_kind, b, e);
    k.end = e + 1;
    // A '|' makes the braces a choice, whose names may hold a ':'
    // ("aws:kms"); else a ':' starts a kind's bounds.
    bool choice = false;
    for (const char *c = b; c < e && !choice; c++)
        choice = *c == '|';
    const char *colon = b;
    while (!choice && colon < e && *colon != ':')
        colon++;
    if (!choice && colon < e) {
        int code = span_is(b, colon, "int")       ? VANTOK_KIND_CODE_int
                   : span_is(b, colon, "size")    ? VANTOK_KIND_CODE_size
                   : span_is(b, colon, "seconds") ? VANTOK_KIND_CODE_seconds
                                                  : 0;
        if (!code) return kind_error(k, kind_fault::unknown_kind, b, e);
        const char *r = colon + 1, *dots = r;
        while (dots + 1 < e && !(dots[0] == '.' && dots[1] == '.'))
            dots++;
        if (dots + 1 >= e || (dots == r && dots + 2 == e))
            return kind_error(k, kind_fault::bad_bound, r, e);
        bound lo{true, 0}, hi{true, 0};
        if (dots > r) {
            lo = read_bound(code, r, dots);
            if (!lo.ok) return kind_error(k, kind_fault::bad_bound, r, dots);
        }
        if (dots + 2 < e) {
            hi = read_bound(code, dots + 2, e);
            if (!hi.ok) return kind_error(k, kind_fault::bad_bound, dots + 2, e);
        }
        if (dots > r && dots + 2 < e && lo.at > hi.at)
            return kind_error(k, kind_fault::low_above_high, r, e);
        k.code = code;
        k.range = r;
        k.lo_end = dots;
        return k;
    }
    if (span_is(b, e, "size"))
        k.code = VANTOK_KIND_CODE_size;
    else if (span_is(b, e, "bool"))
        k.code = VANTOK_KIND_CODE_bool;
    else if (span_is(b, e, "seconds"))
        k.code = VANTOK_KIND_CODE_seconds;
    else if (span_is(b, e, "int"))
        k.code = VANTOK_KIND_CODE_int;
    else if (span_is(b, e, "secret"))
        k.code = VANTOK_KIND_CODE_secret;
    if (k.code) return k;
    /* A choice: names between '|'s. */
    int names = 0, parts = 0;
    bool all_names = true;
    for (const char *p = b; p <= e; parts++) {
        const char *q = p;
        while (q < e && *q != '|')
            q++;
        bool name = q > p;
        for (const char *c = p; c < q; c++)
            name = name && is_name_char(*c);
        names += q > p;
        all_names = all_names && name;
        p = q + 1;
    }
    if (parts < 2) return kind_error(k, kind_fault::unknown_kind, b, e);
    if (names < 2) return kind_error(k, kind_fault::two_names, b, e);
    if (!all_names) return kind_error(k, kind_fault::unknown_kind, b, e);
    for (const char *p = b; p < e;) {
        const char *q = p;
        while (q < e && *q != '|')
            q++;
        for (const char *o = q + 1; o < e;) {
            const char *oe = o;
            while (oe < e && *oe != '|')
                oe++;
            bool same_name = oe - o == q - p;
            for (long i = 0; same_name && i < q - p; i++)
                same_name = o[i] == p[i];
            if (same_name) return kind_error(k, kind_fault::named_twice, p, q);
            o = oe + 1;
        }
        p = q + 1;
    }
    k.code = VANTOK_KIND_CODE_choice;
    return k;
}

/* The kind that ends a template, or 0 (also when text follows it). */
constexpr int kind_code(const char *templ) {
    const char *d = conversion(templ);
    if (!d) return 0;
    kind_spec k = read_kind(d);
    return k.code && !*k.end ? k.code : 0;
}

constexpr bool known(const char *directive) {
#define VANTOK_CHECK_KNOWN(c)                                                                      \
    if (equal(directive, #c)) return true;
    VANTOK_CONVERSIONS(VANTOK_CHECK_KNOWN)
#undef VANTOK_CHECK_KNOWN
    return false;
}

/* A kind's directive, "{...}", that the parser accepts, or any other. */
constexpr bool known_kind(const char *directive) {
    kind_spec k = read_kind(directive);
    return *directive != '{' || (k.code && !*k.end);
}

template <typename T> constexpr bool fits(const char *directive) {
#define VANTOK_CHECK_FITS(c)                                                                       \
    if (equal(directive, #c)) return same<T, VANTOK_CONV_TYPE_##c>::yes;
    VANTOK_CONVERSIONS(VANTOK_CHECK_FITS)
#undef VANTOK_CHECK_FITS
#define VANTOK_CHECK_FITS_KIND(k)                                                                  \
    if (read_kind(directive).code == VANTOK_KIND_CODE_##k)                                         \
        return same<T, VANTOK_KIND_TYPE_##k>::yes;
    VANTOK_KINDS(VANTOK_CHECK_FITS_KIND)
#undef VANTOK_CHECK_FITS_KIND
    return false;
}

} /* namespace vantok_check */

/* clang-format off */
#define VANTOK_FIELD_TYPE(type, field) decltype(static_cast<type *>(nullptr)->field)

#define VANTOK_OPT(type, templ, field)                                                             \
    ([]() constexpr -> fuse_opt {                                                                  \
        constexpr const char *vantok_conv = vantok_check::conversion(templ);                       \
        static_assert(vantok_conv != nullptr,                                                      \
            "vantok: '" templ "' has no conversion; use VANTOK_OPT_SET for field '" #field "'");   \
        static_assert(vantok_conv == nullptr || *vantok_conv == '{' ||                             \
                          vantok_check::known(vantok_conv),                                        \
            "vantok: '" templ "' does not end in a conversion that the parser accepts");           \
        static_assert(vantok_conv == nullptr || vantok_check::known_kind(vantok_conv),             \
            "vantok: '" templ "' does not end in a kind that the parser accepts, for field '"      \
            #field "'");                                                                           \
        static_assert(vantok_conv == nullptr ||                                                    \
                          !(vantok_check::known(vantok_conv) ||                                    \
                            vantok_check::kind_code(templ)) ||                                     \
                          vantok_check::fits<VANTOK_FIELD_TYPE(type, field)>(vantok_conv),         \
            "vantok: the conversion of '" templ "' does not fit the type of field '" #field "'");  \
        return {templ, static_cast<int>(offsetof(type, field)), 0};                                \
    }())

#define VANTOK_OPT_KIND(type, templ, kind, field)                                                  \
    ([]() constexpr -> fuse_opt {                                                                  \
        static_assert(vantok_check::kind_code(templ) == VANTOK_KIND_CODE_##kind,                   \
            "vantok: '" templ "' does not end in a " #kind " kind that the parser accepts");      \
        static_assert(vantok_check::same<VANTOK_FIELD_TYPE(type, field),                           \
                                         VANTOK_KIND_TYPE_##kind>::yes,                            \
            "vantok: the kind of '" templ "' does not fit the type of field '" #field "'");        \
        return {templ, static_cast<int>(offsetof(type, field)), VANTOK_KIND_CODE_##kind};          \
    }())

#define VANTOK_OPT_CONV(type, text, conv, field) VANTOK_OPT(type, text "%" #conv, field)

#define VANTOK_OPT_SET(type, templ, field, value)                                                  \
    ([]() constexpr -> fuse_opt {                                                                  \
        static_assert(vantok_check::conversion(templ) == nullptr,                                  \
            "vantok: '" templ "' has a conversion; use VANTOK_OPT for field '" #field "'");        \
        static_assert(vantok_check::same<VANTOK_FIELD_TYPE(type, field), int>::yes,                \
            "vantok: '" templ "' stores an int, but field '" #field "' is not an int");            \
        return {templ, static_cast<int>(offsetof(type, field)), value};                            \
    }())
/* clang-format on */

#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#include <stdint.h>

/* clang-format off */
/* A constant 0 that fails to compile when `cond` is false. */
#define VANTOK_CHECK_ZERO(cond, message)                                                           \
    (0 * (int)sizeof(struct { _Static_assert(cond, message); int vantok_unused; }))

/* The address of the field, so that an array field is not taken for the
 * pointer it would decay to. */
#define VANTOK_FIELD_IS(type, field, T) _Generic(&((type *)0)->field, T *: 1, default: 0)

#define VANTOK_OPT_CONV(type, text, conv, field)                                                   \
    {text "%" #conv,                                                                               \
     (int)offsetof(type, field) +                                                                  \
         VANTOK_CHECK_ZERO(VANTOK_FIELD_IS(type, field, VANTOK_CONV_TYPE_##conv),                  \
             "vantok: the conversion of '" text "%" #conv "' does not fit the type of field '"     \
             #field "'"),                                                                          \
     0}

#define VANTOK_OPT_KIND(type, templ, kind, field)                                                  \
    {templ,                                                                                        \
     (int)offsetof(type, field) +                                                                  \
         VANTOK_CHECK_ZERO(VANTOK_FIELD_IS(type, field, VANTOK_KIND_TYPE_##kind),                  \
             "vantok: the kind of '" templ "' does not fit the type of field '" #field "'"),       \
     VANTOK_KIND_CODE_##kind}

#define VANTOK_OPT_SET(type, templ, field, value)                                                  \
    {templ,                                                                                        \
     (int)offsetof(type, field) +                                                                  \
         VANTOK_CHECK_ZERO(VANTOK_FIELD_IS(type, field, int),                                      \
             "vantok: '" templ "' stores an int, but field '" #field "' is not an int"),           \
     value}
/* clang-format on */
#else
/* C99, and C++ before C++17: the same rows, with no check of the field's
 * type. */
/* clang-format off */
#define VANTOK_OPT_CONV(type, text, conv, field) {text "%" #conv, (int)offsetof(type, field), 0}
#define VANTOK_OPT_KIND(type, templ, kind, field)                                                  \
    {templ, (int)offsetof(type, field), VANTOK_KIND_CODE_##kind}
#define VANTOK_OPT_SET(type, templ, field, value) {templ, (int)offsetof(type, field), value}
/* clang-format on */
#endif

/* Both spellings of an option from one row: the "-o" item, and the whole
 * option that is "--" and the item's text ("port=%u" and "--port=%u"),
 * each checked as the single form is. The whole option comes first, so a
 * table reads as its help does. */
/* clang-format off */
#if defined(__cplusplus) && __cplusplus >= 201703L
#define VANTOK_OPT_BOTH(type, templ, field)                                                        \
    VANTOK_OPT(type, "--" templ, field), VANTOK_OPT(type, templ, field)
#endif
#define VANTOK_OPT_CONV_BOTH(type, text, conv, field)                                              \
    VANTOK_OPT_CONV(type, "--" text, conv, field), VANTOK_OPT_CONV(type, text, conv, field)
#define VANTOK_OPT_SET_BOTH(type, templ, field, value)                                             \
    VANTOK_OPT_SET(type, "--" templ, field, value), VANTOK_OPT_SET(type, templ, field, value)
#define VANTOK_OPT_KIND_BOTH(type, templ, kind, field)                                             \
    VANTOK_OPT_KIND(type, "--" templ, kind, field), VANTOK_OPT_KIND(type, templ, kind, field)
/* clang-format on */

#endif
