// vantok_check.cpp - the last check of a command line, once every stage
// has taken its share: each option and "-o" item that no stage knows is
// named, by its name and never its value, with the nearest known option
// when one is near, and a mount point that is empty or not alone.
// Arguments, items and rows are read and matched as the parser reads and
// matches them. In the start-up call, what a file gave is named by its
// place alone.

#include "vantok.h"
#include "vantok_doc_entries.h"
#include "vantok_escape.h"
#include "vantok_opt_internal.h"
#include "vantok_place.h"
#include "vantok_stage.h"

#include <cstdlib>
#include <cstring>

using vantok_impl::form;
using vantok_impl::hit;
using vantok_impl::place;

namespace {

// Every known template, in the order that breaks a tie between
// suggestions: the tables, the module's own options, then the pass
// entries, read as key rows. Read once, as the parser reads a table, into
// the same groups and index, so that an argument meets only the rows of
// its group, however many the tables hold: on the stack for the usual
// tables and pass lists, on the heap beyond.
struct known {
    fuse_opt opts_local[vantok_impl::known_rows + 1];
    bool offered_local[vantok_impl::known_rows];
    fuse_opt *opts = opts_local;
    bool *offered = offered_local; // may be suggested: not the template of a hidden entry
    size_t n = 0;
    size_t n_tables = 0, n_module = 0; // the rows of the tables, then of the module
    vantok_impl::table_rows<vantok_impl::known_rows> rows;
    vantok_impl::table_view view;
    known() = default;
    known(const known &) = delete;
    known &operator=(const known &) = delete;
    ~known() {
        if (opts != opts_local) std::free(opts);
        if (offered != offered_local) std::free(offered);
    }
    const vantok_impl::row &row(size_t i) const {
        return view.v[i];
    }
    bool read(const fuse_opt *const *tables, const vantok_stage *stages, size_t n_stages,
              const char *const *pass, const char *also);
    void hide(const vantok_opt_doc *const *docs);
    void hide(const vantok_opt_doc *docs);
};

// The tables a check knows: a NULL-ended list, or those of the stages
// (a stage of docs only has none).
template <typename F>
void each_table(const fuse_opt *const *tables, const vantok_stage *stages, size_t n_stages, F &&f) {
    for (const fuse_opt *const *t = tables; t && *t; t++)
        f(*t);
    for (size_t i = 0; i < n_stages; i++)
        if (stages[i].opts) f(stages[i].opts);
}

struct name {
    const char *p;
    size_t n;
};

// Where an item is unescaped: on the stack, unless it is longer than
// options usually are.
struct item_buffer {
    char local[256];
    char *heap = nullptr;
    size_t heap_size = 0;
    item_buffer() = default;
    item_buffer(const item_buffer &) = delete;
    item_buffer &operator=(const item_buffer &) = delete;
    ~item_buffer() {
        std::free(heap);
    }
    char *room(size_t n) {
        if (n <= sizeof local) return local;
        if (n > heap_size) {
            std::free(heap);
            heap = static_cast<char *>(std::malloc(n));
            heap_size = heap ? n : 0;
        }
        return heap;
    }
};

} // namespace

bool known::read(const fuse_opt *const *tables, const vantok_stage *stages, size_t n_stages,
                 const char *const *pass, const char *also) {
    size_t total = also != nullptr;
    each_table(tables, stages, n_stages, [&](const fuse_opt *t) {
        for (const fuse_opt *o = t; o->templ; o++)
            total++;
    });
    for (const fuse_opt *o = vantok_impl::fuse_lowlevel_opts; o->templ; o++)
        total++;
    for (const char *const *p = pass; p && *p; p++)
        total++;
    if (total > vantok_impl::known_rows) {
        opts = static_cast<fuse_opt *>(std::malloc((total + 1) * sizeof(fuse_opt)));
        offered = static_cast<bool *>(std::malloc(total * sizeof(bool)));
        if (!opts || !offered) return false;
    }
    each_table(tables, stages, n_stages, [&](const fuse_opt *t) {
        for (const fuse_opt *o = t; o->templ; o++)
            opts[n++] = *o;
    });
    n_tables = n;
    for (const fuse_opt *o = vantok_impl::fuse_lowlevel_opts; o->templ; o++)
        opts[n++] = *o;
    n_module = n - n_tables;
    for (const char *const *p = pass; p && *p; p++)
        opts[n++] = {*p, -1, FUSE_OPT_KEY_KEEP};
    if (also) opts[n++] = {also, -1, FUSE_OPT_KEY_KEEP};
    opts[n] = FUSE_OPT_END;
    for (size_t i = 0; i < n; i++)
        offered[i] = true;
    // The parser's reading of its rows, but for the faults of a field
    // row's template, which are the parse's to report.
    return vantok_impl::read_table(rows, opts, false, &view);
}

// The templates of hidden entries stay known but are never offered: an
// internal or retired option is no one to point a user to.
void known::hide(const vantok_opt_doc *docs) {
    for (const vantok_opt_doc *e = docs, *end; e && e->templ; e = end) {
        end = vantok_impl::entry_end(e);
        if (!vantok_impl::hidden(e)) continue;
        for (const vantok_opt_doc *p = e; p != end; p++)
            for (size_t i = 0; i < n; i++)
                if (std::strcmp(opts[i].templ, p->templ) == 0) offered[i] = false;
    }
}

void known::hide(const vantok_opt_doc *const *docs) {
    for (const vantok_opt_doc *const *d = docs; d && *d; d++)
        hide(*d);
}

// Whether a known row matches `arg`, a whole option or an item, and
// whether one of them takes the next argument as its value.
static bool is_known(const known &k, const char *arg, bool whole, bool *takes_next) {
    bool found = false;
    *takes_next = false;
    vantok_impl::each_candidate(k.view, arg, whole, [&](uint32_t i) {
        const char *value;
        hit h = vantok_impl::match(k.row(i), arg, &value);
        if (h == hit::none) return false;
        found = true;
        *takes_next = *takes_next || h == hit::next;
        return !whole || *takes_next; // nothing more to learn
    });
    if (found) return true;
    // "noNAME" and "--no-NAME", the bare forms of negated bools, as the
    // parser reads them.
    vantok_impl::negated_name neg;
    if (!neg.read(arg, whole)) return false;
    vantok_impl::each_candidate(k.view, neg.text, whole, [&](uint32_t i) {
        found = vantok_impl::bare_match(k.row(i), neg.text);
        return found;
    });
    return found;
}

// A known template's name: its text without the leading dashes, up to the
// first '=', the conversion or a next-argument form's space.
static name template_name(const vantok_impl::row &r) {
    const char *t = r.templ;
    size_t start = 0, end = 0;
    while (start < r.len && t[start] == '-')
        start++;
    for (end = start; end < r.len && t[end] != '='; end++) {
    }
    return {t + start, end - start};
}

// The known option nearest to `want`, or NULL: the first in the known
// rows' order at the least distance within the limit that the length of
// `want` allows, of those that may be offered.
// Whether `a` is "no" or "no-" followed by `b`: a negation of it, which a
// suggestion must never offer for it, nor the reverse, since following
// it would turn on what the user meant to turn off.
static bool negates(name a, name b) {
    if (a.n < b.n + 2 || a.p[0] != 'n' || a.p[1] != 'o') return false;
    size_t at = a.n - b.n;
    if (at > 3 || (at == 3 && a.p[2] != '-')) return false;
    return std::memcmp(a.p + at, b.p, b.n) == 0;
}

// The known option nearest to `want`, or NULL: the first in the known
// rows' order at the least distance within the limit that the length of
// `want` allows, of those that may be offered; at the same distance, one
// of the form typed, `whole` or an item, before one of the other.
static const vantok_impl::row *nearest(const known &k, name want, bool whole) {
    unsigned limit = vantok_impl::near_limit(want.n);
    unsigned best = limit + 1;
    const vantok_impl::row *found = nullptr;
    if (!want.n) return nullptr;
    for (size_t i = 0; i < k.n && (best > 0 || found->whole != whole); i++) {
        const vantok_impl::row &r = k.row(i);
        if (!k.offered[i]) continue;
        if (r.whole && r.templ[1] == 'o') continue; // a list, never matched
        name n = template_name(r);
        if (!n.n || negates(want, n) || negates(n, want)) continue;
        unsigned d = vantok_impl::near_distance(want.p, want.n, n.p, n.n);
        if (d < best || (d == best && found && found->whole != whole && r.whole == whole)) {
            best = d;
            found = &r;
        }
    }
    return found;
}

// Whether the `n` bytes at `p` look like a name: 1 to 64 of
// [A-Za-z0-9_.+-]. Only such a name of an unknown is written back: any
// other text may be a value, a password from a file among them.
static bool looks_like_name(const char *p, size_t n) {
    if (n < 1 || n > 64) return false;
    for (size_t i = 0; i < n; i++) {
        char c = p[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '.' || c == '+' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// What a message writes of an unknown, [shown, shown + shown_len), and
// the name it seeks a known option for (none when empty); `shown` is NULL
// when the unknown looks like no name.
struct unknown_name {
    const char *shown = nullptr;
    int shown_len = 0;
    name want = {nullptr, 0};
};

static unknown_name named(const char *text, size_t len, name want) {
    unknown_name u;
    u.shown = text;
    u.shown_len = int(len);
    u.want = want;
    return u;
}

// Whether a row's value is a %{secret}: its template's text is followed
// by that kind. A key row's too, though the processor reads it.
static bool is_secret(const vantok_impl::row &r) {
    return std::strncmp(r.templ + r.len + (r.how == form::spaced), "%{secret}", 9) == 0;
}

// The length of the text of a secret row that matches the whole option
// `arg`, whose first byte stands for its '-' and is not read; 0 if none.
static size_t secret_at(const known &k, const char *arg) {
    size_t len = 0;
    vantok_impl::each_candidate(k.view, arg, true, [&](uint32_t i) {
        const vantok_impl::row &r = k.row(i);
        const char *value;
        if (!is_secret(r) || vantok_impl::match(r, arg, &value) == hit::none) return false;
        len = r.len;
        return true;
    });
    return len;
}

// An unknown, a whole option or an item, is named by its text up to its
// first '=', never by a value. A joined short option whose first two
// bytes are no option, "-Phunter2", is named by those two alone: what
// follows them is as likely a value as a name. One that starts with an
// option is named as it stands, "-fx", unless a secret row's option
// follows, its value joined, "-vkhunter2": then up to that option's text,
// "-vk", with no suggestion.
static unknown_name name_unknown(const known &k, const char *text, bool item) {
    if (!item && text[1] != '-' && text[2]) {
        const char two[3] = {'-', text[1], '\0'};
        bool takes_next;
        if (!is_known(k, two, true, &takes_next)) {
            if (!looks_like_name(text + 1, 1)) return {};
            return named(text, 2, {text + 1, 1});
        }
        // Past its first '=', or past the bytes of a name, none is named.
        for (size_t j = 2; text[j] && text[j] != '=' && j <= 65; j++) {
            size_t at = secret_at(k, text + j - 1);
            if (!at) continue;
            size_t end = j - 1 + at;
            if (text[end - 1] == '=') end--;
            if (!looks_like_name(text + 1, end - 1)) return {};
            return named(text, end, {nullptr, 0});
        }
    }
    size_t start = 0, end;
    while (text[start] == '-')
        start++;
    for (end = start; text[end] && text[end] != '='; end++) {
    }
    if (!looks_like_name(text + start, end - start)) return {};
    return named(text, end, {text + start, end - start});
}

// A known option as a suggestion writes it: as the user would type it,
// with VALUE for its value, and a bool row by its bare name.
struct suggestion {
    const char *o; // "-o " for an item
    int len;
    const char *templ;
    const char *space, *value;
    int value_len;
};

// A choice row's value is written as its names, "none|close|strict",
// which tell more than VALUE does.
static suggestion suggest(const vantok_impl::row &r) {
    bool valued = r.how != form::exact;
    int len = int(r.len);
    if (r.bare) { // its '=' is the last byte of its text
        valued = false;
        len--;
    }
    suggestion g = {r.whole ? "" : "-o ",  len,           r.templ, r.how == form::spaced ? " " : "",
                    valued ? "VALUE" : "", valued ? 5 : 0};
    if (valued && r.conv && r.conv->kind == VANTOK_KIND_CODE_choice) {
        const char *names = r.templ + r.len + (r.how == form::spaced) + 2; // past "%{"
        const char *close = std::strchr(names, '}');
        if (close) {
            g.value = names;
            g.value_len = int(close - names);
        }
    }
    return g;
}

// Logs one unknown, standing at `at`: `text` is a whole option, or an
// item when `item`. It is told of the known option `near`, else of the
// nearest one, when one is near. An unknown from a file or a variable is
// named by its place alone: a line of a file may be anything.
static void report(const known &k, const char *text, bool item, const vantok_impl::where &at,
                   const vantok_impl::row *near = nullptr) {
    unknown_name u = name_unknown(k, text, item);
    if (!near && u.shown) near = nearest(k, u.want, !item);
    if (!vantok_impl::on_command_line(at.p)) {
        vantok_impl::place_name pn(at.pl, at.p);
        if (!near) {
            fuse_log(FUSE_LOG_ERR, "fuse: " VANTOK_PLACE_FMT "unknown option\n",
                     VANTOK_PLACE_ARGS(pn));
            return;
        }
        suggestion g = suggest(*near);
        fuse_log(FUSE_LOG_ERR,
                 "fuse: " VANTOK_PLACE_FMT "unknown option; did you mean '%s%.*s%s%.*s'?\n",
                 VANTOK_PLACE_ARGS(pn), g.o, g.len, g.templ, g.space, g.value_len, g.value);
        return;
    }
    if (!u.shown) {
        fuse_log(FUSE_LOG_ERR, "fuse: unknown option (not a name)\n");
        return;
    }
    const char *what = item ? "-o " : "";
    if (!near) {
        fuse_log(FUSE_LOG_ERR, "fuse: unknown option '%s%.*s'\n", what, u.shown_len, u.shown);
        return;
    }
    suggestion g = suggest(*near);
    // "ro=1" of a row "ro", which takes no value, would be named as it
    // is suggested: its value is shown as a suggestion shows one.
    bool same = !g.value_len && near->whole == !item && g.len == u.shown_len &&
                std::memcmp(g.templ, u.shown, size_t(g.len)) == 0;
    fuse_log(FUSE_LOG_ERR, "fuse: unknown option '%s%.*s%s'; did you mean '%s%.*s%s%.*s'?\n", what,
             u.shown_len, u.shown, same ? "=VALUE" : "", g.o, g.len, g.templ, g.space, g.value_len,
             g.value);
}

// Whether `c` is a known flag of its own, "-c" with no value, that may
// be offered. "-o" never is: it starts a list.
static bool is_letter_flag(const known &k, char c) {
    for (size_t i = 0; i < k.n; i++) {
        const vantok_impl::row &r = k.row(i);
        if (k.offered[i] && r.whole && r.how == form::exact && r.len == 2 && r.templ[1] == c &&
            c != 'o')
            return true;
    }
    return false;
}

// Short flags are not bundled: an unknown "-fd" whose letters are each a
// known flag is logged with the flags apart, "-f -d", in place of a near
// name. Returns 1 when it was, 0 when `arg` is no such bundle, -1 when
// there was no room to write the flags apart.
static int report_bundle(const known &k, const char *arg, item_buffer &buf,
                         const vantok_impl::where &at) {
    size_t n = std::strlen(arg + 1);
    if (arg[0] != '-' || n < 2) return 0;
    for (const char *c = arg + 1; *c; c++) {
        bool letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
        if (!letter || !is_letter_flag(k, *c)) return 0;
    }
    char *apart = buf.room(3 * n);
    if (!apart) return -1;
    for (size_t i = 0; i < n; i++) {
        apart[3 * i] = '-';
        apart[3 * i + 1] = arg[1 + i];
        apart[3 * i + 2] = ' ';
    }
    apart[3 * n - 1] = '\0';
    if (vantok_impl::on_command_line(at.p)) {
        fuse_log(FUSE_LOG_ERR, "fuse: unknown option '%s'; did you mean '%s'?\n", arg, apart);
    } else {
        vantok_impl::place_name pn(at.pl, at.p);
        fuse_log(FUSE_LOG_ERR, "fuse: " VANTOK_PLACE_FMT "unknown option; did you mean '%s'?\n",
                 VANTOK_PLACE_ARGS(pn), apart);
    }
    return 1;
}

// The known row that takes `arg`, an unknown whole option with no '=', as
// NAME=VALUE: "--region" of "--region=%s". When such a row is offered,
// the user most likely meant it, and gave the value as the next word.
static const vantok_impl::row *valued_form(const known &k, const char *arg) {
    size_t n = std::strlen(arg);
    if (std::memchr(arg, '=', n)) return nullptr;
    const vantok_impl::row *found = nullptr;
    vantok_impl::each_candidate(k.view, arg, true, [&](uint32_t i) {
        const vantok_impl::row &r = k.row(i);
        if (!k.offered[i] || (r.how != form::value && r.how != form::prefix) || r.len != n + 1 ||
            r.templ[n] != '=' || std::memcmp(r.templ, arg, n) != 0)
            return false;
        found = &r;
        return true;
    });
    return found;
}

// Whether `arg`, a whole option, is the help or the version as the module
// alone knows it: no table's row and no pass entry takes it.
static bool module_only(const known &k, const char *arg) {
    static const char *const asked[] = {"-h", "--help", "-V", "--version"};
    bool one = false;
    for (const char *a : asked)
        one = one || std::strcmp(arg, a) == 0;
    if (!one) return false;
    bool other = false;
    vantok_impl::each_candidate(k.view, arg, true, [&](uint32_t i) {
        const char *value;
        if ((i >= k.n_tables && i < k.n_tables + k.n_module) ||
            vantok_impl::match(k.row(i), arg, &value) == hit::none)
            return false;
        other = true;
        return true;
    });
    return !other;
}

// The non-options, which fuse_parse_cmdline takes as the mount point: it
// takes one, and of a second says only that it is an invalid argument,
// which blames the real mount point when a source came first. With a
// source, the first non-option is the source, which the start-up call
// takes, and which no message names or judges.
struct non_options {
    bool source;                 // the first is the source
    int source_at = -1;          // where it stood
    const char *first = nullptr; // the mount point, NULL until there is one
    // The mount point may be named: it came from the command line, and is
    // no unknown option's value, which no message names.
    bool first_named = false;

    // Returns false for a non-option that fails the start-up. `value`:
    // it is an unknown option's value.
    bool check(const char *arg, int i, bool value, const vantok_impl::where &at) {
        if (source && source_at < 0) {
            source_at = i;
            return true;
        }
        bool from_line = !vantok_impl::on_command_line(at.p);
        if (!first) {
            first = arg;
            first_named = !value && !from_line;
            if (value || *arg) return true;
            vantok_impl::place_name pn(at.pl, at.p);
            fuse_log(FUSE_LOG_ERR, "fuse: " VANTOK_PLACE_FMT "the mount point is an empty string\n",
                     VANTOK_PLACE_ARGS(pn));
            return false;
        }
        if (value) return true; // judged with its option
        vantok_impl::shown before(first_named ? first : "");
        const char *after = first_named ? " after '" : "", *close = first_named ? "'" : "";
        if (from_line) {
            vantok_impl::place_name pn(at.pl, at.p);
            fuse_log(FUSE_LOG_ERR,
                     "fuse: " VANTOK_PLACE_FMT
                     "extra argument%s%.*s%s: only one mount point is taken\n",
                     VANTOK_PLACE_ARGS(pn), after, before.n, before.p, close);
        } else {
            vantok_impl::shown extra(arg);
            fuse_log(FUSE_LOG_ERR,
                     "fuse: extra argument '%.*s'%s%.*s%s: only one mount point is taken\n",
                     extra.n, extra.p, after, before.n, before.p, close);
        }
        return false;
    }
};

// Judges each item of an "-o" list, split and unescaped as the parser
// does: 0 when all are known, 1 when one is not, -1 when there was no
// room to unescape one. `li` is the argument that holds the list.
static int check_list(const known &k, const char *list, item_buffer &buf,
                      const vantok_impl::place_list *pl, int li) {
    int unknown = 0;
    const char *p = list;
    size_t item = 0;
    while (*p) {
        // An item is never longer unescaped than it is written.
        size_t written = 0;
        while (p[written] && p[written] != ',')
            written += p[written] == '\\' && p[written + 1] ? 2 : 1;
        char *text = buf.room(written + 1);
        if (!text) return -1;
        size_t w = 0;
        for (;;) {
            size_t plain = std::strcspn(p, ",\\");
            std::memcpy(text + w, p, plain);
            w += plain;
            p += plain;
            if (*p != '\\') break;
            // "\c" stands for c, and a lone backslash at the end for itself.
            if (p[1]) p++;
            text[w++] = *p++;
        }
        if (*p == ',') p++;
        if (!w) continue;
        text[w] = '\0';
        bool takes_next;
        if (!is_known(k, text, false, &takes_next)) {
            report(k, text, true, {pl, pl ? pl->item(li, item) : place{}});
            unknown = 1;
        }
        item++;
    }
    return unknown;
}

// Whether argument j of `args` stands where argument i does: on the
// command line, or on the same line of the same file.
static bool same_place(const vantok_impl::place_list *pl, int i, int j) {
    return !pl || pl->of(i) == pl->of(j);
}

static int check(const known &k, const fuse_args *args, const vantok_impl::place_list *pl,
                 int *source_at) {
    int argc = args->argv && args->argc > 0 ? args->argc : 0;
    item_buffer buf;
    bool ok = true, options_done = false;
    non_options nonopt{source_at != nullptr};
    // The argument before was an unknown whole option, whose value the
    // one after it may be.
    int unknown_at = -1;
    auto at = [&](int i) { return vantok_impl::where{pl, pl ? pl->of(i) : place{}}; };
    for (int i = 1; i < argc; i++) {
        const char *arg = args->argv[i];
        if (!arg) {
            vantok_impl::null_argument(i);
            return -1;
        }
        bool may_be_value = unknown_at == i - 1 && same_place(pl, i - 1, i);
        if (options_done || arg[0] != '-' || !arg[1]) {
            // "--pasword hunter2", as a file's line splits it: the
            // non-option after an unknown is taken as its value, judged
            // with it and never written. It is still the first non-option,
            // when it is, that fuse_parse_cmdline would take.
            ok = nonopt.check(arg, i, may_be_value && !options_done, at(i)) && ok;
        } else if (std::strcmp(arg, "--") == 0) {
            options_done = true;
        } else if (arg[1] == 'o') {
            const char *list = arg + 2;
            if (!*list) {
                if (i + 1 == argc) break; // no list: the parser says so
                list = args->argv[++i];
                if (!list) {
                    vantok_impl::null_argument(i);
                    return -1;
                }
            }
            int r = check_list(k, list, buf, pl, i);
            if (r < 0) return -2;
            ok = ok && r == 0;
        } else {
            bool takes_next;
            vantok_impl::where here = at(i);
            if (!vantok_impl::on_command_line(here.p) && module_only(k, arg)) {
                // The help and the version are for the command line: a
                // file that holds them would print one at every mount.
                vantok_impl::place_name pn(pl, here.p);
                fuse_log(FUSE_LOG_ERR,
                         "fuse: " VANTOK_PLACE_FMT "'%s' belongs on the command line\n",
                         VANTOK_PLACE_ARGS(pn), arg);
                ok = false;
            } else if (!is_known(k, arg, true, &takes_next)) {
                const vantok_impl::row *valued = valued_form(k, arg);
                const char *next = i + 1 < argc ? args->argv[i + 1] : nullptr;
                if (valued && next && (next[0] != '-' || !next[1]) && same_place(pl, i, i + 1)) {
                    // "--region eu-west-1" for "--region=%s": the word is
                    // its value, and blames nothing after it.
                    report(k, arg, false, here, valued);
                    ok = false;
                    i++;
                    continue;
                }
                int bundle = report_bundle(k, arg, buf, here);
                if (bundle < 0) return -2;
                if (!bundle) report(k, arg, false, here);
                ok = false;
                unknown_at = i;
            } else if (takes_next && i + 1 < argc &&
                       (vantok_impl::on_command_line(here.p) || same_place(pl, i, i + 1))) {
                // The value, whatever it holds, is not judged; a missing
                // one is the parser's to report.
                if (!args->argv[++i]) {
                    vantok_impl::null_argument(i);
                    return -1;
                }
            }
        }
    }
    if (source_at) *source_at = nonopt.source_at;
    return ok ? 0 : -1;
}

// -2, for memory, becomes -1 and its message.
static int said(int rc) {
    if (rc != -2) return rc;
    fuse_log(FUSE_LOG_ERR, "fuse: out of memory\n");
    return -1;
}

extern "C" int vantok_opt_check_args(const fuse_args *args, const fuse_opt *const *tables,
                                     const char *const *pass) {
    return vantok_opt_check_args_with_docs(args, tables, nullptr, pass);
}

extern "C" int vantok_opt_check_args_with_docs(const fuse_args *args, const fuse_opt *const *tables,
                                               const vantok_opt_doc *const *docs,
                                               const char *const *pass) {
    if (!args) return -1;
    known k;
    if (!k.read(tables, nullptr, 0, pass, nullptr)) return said(-2);
    k.hide(docs);
    return said(check(k, args, nullptr, nullptr));
}

int vantok_impl::check_stages(const fuse_args *args, const vantok_stage *stages, size_t n_stages,
                              const char *const *pass, const char *also, int *source_at,
                              const place_list *pl) {
    if (source_at) *source_at = -1;
    known k;
    if (!k.read(nullptr, stages, n_stages, pass, also)) return said(-2);
    for (size_t i = 0; i < n_stages; i++)
        if (stages[i].opts) k.hide(stages[i].docs);
    return said(check(k, args, pl && pl->any() ? pl : nullptr, source_at));
}
