// vantok_templ.cpp - whether a field row's template is one the parser can
// serve: its conversion or kind must be one it stores, and the last thing
// in it. (Reading the template is read_row, in the header, so that it can
// run when vantok is compiled; a kind's grammar is fuse_opt.h's, which the
// checked rows read too.)

#include "vantok_opt_internal.h"

#include <cstring>

using vantok_impl::row_fault;

static row_fault fault(const char *what) {
    return {what, "", 0, ""};
}

static row_fault naming(const char *what, const char *p, const char *e, const char *after) {
    return {what, p, int(e - p), after};
}

static const char *kind_name(int code) {
    switch (code) {
#define VANTOK_KIND_NAME(k)                                                                        \
    case VANTOK_KIND_CODE_##k:                                                                     \
        return #k;
        VANTOK_KINDS(VANTOK_KIND_NAME)
#undef VANTOK_KIND_NAME
    }
    return nullptr;
}

// A kind, "{...}" after the '%', and the row's `value`, which is 0 or the
// code of the kind its maker meant.
static row_fault check_kind(const vantok_impl::row &r, const char *directive) {
    using vantok_check::kind_fault;
    vantok_check::kind_spec k = vantok_check::read_kind(directive);
    switch (k.fault) {
    case kind_fault::none:
        break;
    case kind_fault::unknown_kind:
        return naming("unknown kind '", k.what, k.what_end, "'");
    case kind_fault::two_names:
        return fault("a choice needs two names");
    case kind_fault::named_twice:
        return naming("'", k.what, k.what_end, "' is named twice");
    case kind_fault::bad_bound:
        return naming("bad bound '", k.what, k.what_end, "'");
    case kind_fault::low_above_high:
        return fault("the low bound is above the high one");
    }
    if (std::strchr(k.end, '%')) return fault("more than one conversion");
    if (*k.end) return fault("text after the conversion");
    int meant = r.value;
    if (meant && meant != k.code) {
        const char *name = kind_name(meant);
        if (!name) return fault("its value is the code of no kind");
        return naming("the row is made for the kind '", name, name + std::strlen(name),
                      "', which its template does not end in");
    }
    return fault(nullptr);
}

row_fault vantok_impl::check_row(const row &r) {
    const char *pct = std::strchr(r.templ, '%');
    if (!pct[1]) return fault("a conversion must follow '%'");
    if (pct[1] == '{') return check_kind(r, pct + 1);
    if (!r.conv)
        return fault("unsupported conversion; use %s, an integer or a floating conversion");
    const char *rest = pct + 1 + std::strlen(r.conv->directive);
    if (std::strchr(rest, '%')) return fault("more than one conversion");
    if (*rest) return fault("text after the conversion");
    return fault(nullptr);
}
