// vantok_templ.cpp - reading a template: which form it has, what an
// argument must start with, and whether a field row's conversion is one
// the parser can store; and matching an argument against it.

#include "vantok_opt_internal.h"

#include <cstring>

vantok::row vantok::read_row(const fuse_opt &o) {
    row r{};
    r.opt = &o;
    const char *t = o.templ;
    const char *pct = std::strchr(t, '%');
    size_t text = pct ? size_t(pct - t) : std::strlen(t);
    r.whole = t[0] == '-';
    if (r.whole && text > 0 && t[text - 1] == ' ') {
        r.how = form::spaced;
        r.len = unsigned(text - 1);
    } else {
        r.how = pct ? form::value : text > 0 && t[text - 1] == '=' ? form::prefix : form::exact;
        r.len = unsigned(text);
    }
    if (pct && o.offset >= 0) r.conv = find_conversion(pct + 1);
    return r;
}

const char *vantok::check_row(const row &r) {
    if (r.opt->offset < 0) return nullptr; // a key row: what follows its '%' is the processor's
    const char *pct = std::strchr(r.opt->templ, '%');
    if (!pct) return nullptr;
    if (!pct[1]) return "a conversion must follow '%'";
    if (!r.conv) return "unsupported conversion; use %s or an integer conversion";
    const char *rest = pct + 1 + std::strlen(r.conv->spec);
    if (std::strchr(rest, '%')) return "more than one conversion";
    if (*rest) return "text after the conversion";
    return nullptr;
}

// One pass that stops at the first difference, so it never reads past the
// end of a shorter argument.
static bool starts_with(const char *arg, const char *templ, unsigned len) {
    for (unsigned i = 0; i < len; i++)
        if (arg[i] != templ[i]) return false;
    return true;
}

vantok::hit vantok::match(const row &r, const char *arg, const char **value) {
    *value = nullptr;
    if (!starts_with(arg, r.opt->templ, r.len)) return hit::none;
    const char *rest = arg + r.len;
    switch (r.how) {
    case form::exact:
        return *rest ? hit::none : hit::here;
    case form::prefix:
        return hit::here;
    case form::value:
        *value = rest;
        return hit::here;
    case form::spaced:
        if (!*rest) return hit::next;
        *value = rest;
        return hit::here;
    }
    return hit::none;
}
