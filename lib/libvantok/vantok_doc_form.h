// vantok_doc_form.h - one doc row's template taken apart into what its
// readers write: whether it is a whole option or an "-o" item, the text
// before its value, how the value joins it, and the value's name and
// kind, and a bounded kind's range. The help, the manual fragment and
// the completion scripts read forms this way. Nothing here is exported.
#pragma once

#include "vantok.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace vantok_impl {

inline void put(FILE *out, std::string_view s) {
    std::fwrite(s.data(), 1, s.size(), out);
}

// What a writer of docs returns: 0, or -1 when `out` could not be
// written, seen once it is flushed, in its error state.
inline int finish(FILE *out) {
    return std::fflush(out) != 0 || std::ferror(out) ? -1 : 0;
}

// "--port=%s" is the stem "--port" joined to its value by '=', "-p %s"
// the stem "-p" and a value after a space, "x-%s" the stem "x-" with the
// value right after it.
enum class value : unsigned char { none, spaced, equals, joined };

struct form {
    bool whole;            // a whole option; else an "-o" item
    std::string_view stem; // what is written before the value
    value how;
    std::string_view arg;     // the value's name, when it takes one
    bool names;               // `arg` is a choice's names, which are typed as they stand
    bool optional;            // a bool's "[=BOOL]": its bare name stores 1
    bool negatable;           // and "noNAME" or "--no-NAME" stores 0
    const char *doc_arg;      // the arg the docs give it, its own or its entry's; or NULL
    int kind;                 // the VANTOK_KIND_CODE_ of its kind, or 0
    std::string_view choices; // a choice's names, '|' between them
    std::string_view range;   // a bounded kind's bounds as written ("4K..1M"), or empty
};

// What a kind calls its value when the docs give it no name.
inline std::string_view kind_arg(const vantok_check::kind_spec &k, form &f) {
    switch (k.code) {
    case VANTOK_KIND_CODE_size:
        return "SIZE";
    case VANTOK_KIND_CODE_seconds:
        return "SECONDS";
    case VANTOK_KIND_CODE_int:
        return "N";
    case VANTOK_KIND_CODE_secret:
        return "SECRET";
    case VANTOK_KIND_CODE_choice:
        f.names = true;
        return f.choices;
    }
    return "VALUE";
}

inline form read_form(const vantok_opt_doc &d, const char *entry_arg) {
    form f{};
    const char *t = d.templ;
    size_t text = std::strcspn(t, "%");
    f.whole = t[0] == '-';
    f.stem = std::string_view(t, text);
    if (f.whole && !f.stem.empty() && f.stem.back() == ' ')
        f.how = value::spaced;
    else if (!f.stem.empty() && f.stem.back() == '=')
        f.how = value::equals;
    else
        f.how = t[text] == '%' ? value::joined : value::none;
    if (f.how == value::spaced || f.how == value::equals) f.stem.remove_suffix(1);
    const char *directive = t[text] == '%' ? t + text + 1 : "";
    vantok_check::kind_spec k = vantok_check::read_kind(directive);
    f.kind = k.code;
    if (k.code == VANTOK_KIND_CODE_choice)
        f.choices = std::string_view(k.body, size_t(k.body_end - k.body));
    if (k.code && k.range) f.range = std::string_view(k.range, size_t(k.body_end - k.range));
    f.optional = f.how == value::equals && k.code == VANTOK_KIND_CODE_bool;
    f.negatable = f.optional && (!f.whole || (f.stem.size() > 2 && f.stem[1] == '-'));
    // A row that joins an entry, with no arg of its own, takes the entry's;
    // else a kind names its value.
    f.doc_arg = d.arg ? d.arg : entry_arg;
    if (f.doc_arg)
        f.arg = f.doc_arg;
    else if (f.optional)
        f.arg = "BOOL";
    else
        f.arg = kind_arg(k, f);
    return f;
}

} // namespace vantok_impl
