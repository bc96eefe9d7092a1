// vantok_complete.cpp - shell completion scripts for bash, zsh and fish,
// written from the docs of a program's help blocks: each shell's part
// that is the same for every program, with the lists of what this
// program's shown entries offer in place of @DATA@. Every text from the
// docs is quoted for its shell, so a script never runs any of it. Written
// straight to the stream; nothing is allocated.

#include "vantok.h"
#include "vantok_complete_scripts.h"
#include "vantok_doc_entries.h"
#include "vantok_doc_form.h"
#include "vantok_escape.h"

#include <cstdio>
#include <cstring>
#include <string_view>

using std::string_view;
using vantok_impl::entry_end;
using vantok_impl::form;
using vantok_impl::hidden;
using vantok_impl::put;
using vantok_impl::read_form;
using vantok_impl::value;

namespace {

enum class shell { bash, zsh, fish };

// --- quoting ---

// In single quotes: bash and zsh end the quotes around a '; fish escapes
// it and the backslash, the only two characters that its single quotes do
// not take as they stand.
void put_quoted_char(FILE *out, shell sh, char c) {
    if (c == '\'' && sh != shell::fish)
        put(out, "'\\''");
    else if ((c == '\'' || c == '\\') && sh == shell::fish)
        put(out, c == '\'' ? "\\'" : "\\\\");
    else
        std::putc(c, out);
}

// --- descriptions ---

constexpr size_t description_max = 60, description_cut = 57;

bool is_space(unsigned char c) {
    return c <= ' ' || c == 0x7f;
}

// Hands `f` each byte of `text` on one line: blanks and control
// characters at its ends dropped, and each run of them inside made one
// space. Stops when `f` returns false.
template <typename F> void each_byte_on_one_line(const char *text, F &&f) {
    bool gap = false, any = false;
    for (const char *p = text; *p; p++) {
        if (is_space(static_cast<unsigned char>(*p))) {
            gap = any;
            continue;
        }
        if (gap && !f(' ')) return;
        gap = false;
        any = true;
        if (!f(*p)) return;
    }
}

// The description that zsh and fish show beside a word, quoted: on one
// line, and when longer than description_max bytes cut to at most
// description_cut, at the start of a UTF-8 character, with "..." after.
void put_description(FILE *out, shell sh, const char *help) {
    size_t length = 0;
    unsigned char at_cut[description_cut + 1] = {}; // the first bytes, to find where one starts
    each_byte_on_one_line(help, [&](char c) {
        if (length <= description_cut) at_cut[length] = static_cast<unsigned char>(c);
        length++;
        return true;
    });
    size_t keep = length;
    if (length > description_max) {
        keep = description_cut;
        while (keep > 0 && (at_cut[keep] & 0xc0) == 0x80)
            keep--;
    }
    std::putc('\'', out);
    size_t n = 0;
    each_byte_on_one_line(help, [&](char c) {
        if (n++ == keep) return false;
        put_quoted_char(out, sh, c);
        return true;
    });
    if (keep < length) put(out, "...");
    std::putc('\'', out);
}

// --- what the docs offer ---

// Every form of every shown entry of `blocks`, with its entry's
// description.
template <typename F> void each_form(const vantok_help_block *blocks, F &&f) {
    for (const vantok_help_block *b = blocks; b->docs; b++)
        for (const vantok_opt_doc *e = b->docs; e->templ; e = entry_end(e)) {
            if (hidden(e)) continue;
            for (const vantok_opt_doc *p = e, *end = entry_end(e); p != end; p++)
                f(read_form(*p, e->arg), e->help ? e->help : "");
        }
}

// A word offered: a form's stem, with '=' after it when its value follows
// there; `glued` when no space may follow it.
struct offer {
    string_view stem;
    bool equals;
    bool glued;
    string_view prefix = {}; // before the stem: a bool's "no" or "--no-"
};

// The words that a form offers among the whole options (`whole`) or the
// items. A whole option that starts with "-o" never matches, "--" ends the
// options, and an item that is all value ("%s") has no word to offer.
template <typename F> void offers_of(const form &fm, bool whole, F &&f) {
    if (fm.whole != whole) return;
    if (whole ? fm.stem.substr(0, 2) == "-o" || fm.stem == "-" || fm.stem == "--" : fm.stem.empty())
        return;
    switch (fm.how) {
    case value::none:
    case value::spaced:
        f(offer{fm.stem, false, false});
        break;
    case value::equals:
        f(offer{fm.stem, true, true});
        if (fm.optional) f(offer{fm.stem, false, false}); // a bool's bare name
        if (fm.negatable)                                 // and its negation: "noNAME", "--no-NAME"
            f(whole ? offer{fm.stem.substr(2), false, false, "--no-"}
                    : offer{fm.stem, false, false, "no"});
        break;
    case value::joined:
        f(offer{fm.stem, false, true});
        break;
    }
}

// Each word that the whole options (or the items) of `blocks` offer, in
// the order of the docs, the first time it is offered, with the form and
// the description that offer it.
template <typename F> void each_offer(const vantok_help_block *blocks, bool whole, F &&f) {
    size_t at = 0;
    each_form(blocks, [&](const form &fm, const char *help) {
        offers_of(fm, whole, [&](offer o) {
            size_t n = 0, self = at++;
            bool again = false;
            each_form(blocks, [&](const form &earlier, const char *) {
                offers_of(earlier, whole, [&](offer e) {
                    again = again || (n < self && e.stem == o.stem && e.equals == o.equals &&
                                      e.prefix == o.prefix);
                    n++;
                });
            });
            if (!again) f(o, help);
        });
    });
}

// --- the lists in the scripts ---

// What the value of a form is, as the scripts read it: "d" a directory
// and "f" a file (the docs' arg DIR and FILE), "b" a bool, "c NAME..." a
// choice, and "" anything else.
void put_value_kind(FILE *out, shell sh, const form &fm) {
    std::putc('\'', out);
    if (fm.kind == VANTOK_KIND_CODE_choice) {
        put(out, "c ");
        for (char c : fm.choices)
            put_quoted_char(out, sh, c == '|' ? ' ' : c);
    } else if (fm.kind == VANTOK_KIND_CODE_bool) {
        put(out, "b");
    } else if (fm.kind == VANTOK_KIND_CODE_secret) {
        // Nothing, whatever the docs call it: a file name offered after
        // "password=" would be a hint to type one's password file there.
    } else if (fm.doc_arg && std::strcmp(fm.doc_arg, "DIR") == 0) {
        put(out, "d");
    } else if (fm.doc_arg && std::strcmp(fm.doc_arg, "FILE") == 0) {
        put(out, "f");
    }
    std::putc('\'', out);
}

// One list's assignment, its entries a line each.
void open_list(FILE *out, shell sh, const char *name) {
    put(out, "    ");
    if (sh == shell::fish) put(out, "set ");
    put(out, name);
    if (sh != shell::fish) put(out, "=(");
}

void next_entry(FILE *out, shell sh) {
    put(out, sh == shell::fish ? " \\\n        " : "\n        ");
}

void close_list(FILE *out, shell sh) {
    put(out, sh == shell::fish ? "\n" : "\n    )\n");
}

// The words offered: bash's with whether a space may follow, zsh's with
// that and the description, fish's with the description.
void put_offers(FILE *out, shell sh, const vantok_help_block *blocks, bool whole) {
    open_list(out, sh, whole ? "opts" : "items");
    each_offer(blocks, whole, [&](const offer &o, const char *help) {
        next_entry(out, sh);
        std::putc('\'', out);
        for (char c : o.prefix)
            put_quoted_char(out, sh, c);
        for (char c : o.stem)
            put_quoted_char(out, sh, c);
        if (o.equals) std::putc('=', out);
        std::putc('\'', out);
        if (sh != shell::fish) put(out, o.glued ? " 1" : " ''");
        if (sh != shell::bash) {
            std::putc(' ', out);
            put_description(out, sh, help);
        }
    });
    close_list(out, sh);
}

// The forms that take a value: those whose value is the next word
// (`spaced`), or those whose value follows their '=', written with it.
void put_takes(FILE *out, shell sh, const vantok_help_block *blocks, bool spaced) {
    open_list(out, sh, spaced ? "takes" : "values");
    each_form(blocks, [&](const form &fm, const char *) {
        if (fm.how != (spaced ? value::spaced : value::equals)) return;
        next_entry(out, sh);
        std::putc('\'', out);
        for (char c : fm.stem)
            put_quoted_char(out, sh, c);
        if (!spaced) std::putc('=', out);
        put(out, "' ");
        put_value_kind(out, sh, fm);
    });
    close_list(out, sh);
}

// A name for the script's function that every shell takes: the program's
// letters and digits as they are, each other byte as '_' and its hex
// digits, so two programs never share one.
void put_function_name(FILE *out, shell sh, const char *prog) {
    put(out, sh == shell::fish ? "__vantok_complete_" : "_vantok_complete_");
    for (const char *p = prog; *p; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            std::putc(c, out);
        else
            std::fprintf(out, "_%02x", c);
    }
}

void put_script(FILE *out, shell sh, const char *prog, const vantok_help_block *blocks) {
    const char *text = sh == shell::bash  ? vantok_impl::bash_script
                       : sh == shell::zsh ? vantok_impl::zsh_script
                                          : vantok_impl::fish_script;
    for (const char *p = text; *p;) {
        const char *at = std::strchr(p, '@');
        if (!at) at = p + std::strlen(p);
        put(out, string_view(p, size_t(at - p)));
        p = at;
        if (!*p) break;
        if (std::strncmp(p, "@PROG@", 6) == 0) {
            std::fputs(prog, out);
            p += 6;
        } else if (std::strncmp(p, "@FN@", 4) == 0) {
            put_function_name(out, sh, prog);
            p += 4;
        } else if (std::strncmp(p, "@DATA@\n", 7) == 0) {
            put_offers(out, sh, blocks, true);
            put_offers(out, sh, blocks, false);
            put_takes(out, sh, blocks, true);
            put_takes(out, sh, blocks, false);
            p += 7;
        } else {
            std::putc(*p++, out);
        }
    }
}

// [A-Za-z0-9_][A-Za-z0-9_.+-]*: a name that each shell takes as one
// word as it stands, and a file name. A name may not start like an
// option: `complete -F fn -r` would remove every completion of bash's,
// and zsh's "#compdef -default-" would take over every command's.
bool completable(const char *prog) {
    auto word = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    };
    if (!prog || !word(*prog)) return false;
    for (const char *p = prog + 1; *p; p++)
        if (!word(*p) && *p != '.' && *p != '+' && *p != '-') return false;
    return true;
}

bool blank_or_control(char c) {
    return static_cast<unsigned char>(c) <= ' ' || c == 0x7f;
}

// The first text of the shown docs that no script can offer as a word: a
// form's name or fixed text, or its arg, holding a blank or a control
// byte. The one blank of a "-x " or "-x %..." form is its own.
const char *uncompletable(const vantok_help_block *blocks) {
    const char *bad = nullptr;
    each_form(blocks, [&](const form &fm, const char *) {
        if (bad) return;
        string_view stem = fm.stem;
        for (char c : stem)
            if (blank_or_control(c)) bad = stem.data();
        if (!bad && fm.doc_arg)
            for (const char *p = fm.doc_arg; *p; p++)
                if (blank_or_control(*p)) bad = fm.doc_arg;
    });
    return bad;
}

} // namespace

extern "C" int vantok_opt_completion(FILE *out, const char *shell_name, const char *prog,
                                     const vantok_help_block *blocks) {
    shell sh;
    if (shell_name && std::strcmp(shell_name, "bash") == 0)
        sh = shell::bash;
    else if (shell_name && std::strcmp(shell_name, "zsh") == 0)
        sh = shell::zsh;
    else if (shell_name && std::strcmp(shell_name, "fish") == 0)
        sh = shell::fish;
    else {
        fuse_log(FUSE_LOG_ERR, "fuse: no completion for shell '%s'\n",
                 shell_name ? shell_name : "");
        return -1;
    }
    if (!completable(prog)) {
        vantok_impl::shown name(prog ? prog : "");
        fuse_log(FUSE_LOG_ERR, "fuse: cannot write completion for '%.*s': not a program name\n",
                 name.n, name.p);
        return -1;
    }
    const vantok_help_block none = {nullptr, nullptr};
    if (const char *bad = uncompletable(blocks ? blocks : &none)) {
        vantok_impl::shown text(bad);
        fuse_log(FUSE_LOG_ERR, "fuse: cannot complete '%.*s': it holds a blank or a control byte\n",
                 text.n, text.p);
        return -1;
    }
    if (!out) return -1;
    put_script(out, sh, prog, blocks ? blocks : &none);
    return vantok_impl::finish(out);
}
