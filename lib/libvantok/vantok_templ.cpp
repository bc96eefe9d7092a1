// vantok_templ.cpp - whether a field row's template is one the parser can
// serve: its conversion must be one it stores, and the last thing in it.
// (Reading the template is read_row, in the header, so that it can run
// when vantok is compiled.)

#include "vantok_opt_internal.h"

#include <cstring>

const char *vantok_impl::check_row(const row &r) {
    const char *pct = std::strchr(r.opt->templ, '%');
    if (!pct[1]) return "a conversion must follow '%'";
    if (!r.conv) return "unsupported conversion; use %s, an integer or a floating conversion";
    const char *rest = pct + 1 + std::strlen(r.conv->directive);
    if (std::strchr(rest, '%')) return "more than one conversion";
    if (*rest) return "text after the conversion";
    return nullptr;
}
