// vantok_help.cpp - help text, of one list of docs or of blocks of them
// in one column, and a manual-page fragment, from a table's docs, with
// each entry's default when its record gives one; and the module's own
// docs. Both writers walk the same entries and take each form apart the
// same way, and write straight to the stream; only the defaults are
// allocated, all of them before the first byte is written.

#include "vantok.h"
#include "vantok_cmdline_docs.h"
#include "vantok_doc_entries.h"
#include "vantok_doc_form.h"
#include "vantok_help_notes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

using std::string_view;
using vantok_impl::entry_end;
using vantok_impl::finish;
using vantok_impl::form;
using vantok_impl::hidden;
using vantok_impl::put;
using vantok_impl::read_form;
using vantok_impl::value;

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The next word of `text` at or after *pos, empty at the end.
string_view next_word(const char *text, size_t *pos) {
    size_t i = *pos;
    while (text[i] && is_blank(text[i]))
        i++;
    size_t start = i;
    while (text[i] && !is_blank(text[i]))
        i++;
    *pos = i;
    return string_view(text + start, i - start);
}

void pad(FILE *out, size_t n) {
    while (n--)
        std::putc(' ', out);
}

// --- help ---

constexpr size_t indent = 4, line_width = 79, widest_beside = 24, min_forms_width = 16;

size_t help_width(const form &f) {
    // "[no]" before an item's name, "[no-]" after a long option's "--".
    size_t w = (f.whole ? 0 : 3) + f.stem.size() + (f.negatable ? f.whole ? 5 : 4 : 0);
    if (f.how != value::none) w += f.arg.size() + (f.how != value::joined) + 2 * f.optional;
    if (!f.range.empty()) w += 3 + f.range.size();
    return w;
}

void put_help(FILE *out, const form &f) {
    if (!f.whole) put(out, f.negatable ? "-o [no]" : "-o ");
    if (f.negatable && f.whole) {
        put(out, "--[no-]");
        put(out, f.stem.substr(2));
    } else {
        put(out, f.stem);
    }
    if (f.how != value::none) {
        if (f.optional) std::putc('[', out);
        if (f.how == value::spaced) std::putc(' ', out);
        if (f.how == value::equals) std::putc('=', out);
        put(out, f.arg);
        if (f.optional) std::putc(']', out);
    }
    if (!f.range.empty()) {
        put(out, " (");
        put(out, f.range);
        std::putc(')', out);
    }
}

// The forms of an entry joined by ", ": their width on one line, or
// written out from column `indent`, broken after a comma where the next
// form, with the comma that a form after it needs, would pass the line's
// width; every further line is indented as the first form is.
size_t forms_width(const vantok_opt_doc *entry, const vantok_opt_doc *end) {
    size_t w = 0;
    for (const vantok_opt_doc *p = entry; p != end; p++)
        w += (p != entry ? 2 : 0) + help_width(read_form(*p, entry->arg));
    return w;
}

void put_forms(FILE *out, const vantok_opt_doc *entry, const vantok_opt_doc *end) {
    size_t at = indent;
    for (const vantok_opt_doc *p = entry; p != end; p++) {
        form f = read_form(*p, entry->arg);
        size_t w = help_width(f), comma = p + 1 != end;
        if (p != entry && at + 2 + w + comma > line_width) {
            put(out, ",\n");
            pad(out, indent);
            at = indent;
        } else if (p != entry) {
            put(out, ", ");
            at += 2;
        }
        put_help(out, f);
        at += w;
    }
}

// A description and then, unless NULL, its entry's "(default: TEXT)",
// which is kept whole on one line as a word is.
struct description {
    const char *help;
    const char *default_text;
};

bool has_words(const char *text) {
    size_t pos = 0;
    return text && !next_word(text, &pos).empty();
}

bool has_words(const description &d) {
    return has_words(d.help) || d.default_text;
}

// Hands `f` each word of `d` in turn, the default last; the default
// text may be several notes, each kept whole, a '\n' between them.
template <typename F> void each_word(const description &d, F &&f) {
    size_t pos = 0;
    if (d.help)
        for (string_view w = next_word(d.help, &pos); !w.empty(); w = next_word(d.help, &pos))
            f(w);
    for (const char *n = d.default_text; n && *n;) {
        const char *end = std::strchr(n, '\n');
        size_t len = end ? size_t(end - n) : std::strlen(n);
        f(string_view(n, len));
        n += len + (end != nullptr);
    }
}

// Fills `d` greedily from column `column`, where the line already is;
// every further line starts there too, and a word longer than the space
// stands alone on its line.
void put_filled(FILE *out, const description &d, size_t column) {
    size_t at = column;
    bool line_empty = true;
    each_word(d, [&](string_view w) {
        if (!line_empty && at + 1 + w.size() > line_width) {
            std::putc('\n', out);
            pad(out, column);
            at = column;
            line_empty = true;
        }
        if (!line_empty) {
            std::putc(' ', out);
            at++;
        }
        put(out, w);
        at += w.size();
        line_empty = false;
    });
}

// Descriptions line up after the widest forms that fit beside them, and
// never before fuse_cmdline_help's column: the widest such forms of
// `docs`, at least `widest`.
size_t widest_beside_forms(const vantok_opt_doc *docs, size_t widest) {
    for (const vantok_opt_doc *e = docs; e->templ; e = entry_end(e)) {
        size_t w = forms_width(e, entry_end(e));
        if (!hidden(e) && w <= widest_beside && w > widest) widest = w;
    }
    return widest;
}

size_t help_column(size_t widest) {
    return indent + (widest + 2 > min_forms_width ? widest + 2 : min_forms_width);
}

// One block of a help or a manual fragment: its heading (none when NULL),
// its docs, and the "(default: TEXT)" of each of its entries in order,
// NULL where it shows none; `defaults` itself is NULL when none does.
struct block {
    const char *heading;
    const vantok_opt_doc *docs;
    char *const *defaults;
};

const char *default_of(const block &b, size_t entry) {
    return b.defaults ? b.defaults[entry] : nullptr;
}

void put_help_block(FILE *out, const block &b, size_t column) {
    if (b.heading) {
        std::fputs(b.heading, out);
        std::putc('\n', out);
    }
    size_t n = 0;
    for (const vantok_opt_doc *e = b.docs; e->templ; e = entry_end(e), n++) {
        if (hidden(e)) continue;
        const vantok_opt_doc *end = entry_end(e);
        size_t w = forms_width(e, end);
        pad(out, indent);
        put_forms(out, e, end);
        description d = {e->help, default_of(b, n)};
        if (has_words(d)) {
            if (w > widest_beside) {
                std::putc('\n', out);
                pad(out, column);
            } else {
                pad(out, column - indent - w);
            }
            put_filled(out, d, column);
        }
        std::putc('\n', out);
    }
}

// The blocks that `each` hands its callee, in one column.
template <typename Each> void put_help_blocks(FILE *out, Each &&each) {
    size_t widest = 0;
    each([&](const block &b) { widest = widest_beside_forms(b.docs, widest); });
    size_t column = help_column(widest);
    each([&](const block &b) { put_help_block(out, b, column); });
}

// --- mdoc ---

constexpr size_t mdoc_line_width = 80;

// A word that mdoc would take for a macro ("Ar", "Ns") or a delimiter
// (",", "(") when it stands alone on a macro line, so it needs "\&".
bool needs_guard(string_view w) {
    if (w.size() == 1) return std::strchr(".,:;()[]?!|", w[0]) != nullptr;
    if (w[0] == '%') return true;
    if (w.size() > 3 || w[0] < 'A' || w[0] > 'Z') return false;
    for (char c : w.substr(1))
        if (c < 'a' || c > 'z') return false;
    return true;
}

// One argument of a macro line: every '-' is a minus, as option names want.
void put_macro_arg(FILE *out, string_view w) {
    if (w.empty()) return;
    std::putc(' ', out);
    if (needs_guard(w)) put(out, "\\&");
    for (char c : w) {
        if (c == '\\')
            put(out, "\\e");
        else if (c == '-')
            put(out, "\\-");
        else if (c == '"')
            put(out, "\\(dq");
        else if (is_blank(c))
            put(out, "\\ ");
        else
            std::putc(c, out);
    }
}

void put_mdoc_form(FILE *out, const form &f) {
    string_view stem = f.stem;
    if (f.whole && f.negatable) {
        // "--[no-]NAME": Fl writes the first '-' itself.
        put(out, " Fl \\- Ns Oo Cm no\\- Oc Ns Cm");
        stem.remove_prefix(2);
        put_macro_arg(out, stem);
    } else if (f.whole) {
        put(out, " Fl"); // Fl writes the first '-' itself
        stem.remove_prefix(1);
        put_macro_arg(out, stem);
    } else {
        put(out, " Fl o");
        if (f.negatable) put(out, " Oo Cm no Oc Ns");
        if (!stem.empty()) {
            put(out, " Cm");
            put_macro_arg(out, stem);
        }
    }
    if (f.how == value::none) return; // no value, so no kind and no range
    // An item that is all value ("%s") is shown as "-o VALUE", as in help.
    bool apart = f.how == value::spaced || (!f.whole && stem.empty());
    if (!apart) put(out, f.optional ? " Ns Oo = Ns" : f.how == value::equals ? " Ns = Ns" : " Ns");
    put(out, f.names ? " Cm" : " Ar");
    put_macro_arg(out, f.arg);
    if (f.optional) put(out, " Oc");
    // Po and Pc, not Pq, whose parentheses would close only at the line's
    // end, around the forms that follow.
    if (!f.range.empty()) {
        put(out, " Po");
        put_macro_arg(out, f.range);
        put(out, " Pc");
    }
}

// One word of a description as text, escaped: a line that would start
// with '.' or '\'' would be a request, so it gets "\&"; a word that starts
// with '-' names an option, whose dashes are minus signs. Returns its
// bytes; writes it unless `out` is NULL, so that a word is measured as it
// would be written.
size_t put_text_word(FILE *out, string_view w, bool line_start) {
    size_t n = 0;
    auto emit = [&](string_view s) {
        if (out) put(out, s);
        n += s.size();
    };
    if (line_start && (w[0] == '.' || w[0] == '\'')) emit("\\&");
    size_t i = 0;
    for (; i < w.size() && w[i] == '-'; i++)
        emit("\\-");
    for (; i < w.size(); i++)
        emit(w[i] == '\\' ? string_view("\\e") : w.substr(i, 1));
    return n;
}

// The description as text lines, one sentence a line as mdoc wants (a
// sentence ends in '.', '!' or '?' before a space), and a sentence longer
// than a line broken at spaces, so that no line has more than
// mdoc_line_width bytes, as mandoc -T lint wants; a single longer word
// stands alone on its line, whole.
void put_sentences(FILE *out, const description &d) {
    size_t at = 0; // bytes on the line so far
    each_word(d, [&](string_view w) {
        if (at && at + 1 + put_text_word(nullptr, w, false) > mdoc_line_width) {
            std::putc('\n', out);
            at = 0;
        }
        if (at) {
            std::putc(' ', out);
            at++;
        }
        at += put_text_word(out, w, at == 0);
        char last = w.back();
        if (last == '.' || last == '!' || last == '?') {
            std::putc('\n', out);
            at = 0;
        }
    });
    if (at) std::putc('\n', out);
}

// A block's heading as an .Ss line, without its final ':' ("myfs
// options:" is ".Ss myfs options"); none when no word is left. Its
// hyphens stay hyphens: it names no option.
void put_subsection(FILE *out, const char *heading) {
    string_view h = heading;
    while (!h.empty() && is_blank(h.back()))
        h.remove_suffix(1);
    if (!h.empty() && h.back() == ':') h.remove_suffix(1);
    bool any = false;
    for (size_t i = 0; i < h.size();) {
        if (is_blank(h[i])) {
            i++;
            continue;
        }
        size_t j = i;
        while (j < h.size() && !is_blank(h[j]))
            j++;
        string_view w = h.substr(i, j - i);
        put(out, any ? " " : ".Ss ");
        any = true;
        if (needs_guard(w)) put(out, "\\&");
        for (char c : w) {
            if (c == '\\')
                put(out, "\\e");
            else if (c == '"')
                put(out, "\\(dq");
            else
                std::putc(c, out);
        }
        i = j;
    }
    if (any) std::putc('\n', out);
}

// A block as an .Ss (when it has a heading) and an mdoc list; nothing at
// all when no entry is shown, since an empty list is a warning in a page.
void put_mdoc_block(FILE *out, const block &b) {
    bool any = false;
    for (const vantok_opt_doc *e = b.docs; e->templ && !any; e = entry_end(e))
        any = !hidden(e);
    if (!any) return;

    if (b.heading) put_subsection(out, b.heading);
    put(out, ".Bl -tag -width Ds\n");
    size_t n = 0;
    for (const vantok_opt_doc *e = b.docs; e->templ; e = entry_end(e), n++) {
        if (hidden(e)) continue;
        const vantok_opt_doc *end = entry_end(e);
        put(out, ".It");
        for (const vantok_opt_doc *p = e; p != end; p++) {
            if (p != e) put(out, " ,");
            put_mdoc_form(out, read_form(*p, e->arg));
        }
        std::putc('\n', out);
        description d = {e->help, default_of(b, n)};
        if (has_words(d)) put_sentences(out, d);
    }
    put(out, ".El\n");
}

// --- defaults ---

const vantok_opt_doc no_docs[] = {VANTOK_OPT_DOC_END};

const vantok_opt_doc *docs_of(const vantok_record &r) {
    return r.docs ? r.docs : no_docs;
}

bool is_end(const vantok_record &r) {
    return !r.opts && !r.docs;
}

size_t count_entries(const vantok_opt_doc *docs) {
    size_t n = 0;
    for (const vantok_opt_doc *e = docs; e->templ; e = entry_end(e))
        n++;
    return n;
}

// The row whose value an entry shows: the first of `opts` with its
// template, when that row holds a value with a text worth showing. A key
// row has no field, a flag row's field only says whether it was given,
// and a secret is never shown.
const fuse_opt *default_row(const fuse_opt *opts, const char *templ) {
    for (const fuse_opt *o = opts; o->templ; o++) {
        if (std::strcmp(o->templ, templ) != 0) continue;
        if (o->offset < 0 || !vantok_check::conversion(o->templ)) return nullptr;
        if (vantok_check::kind_code(o->templ) == VANTOK_KIND_CODE_secret) return nullptr;
        return o;
    }
    return nullptr;
}

// "(default: TEXT)" for every entry of every record, one slot an entry
// in order, NULL where it shows none. Written to memory before any help
// is written, so that an allocation failure leaves nothing half-written.
struct default_texts {
    char **at = nullptr;
    size_t n = 0;
    ~default_texts() {
        for (size_t i = 0; i < n; i++)
            std::free(at[i]);
        std::free(at);
    }
};

// "(default: TEXT)", each run of blanks in TEXT one space, so that it
// stays on one line of the help and is plain text in a page.
char *default_suffix(const char *text) {
    static constexpr string_view head = "(default: ";
    char *s = static_cast<char *>(std::malloc(head.size() + std::strlen(text) + 2));
    if (!s) return nullptr;
    std::memcpy(s, head.data(), head.size());
    size_t n = head.size(), pos = 0;
    for (string_view w = next_word(text, &pos); !w.empty(); w = next_word(text, &pos)) {
        if (n > head.size()) s[n++] = ' ';
        std::memcpy(s + n, w.data(), w.size());
        n += w.size();
    }
    std::memcpy(s + n, ")", 2);
    return s;
}

// Appends `notes` (which it takes) to the default note `*at`, a '\n'
// between them; false on an allocation failure.
bool add_notes(char **at, char *notes) {
    if (!notes) return true;
    if (!*at) {
        *at = notes;
        return true;
    }
    size_t a = std::strlen(*at), b = std::strlen(notes);
    char *joined = static_cast<char *>(std::malloc(a + 1 + b + 1));
    if (joined) {
        std::memcpy(joined, *at, a);
        joined[a] = '\n';
        std::memcpy(joined + a + 1, notes, b + 1);
        std::free(*at);
        *at = joined;
    }
    std::free(notes);
    return joined != nullptr;
}

// false on an allocation failure.
bool read_defaults(const vantok_record *records, default_texts &d,
                   const vantok_impl::entry_notes *notes = nullptr) {
    size_t n = 0;
    for (const vantok_record *r = records; !is_end(*r); r++)
        n += count_entries(docs_of(*r));
    if (!n) return true;
    d.at = static_cast<char **>(std::calloc(n, sizeof(char *)));
    if (!d.at) return false;
    d.n = n;
    size_t i = 0;
    for (const vantok_record *r = records; !is_end(*r); r++) {
        for (const vantok_opt_doc *e = docs_of(*r); e->templ; e = entry_end(e), i++) {
            if (hidden(e)) continue;
            const fuse_opt *row = r->opts && r->data ? default_row(r->opts, e->templ) : nullptr;
            char *text = nullptr;
            if (row && vantok_opt_value_text(row, r->data, &text) != 0) return false;
            if (text) {
                d.at[i] = default_suffix(text);
                std::free(text);
                if (!d.at[i]) return false;
            }
            if (!notes) continue;
            char *more = nullptr;
            if (!notes->of(notes->ctx, e, entry_end(e), &more) || !add_notes(&d.at[i], more))
                return false;
        }
    }
    return true;
}

// Hands `f` each record of `records` as a block, with its defaults.
template <typename F>
void each_record(const vantok_record *records, const default_texts &d, F &&f) {
    size_t i = 0;
    for (const vantok_record *r = records; !is_end(*r); r++) {
        const vantok_opt_doc *docs = docs_of(*r);
        f(block{r->heading, docs, d.at ? d.at + i : nullptr});
        i += count_entries(docs);
    }
}

const vantok_record no_records[] = {
    {nullptr, nullptr, nullptr, nullptr}
};

} // namespace

extern "C" int vantok_opt_help(FILE *out, const char *heading, const vantok_opt_doc *docs) {
    if (!out) return -1;
    if (!docs) docs = no_docs;
    put_help_blocks(out, [&](auto &&f) { f(block{heading, docs, nullptr}); });
    return finish(out);
}

extern "C" int vantok_opt_help_blocks(FILE *out, const vantok_help_block *blocks) {
    if (!out) return -1;
    const vantok_help_block none = {nullptr, nullptr};
    if (!blocks) blocks = &none;
    put_help_blocks(out, [&](auto &&f) {
        for (const vantok_help_block *b = blocks; b->docs; b++)
            f(block{b->heading, b->docs, nullptr});
    });
    return finish(out);
}

extern "C" int vantok_opt_help_records(FILE *out, const vantok_record *records) {
    return vantok_impl::help_records(out, records, nullptr, false);
}

int vantok_impl::help_records(FILE *out, const vantok_record *records, const entry_notes *notes,
                              bool mdoc) {
    if (!out) return -1;
    if (!records) records = no_records;
    default_texts d;
    if (!read_defaults(records, d, notes)) return -1;
    if (mdoc)
        each_record(records, d, [&](const block &b) { put_mdoc_block(out, b); });
    else
        put_help_blocks(out, [&](auto &&f) { each_record(records, d, f); });
    return finish(out);
}

extern "C" const vantok_opt_doc *vantok_cmdline_docs(void) {
    return vantok_impl::cmdline_docs;
}

extern "C" int vantok_opt_mdoc(FILE *out, const vantok_opt_doc *docs) {
    if (!out) return -1;
    put_mdoc_block(out, block{nullptr, docs ? docs : no_docs, nullptr});
    return finish(out);
}

extern "C" int vantok_opt_mdoc_records(FILE *out, const vantok_record *records) {
    return vantok_impl::help_records(out, records, nullptr, true);
}
