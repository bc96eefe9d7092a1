// vantok_help.cpp - help text, of one list of docs or of blocks of them
// in one column, and a manual-page fragment, from a table's docs; and the
// module's own docs. Both writers walk the same entries and take each
// form apart the same way; they write straight to the stream and
// allocate nothing.

#include "vantok.h"
#include "vantok_cmdline_docs.h"
#include "vantok_doc_entries.h"
#include "vantok_doc_form.h"

#include <cstdio>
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
    size_t w = (f.whole ? 0 : 3) + f.stem.size();
    if (f.how != value::none) w += f.arg.size() + (f.how != value::joined) + 2 * f.optional;
    return w;
}

void put_help(FILE *out, const form &f) {
    if (!f.whole) put(out, "-o ");
    put(out, f.stem);
    if (f.how == value::none) return;
    if (f.optional) std::putc('[', out);
    if (f.how == value::spaced) std::putc(' ', out);
    if (f.how == value::equals) std::putc('=', out);
    put(out, f.arg);
    if (f.optional) std::putc(']', out);
}

// The forms of an entry joined by ", ": their width, or written out.
size_t forms_width(const vantok_opt_doc *entry, const vantok_opt_doc *end) {
    size_t w = 0;
    for (const vantok_opt_doc *p = entry; p != end; p++)
        w += (p != entry ? 2 : 0) + help_width(read_form(*p, entry->arg));
    return w;
}

void put_forms(FILE *out, const vantok_opt_doc *entry, const vantok_opt_doc *end) {
    for (const vantok_opt_doc *p = entry; p != end; p++) {
        if (p != entry) put(out, ", ");
        put_help(out, read_form(*p, entry->arg));
    }
}

// Fills `text` greedily from column `column`, where the line already is;
// every further line starts there too, and a word longer than the space
// stands alone on its line.
void put_filled(FILE *out, const char *text, size_t column) {
    size_t at = column, pos = 0;
    bool line_empty = true;
    for (string_view w = next_word(text, &pos); !w.empty(); w = next_word(text, &pos)) {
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
    }
}

bool has_words(const char *text) {
    size_t pos = 0;
    return text && !next_word(text, &pos).empty();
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

void put_help_block(FILE *out, const char *heading, const vantok_opt_doc *docs, size_t column) {
    if (heading) {
        std::fputs(heading, out);
        std::putc('\n', out);
    }
    for (const vantok_opt_doc *e = docs; e->templ; e = entry_end(e)) {
        if (hidden(e)) continue;
        const vantok_opt_doc *end = entry_end(e);
        size_t w = forms_width(e, end);
        pad(out, indent);
        put_forms(out, e, end);
        if (has_words(e->help)) {
            if (w > widest_beside) {
                std::putc('\n', out);
                pad(out, column);
            } else {
                pad(out, column - indent - w);
            }
            put_filled(out, e->help, column);
        }
        std::putc('\n', out);
    }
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
    if (f.whole) {
        put(out, " Fl"); // Fl writes the first '-' itself
        stem.remove_prefix(1);
        put_macro_arg(out, stem);
    } else {
        put(out, " Fl o");
        if (!stem.empty()) {
            put(out, " Cm");
            put_macro_arg(out, stem);
        }
    }
    if (f.how == value::none) return;
    // An item that is all value ("%s") is shown as "-o VALUE", as in help.
    bool apart = f.how == value::spaced || (!f.whole && stem.empty());
    if (!apart) put(out, f.optional ? " Ns Oo = Ns" : f.how == value::equals ? " Ns = Ns" : " Ns");
    put(out, f.names ? " Cm" : " Ar");
    put_macro_arg(out, f.arg);
    if (f.optional) put(out, " Oc");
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
void put_sentences(FILE *out, const char *text) {
    size_t pos = 0, at = 0; // bytes on the line so far
    for (string_view w = next_word(text, &pos); !w.empty(); w = next_word(text, &pos)) {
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
    }
    if (at) std::putc('\n', out);
}

const vantok_opt_doc no_docs[] = {VANTOK_OPT_DOC_END};

} // namespace

extern "C" int vantok_opt_help(FILE *out, const char *heading, const vantok_opt_doc *docs) {
    if (!out) return -1;
    if (!docs) docs = no_docs;
    put_help_block(out, heading, docs, help_column(widest_beside_forms(docs, 0)));
    return finish(out);
}

extern "C" int vantok_opt_help_blocks(FILE *out, const vantok_help_block *blocks) {
    if (!out) return -1;
    const vantok_help_block none = {nullptr, nullptr};
    if (!blocks) blocks = &none;
    size_t widest = 0;
    for (const vantok_help_block *b = blocks; b->docs; b++)
        widest = widest_beside_forms(b->docs, widest);
    size_t column = help_column(widest);
    for (const vantok_help_block *b = blocks; b->docs; b++)
        put_help_block(out, b->heading, b->docs, column);
    return finish(out);
}

extern "C" const vantok_opt_doc *vantok_cmdline_docs(void) {
    return vantok_impl::cmdline_docs;
}

extern "C" int vantok_opt_mdoc(FILE *out, const vantok_opt_doc *docs) {
    if (!out) return -1;
    if (!docs) docs = no_docs;
    // An empty list is a warning in a page, so no entries write nothing.
    bool any = false;
    for (const vantok_opt_doc *e = docs; e->templ && !any; e = entry_end(e))
        any = !hidden(e);
    if (!any) return finish(out);

    put(out, ".Bl -tag -width Ds\n");
    for (const vantok_opt_doc *e = docs; e->templ; e = entry_end(e)) {
        if (hidden(e)) continue;
        const vantok_opt_doc *end = entry_end(e);
        put(out, ".It");
        for (const vantok_opt_doc *p = e; p != end; p++) {
            if (p != e) put(out, " ,");
            put_mdoc_form(out, read_form(*p, e->arg));
        }
        std::putc('\n', out);
        if (has_words(e->help)) put_sentences(out, e->help);
    }
    put(out, ".El\n");
    return finish(out);
}
