// model.h - a reference reading of a command line for the fuzz targets,
// written from the documented rules and independent of the parser: it
// tells options, "-o" items and non-options apart, so that a target can
// say what the output list must mean.
#pragma once

#include <fuse_opt.h>
#include <vantok.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace model {

enum kind { whole, item, nonopt };

struct event {
    kind k;
    std::string text;   // items unescaped
    bool apart = false; // a whole option that took the next argument as its value
    std::string next;   // that argument
    int at = -1;        // the argument it was read from; not compared
    event(kind k_, std::string text_) : k(k_), text(std::move(text_)) {}
    bool operator==(const event &o) const {
        return k == o.k && text == o.text && apart == o.apart && next == o.next;
    }
};

struct reading {
    std::vector<event> events;
    bool missing_list = false;  // a "-o" with nothing after it
    bool missing_value = false; // the last event needs a next argument that is not there
};

// The options that take the next argument as their value under `table`:
// whole-option templates whose text before any '%' ends in a space.
inline std::vector<std::string> spaced_options(const fuse_opt *table) {
    std::vector<std::string> out;
    for (const fuse_opt *o = table; o && o->templ; o++) {
        std::string t = o->templ;
        t = t.substr(0, t.find('%'));
        if (t.size() > 1 && t[0] == '-' && t.back() == ' ')
            out.push_back(t.substr(0, t.size() - 1));
    }
    return out;
}

inline void split_list(const std::string &list, std::vector<event> &out) {
    std::string cur;
    for (size_t j = 0; j < list.size(); j++) {
        char c = list[j];
        if (c == '\\' && j + 1 < list.size()) {
            cur += list[++j];
        } else if (c == ',') {
            if (!cur.empty()) out.push_back({item, cur});
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back({item, cur});
}

// An item as an "-o" list writes it, with ',' and '\' escaped.
inline std::string escape_item(const std::string &item) {
    std::string out;
    for (char c : item) {
        if (c == ',' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// Text of the user's as a message writes it: "\n", "\t", "\\", "\xhh" for
// the other bytes below 0x20 and 0x7f, every other byte as it is.
inline std::string shown(const std::string &text) {
    std::string out;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7f) {
            const char hex[] = "0123456789abcdef";
            out += std::string("\\x") + hex[c >> 4] + hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

// Reads argv[1..argc) of a list; `spaced` names the options that take
// the next argument.
inline reading read(const fuse_args &a, const std::vector<std::string> &spaced = {}) {
    reading r;
    bool done = false;
    for (int i = 1; i < a.argc; i++) {
        std::string s = a.argv[i];
        if (done || s.size() < 2 || s[0] != '-') {
            r.events.push_back({nonopt, s});
            r.events.back().at = i;
        } else if (s == "--") {
            done = true;
        } else if (s[1] == 'o') {
            if (s.size() == 2) {
                if (i + 1 == a.argc) {
                    r.missing_list = true;
                    return r;
                }
                s = std::string("-o") + a.argv[++i];
            }
            size_t had = r.events.size();
            split_list(s.substr(2), r.events);
            for (size_t e = had; e < r.events.size(); e++)
                r.events[e].at = i;
        } else {
            event e{whole, s};
            e.at = i;
            if (std::find(spaced.begin(), spaced.end(), s) != spaced.end()) {
                if (i + 1 == a.argc) {
                    r.events.push_back(e);
                    r.missing_value = true;
                    return r;
                }
                e.apart = true;
                e.next = a.argv[++i];
            }
            r.events.push_back(e);
        }
    }
    return r;
}

// Whether `templ` matches `e`, and the value it gives (for templates that
// carry one).
inline bool matches(const char *templ, const event &e, std::string *value = nullptr) {
    if (e.k == nonopt || (templ[0] == '-') != (e.k == whole)) return false;
    std::string t = templ;
    size_t pct = t.find('%');
    std::string text = t.substr(0, pct);
    if (e.k == whole && !text.empty() && text.back() == ' ') {
        text.pop_back();
        if (e.text.compare(0, text.size(), text) != 0) return false;
        if (value) *value = e.text == text ? e.next : e.text.substr(text.size());
        return true;
    }
    if (pct != std::string::npos || (!text.empty() && text.back() == '=')) {
        if (e.text.compare(0, text.size(), text) != 0) return false;
        if (value) *value = e.text.substr(text.size());
        return true;
    }
    return e.text == text;
}

// ---- The kinds, "%{...}" ----

// The kind a field row's template ends in, as the documented grammar has
// it: its name ("size", "bool", "seconds", "int", "secret", or "choice"
// with its names), its bounds' texts, and whether it is one at all.
struct kind_of_row {
    std::string name;
    std::vector<std::string> names; // a choice's
    bool bounded = false;
    std::string lo, hi, range; // range: as the template writes it
};

inline bool kind_in(const char *templ, kind_of_row *k) {
    std::string t = templ;
    size_t pct = t.find('%');
    if (pct == std::string::npos || t.compare(pct, 2, "%{") != 0 || t.back() != '}') return false;
    std::string body = t.substr(pct + 2, t.size() - pct - 3);
    size_t colon = body.find(':');
    if (colon != std::string::npos) {
        k->name = body.substr(0, colon);
        k->range = body.substr(colon + 1);
        size_t dots = k->range.find("..");
        k->bounded = true;
        k->lo = k->range.substr(0, dots);
        k->hi = k->range.substr(dots + 2);
    } else if (body == "size" || body == "bool" || body == "seconds" || body == "int" ||
               body == "secret") {
        k->name = body;
    } else {
        k->name = "choice";
        size_t start = 0;
        for (;;) {
            size_t bar = body.find('|', start);
            k->names.push_back(body.substr(start, bar - start));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
    }
    return true;
}

// Whether a row is "NAME=%{bool}" as a field row, whose bare NAME also
// matches and stores 1: its name, else "".
inline std::string bare_name(const fuse_opt &o) {
    kind_of_row k;
    if (o.offset < 0 || !kind_in(o.templ, &k) || k.name != "bool") return "";
    std::string t = o.templ;
    std::string text = t.substr(0, t.find('%'));
    if (text.empty() || text.back() != '=' || text.find('=') != text.size() - 1) return "";
    return text.substr(0, text.size() - 1);
}

// Whether row `o` matches `e`: as its template does, or as a bool row's
// bare name (*bare then set).
inline bool matches_row(const fuse_opt &o, const event &e, std::string *value, bool *bare) {
    *bare = false;
    if (matches(o.templ, e, value)) return true;
    std::string name = bare_name(o);
    if (name.empty() || (name[0] == '-') != (e.k == whole) || e.text != name) return false;
    *bare = true;
    return true;
}

// What a kind makes of a value: the field's bytes, or the whole message's
// reason.
struct kind_result {
    bool ok = false;
    uint64_t size = 0;
    int i = 0;
    double seconds = 0;
    std::string why;
};

__extension__ typedef unsigned __int128 u128;

// A size: digits, an optional unit of k m g t p e in either case, each a
// power of 1024, then an optional B or iB; or a B alone after the digits.
// *over when it is beyond 64 bits.
inline bool model_size(const std::string &v, u128 *n, bool *over) {
    size_t p = 0;
    *n = 0;
    *over = false;
    while (p < v.size() && v[p] >= '0' && v[p] <= '9') {
        *n = *n * 10 + u128(v[p++] - '0');
        if (*n >> 64) *over = true, *n = u128(1) << 64;
    }
    if (p == 0) return false;
    std::string rest = v.substr(p);
    const std::string units = "kmgtpe";
    int shift = 0;
    if (!rest.empty() &&
        units.find(char(std::tolower(static_cast<unsigned char>(rest[0])))) != std::string::npos) {
        shift = 10 * int(units.find(char(std::tolower(static_cast<unsigned char>(rest[0])))) + 1);
        rest = rest.substr(1);
        if (rest != "" && rest != "B" && rest != "iB") return false;
    } else if (rest != "" && rest != "B") {
        return false;
    }
    if (*over) return true;
    *n <<= shift;
    if (*n >> 64) *over = true;
    return true;
}

// A duration: a number with no sign or exponent, then ms, s, m, h, d or
// nothing; the number of seconds written out exactly and read by strtod,
// which rounds to nearest. *over when that is not a finite, non-zero
// double for a non-zero text.
inline bool model_seconds(const std::string &v, double *out, bool *over) {
    size_t p = 0;
    std::string digits;
    size_t fraction = 0;
    bool point = false;
    for (; p < v.size(); p++) {
        if (v[p] >= '0' && v[p] <= '9') {
            digits += v[p];
            fraction += point;
        } else if (v[p] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits.empty()) return false;
    std::string unit = v.substr(p);
    int factor = 1, shift = 0;
    if (unit == "ms")
        shift = 3;
    else if (unit == "m")
        factor = 60;
    else if (unit == "h")
        factor = 3600;
    else if (unit == "d")
        factor = 86400;
    else if (unit != "s" && unit != "")
        return false;
    // digits * factor, as a decimal, by hand.
    std::string product;
    unsigned long carry = 0;
    for (size_t i = digits.size(); i-- > 0;) {
        unsigned long x = (unsigned long)(digits[i] - '0') * unsigned(factor) + carry;
        product.insert(product.begin(), char('0' + x % 10));
        carry = x / 10;
    }
    for (; carry; carry /= 10)
        product.insert(product.begin(), char('0' + carry % 10));
    std::string text = product + "e-" + std::to_string(fraction + size_t(shift));
    double d = std::strtod(text.c_str(), nullptr);
    bool nonzero = digits.find_first_not_of('0') != std::string::npos;
    *over = d - d != 0 || (nonzero && d == 0);
    *out = d;
    return true;
}

// An int as %d reads it.
inline bool model_int(const std::string &v, long long *n, bool *over) {
    size_t p = v.size() && (v[0] == '+' || v[0] == '-');
    if (p == v.size()) return false;
    for (size_t i = p; i < v.size(); i++)
        if (v[i] < '0' || v[i] > '9') return false;
    std::string digits = v.substr(p);
    *over = digits.find_first_not_of('0') != std::string::npos &&
            digits.size() - digits.find_first_not_of('0') > 10;
    if (*over) return true;
    *n = std::stoll(digits) * (v[0] == '-' ? -1 : 1);
    *over = *n > 2147483647LL || *n < -2147483648LL;
    return true;
}

// Whether two names are near by the last-stage check's rule, and how
// near (defined below, with the check's other rules).
inline size_t osa_distance(const std::string &a, const std::string &b);

inline kind_result read_kind_value(const kind_of_row &k, const std::string *value) {
    kind_result r;
    if (k.name == "bool") {
        if (!value) {
            r.ok = true;
            r.i = 1;
            return r;
        }
        std::string v;
        for (char c : *value)
            v += char(std::tolower(static_cast<unsigned char>(c)));
        for (const char *w : {"1", "true", "yes", "on"})
            if (v == w) r.ok = true, r.i = 1;
        for (const char *w : {"0", "false", "no", "off"})
            if (v == w) r.ok = true, r.i = 0;
        if (!r.ok) r.why = "not a boolean";
        return r;
    }
    const std::string &v = *value;
    if (k.name == "choice") {
        for (size_t i = 0; i < k.names.size(); i++)
            if (k.names[i] == v) {
                r.ok = true;
                r.i = int(i);
                return r;
            }
        r.why = "not one of ";
        for (size_t i = 0; i < k.names.size(); i++)
            r.why += (i ? ", " : "") + k.names[i];
        size_t limit = v.size() >= 5 ? 2 : v.size() >= 3 ? 1 : 0, best = limit + 1;
        const std::string *near = nullptr;
        for (const std::string &n : k.names) {
            size_t d = v.empty() ? best : osa_distance(v, n);
            if (d < best) best = d, near = &n;
        }
        if (near) r.why += "; did you mean '" + *near + "'?";
        return r;
    }
    // The numbers: read the value, then the bounds as values of the kind.
    bool over = false;
    auto below = [&](const std::string &a, const std::string &b) {
        bool o1, o2;
        if (k.name == "size") {
            u128 x, y;
            model_size(a, &x, &o1);
            model_size(b, &y, &o2);
            return x < y;
        }
        if (k.name == "int") {
            long long x = 0, y = 0;
            model_int(a, &x, &o1);
            model_int(b, &y, &o2);
            return x < y;
        }
        double x = 0, y = 0;
        model_seconds(a, &x, &o1);
        model_seconds(b, &y, &o2);
        return x < y;
    };
    bool syntax;
    if (k.name == "size") {
        u128 n;
        syntax = model_size(v, &n, &over);
        r.size = uint64_t(n);
    } else if (k.name == "int") {
        long long n = 0;
        syntax = model_int(v, &n, &over);
        r.i = int(n);
    } else {
        syntax = model_seconds(v, &r.seconds, &over);
    }
    if (!syntax) {
        r.why = k.name == "size"  ? "not a size"
                : k.name == "int" ? "not a number"
                                  : "not a duration";
        return r;
    }
    bool inside = !over;
    if (inside && k.bounded) {
        if (!k.lo.empty() && below(v, k.lo)) inside = false;
        if (!k.hi.empty() && below(k.hi, v)) inside = false;
    }
    if (!inside) {
        r.why = k.bounded ? "out of range " + k.range
                          : "out of range for " + std::string(k.name == "size"  ? "uint64_t"
                                                              : k.name == "int" ? "int"
                                                                                : "double");
        return r;
    }
    r.ok = true;
    return r;
}

// The value a strict integer conversion gives, read with from_chars:
// an optional sign, "0x" where the base allows it, then only digits.
template <typename T> bool read_integer(const std::string &v, int base, T *out) {
    size_t p = 0;
    bool negative = false;
    if (p < v.size() && (v[p] == '+' || v[p] == '-')) negative = v[p++] == '-';
    if (negative && std::is_unsigned_v<T>) return false;
    bool hex_prefix = v.compare(p, 2, "0x") == 0 || v.compare(p, 2, "0X") == 0;
    if (hex_prefix && (base == 16 || base == 0)) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = p < v.size() && v[p] == '0' ? 8 : 10;
    }
    std::string digits = v.substr(p);
    if (digits.empty() || !std::isalnum(static_cast<unsigned char>(digits[0]))) return false;
    std::string text = (negative ? "-" : "") + digits;
    T n;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n, base);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    *out = n;
    return true;
}

// The value a floating conversion gives: the documented grammar, checked
// here character by character, then the number as strtod reads it in the
// C locale; infinite, or zero from non-zero digits, is out of range.
template <typename T> bool read_float(const std::string &v, T *out) {
    auto digit = [&](size_t i) { return i < v.size() && v[i] >= '0' && v[i] <= '9'; };
    size_t p = 0, mantissa_digits = 0;
    bool nonzero = false;
    if (p < v.size() && (v[p] == '+' || v[p] == '-')) p++;
    for (; digit(p); p++, mantissa_digits++)
        nonzero |= v[p] != '0';
    if (p < v.size() && v[p] == '.')
        for (p++; digit(p); p++, mantissa_digits++)
            nonzero |= v[p] != '0';
    if (!mantissa_digits) return false;
    if (p < v.size() && (v[p] == 'e' || v[p] == 'E')) {
        p++;
        if (p < v.size() && (v[p] == '+' || v[p] == '-')) p++;
        if (!digit(p)) return false;
        while (digit(p))
            p++;
    }
    if (p != v.size()) return false;
    T n;
    if constexpr (std::is_same_v<T, float>)
        n = std::strtof(v.c_str(), nullptr);
    else if constexpr (std::is_same_v<T, double>)
        n = std::strtod(v.c_str(), nullptr);
    else
        n = std::strtold(v.c_str(), nullptr);
    if (n - n != 0 || (nonzero && n == 0)) return false; // inf, or rounded to zero
    *out = n;
    return true;
}

// An input list owned by the target: the strings of `pieces` and a
// NULL-terminated vector over them, so that both can be checked after.
struct input {
    std::vector<std::string> pieces;
    std::vector<char *> ptrs;
    bool null_program = false;
    fuse_args args{};

    void finish() {
        for (std::string &p : pieces)
            ptrs.push_back(&p[0]);
        if (null_program && !ptrs.empty()) ptrs[0] = nullptr;
        ptrs.push_back(nullptr);
        args = {int(pieces.size()), pieces.empty() ? nullptr : ptrs.data(), 0};
    }
};

// Splits bytes on NUL into arguments. No bytes at all is the empty list,
// and a first argument of "\x01" stands for a NULL program name.
inline void split_args(const uint8_t *data, size_t size, input &in) {
    if (size > 0) {
        std::string cur;
        for (size_t i = 0; i < size; i++) {
            if (data[i]) {
                cur += char(data[i]);
            } else {
                in.pieces.push_back(cur);
                cur.clear();
            }
        }
        in.pieces.push_back(cur);
        in.null_program = in.pieces[0] == "\x01";
    }
    in.finish();
}

inline void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}

// The caller's list is exactly as it was given.
inline void check_untouched(const input &in, const std::vector<std::string> &before) {
    check(in.pieces == before, "caller strings untouched");
    for (size_t i = 0; i < in.pieces.size(); i++)
        if (!(i == 0 && in.null_program))
            check(in.ptrs[i] == &in.pieces[i][0], "caller vector untouched");
}

// The output is NULL-terminated, with the program name first.
inline void check_shape(const fuse_args &out, const input &in) {
    check(out.argc >= 1 && out.argv && out.allocated, "output is a parser list");
    for (int i = 0; i < out.argc; i++)
        check(out.argv[i] != nullptr, "no NULL inside the output");
    check(out.argv[out.argc] == nullptr, "output NULL-terminated");
    std::string prog = in.pieces.empty() || in.null_program ? "" : in.pieces[0];
    check(prog == out.argv[0], "program name first");
}

// Parsing the output again, with every row of `table` turned into one
// that keeps what it matches, keeps it as it is: the same arguments read
// as the same options, items, values and non-options.
inline void check_reparse(const fuse_args &out, const fuse_opt *table = nullptr) {
    std::vector<fuse_opt> keep;
    for (const fuse_opt *o = table; o && o->templ; o++)
        keep.push_back(FUSE_OPT_KEY(o->templ, FUSE_OPT_KEY_KEEP));
    keep.push_back(FUSE_OPT_END);
    fuse_args again = {out.argc, out.argv, 0};
    check(fuse_opt_parse(&again, nullptr, keep.data(), nullptr) == 0, "output parses again");
    check(again.argc == out.argc, "second parse keeps every argument");
    for (int i = 0; i < out.argc; i++)
        check(std::strcmp(again.argv[i], out.argv[i]) == 0, "second parse keeps the text");
    fuse_opt_free_args(&again);
}

// ---- The last-stage check: what it knows, and what it suggests ----

// The options of fuse_parse_cmdline, which the last-stage check always
// counts as known, in the order of that stage's table, which breaks a tie
// between two of them.
constexpr const char *module_templates[] = {"-h",    "--help", "-V", "--version", "-d",
                                            "debug", "-f",     "-s", "fsname="};

// The name of an option: its text without the leading dashes, up to the
// first '='.
inline std::string option_name(const std::string &text) {
    size_t start = text.find_first_not_of('-');
    if (start == std::string::npos) return "";
    return text.substr(start, text.find('=', start) - start);
}

// A known template taken apart: its text before any conversion (and
// before the space of a next-argument form), how its value is written,
// and its name.
struct template_form {
    std::string text;
    bool spaced = false, valued = false;
    std::string name;
};

inline template_form form_of(const std::string &templ) {
    template_form f;
    size_t pct = templ.find('%');
    f.text = templ.substr(0, pct);
    if (templ[0] == '-' && !f.text.empty() && f.text.back() == ' ') {
        f.text.pop_back();
        f.spaced = f.valued = true;
    } else {
        f.valued = pct != std::string::npos || (!f.text.empty() && f.text.back() == '=');
    }
    f.name = option_name(f.text);
    return f;
}

// A known template as the suggestion rule sees it.
struct known_template {
    std::string templ;
    bool offered; // a row that starts with "-o" is never offered
    template_form form;
    std::string bare; // a bool row's bare name, which is known too
    bool secret;      // its value is a %{secret}
};

// Every known template in the order that breaks ties: the table's rows,
// the module's options, then the pass entries.
inline std::vector<known_template> known_templates(const fuse_opt *table, const char *const *pass) {
    std::vector<known_template> out;
    auto add = [&](const char *t, bool offered) {
        std::string templ = t;
        size_t pct = templ.find('%');
        bool secret = pct != std::string::npos && templ.compare(pct, 9, "%{secret}") == 0;
        out.push_back({t, offered && std::strncmp(t, "-o", 2) != 0, form_of(t), "", secret});
    };
    for (const fuse_opt *o = table; o && o->templ; o++) {
        add(o->templ, true);
        out.back().bare = bare_name(*o);
    }
    for (const char *t : module_templates)
        add(t, true);
    for (const char *const *p = pass; p && *p; p++)
        add(*p, true);
    return out;
}

// The optimal-string-alignment distance, the whole matrix: inserting,
// deleting or changing a character, or swapping two neighbours, each 1,
// compared without case and with '-' and '_' alike.
inline size_t osa_distance(const std::string &a, const std::string &b) {
    auto fold = [](char c) {
        return c == '-' ? '_' : char(std::tolower(static_cast<unsigned char>(c)));
    };
    const size_t w = b.size() + 1;
    std::vector<size_t> d((a.size() + 1) * w);
    for (size_t i = 0; i <= a.size(); i++)
        d[i * w] = i;
    for (size_t j = 0; j <= b.size(); j++)
        d[j] = j;
    for (size_t i = 1; i <= a.size(); i++)
        for (size_t j = 1; j <= b.size(); j++) {
            bool same = fold(a[i - 1]) == fold(b[j - 1]);
            size_t v = std::min(
                {d[(i - 1) * w + j] + 1, d[i * w + j - 1] + 1, d[(i - 1) * w + j - 1] + !same});
            if (i > 1 && j > 1 && fold(a[i - 1]) == fold(b[j - 2]) &&
                fold(a[i - 2]) == fold(b[j - 1]))
                v = std::min(v, d[(i - 2) * w + j - 2] + 1);
            d[i * w + j] = v;
        }
    return d.back();
}

// A bool row's negated bare name: "noNAME" of an item, "--no-NAME" of a
// long option; none for a short one.
inline std::string negated(const std::string &bare) {
    if (bare.empty()) return "";
    if (bare[0] != '-') return "no" + bare;
    return bare.size() > 2 && bare[1] == '-' ? "--no-" + bare.substr(2) : "";
}

// Whether `e` is known: a template matches it, or a bool row's bare name,
// or that name negated.
inline bool is_known_event(const event &e, const std::vector<known_template> &known) {
    for (const known_template &k : known) {
        if (matches(k.templ.c_str(), e)) return true;
        if (k.bare.empty() || (k.bare[0] == '-') != (e.k == whole)) continue;
        if (e.text == k.bare || e.text == negated(k.bare)) return true;
    }
    return false;
}

// Whether two names differ only by a leading "no" or "no-", which the
// check never suggests for each other: it would turn on what was meant
// to be turned off.
inline bool only_negation_apart(const std::string &a, const std::string &b) {
    auto is_no_of = [](const std::string &x, const std::string &y) {
        return x == "no" + y || x == "no-" + y;
    };
    return is_no_of(a, b) || is_no_of(b, a);
}

// A choice row's names, '|' between them, or "" for any other row.
inline std::string choice_names(const std::string &templ) {
    size_t open = templ.find("%{");
    if (open == std::string::npos || templ.back() != '}') return "";
    std::string body = templ.substr(open + 2, templ.size() - open - 3);
    return body.find('|') == std::string::npos ? "" : body;
}

// A name, which alone a message writes of an unknown: 1 to 64 bytes of
// [A-Za-z0-9_.+-].
inline bool looks_like_name(const std::string &n) {
    if (n.empty() || n.size() > 64) return false;
    for (char c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.' && c != '+' &&
            c != '-')
            return false;
    return true;
}

// The line the check logs for the unknown `text` (an item, unescaped,
// when `item`). It is named by its text up to its first '=', when that
// looks like a name after its dashes; a joined short option whose first
// two bytes are no option by those two; one that starts with an option
// and goes on with a secret row's option, its value joined, up to that
// option's text. The suggestion is the first offered template at the
// least distance from its name within 2 for a name of 5 or more
// characters, 1 for 3 or 4 and 0 for a shorter one, written as the user
// would type it with VALUE for a value, and a bool row by its bare name.
inline std::string unknown_line(const std::string &text, bool item,
                                const std::vector<known_template> &known,
                                const known_template *forced = nullptr) {
    const std::string what = item ? "-o " : "";
    // Short flags are not bundled: a '-' and two or more letters, each one
    // a known flag "-X" of its own that takes no value, is told of the
    // flags apart, in place of a near name.
    auto is_flag = [&](char c) {
        for (const known_template &k : known)
            if (k.offered && k.templ.size() == 2 && k.templ[0] == '-' && k.templ[1] == c &&
                !k.form.valued)
                return true;
        return false;
    };
    if (!forced && !item && text.size() >= 3 && text[0] == '-') {
        std::string apart;
        bool bundle = true;
        for (size_t i = 1; i < text.size() && bundle; i++) {
            char c = text[i];
            bundle = ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && c != 'o' && is_flag(c);
            apart += std::string(apart.empty() ? "" : " ") + "-" + c;
        }
        if (bundle) return "fuse: unknown option '" + text + "'; did you mean '" + apart + "'?\n";
    }
    const std::string nameless = "fuse: unknown option (not a name)\n";
    std::string named, want;
    bool decided = false;
    if (!item && text.size() >= 3 && text[1] != '-') {
        if (!is_known_event({whole, text.substr(0, 2)}, known)) {
            if (!looks_like_name(text.substr(1, 1))) return nameless;
            named = text.substr(0, 2);
            want = text.substr(1, 1);
            decided = true;
        }
        for (size_t j = 2; !decided && j < text.size() && text[j] != '=' && j <= 65; j++) {
            event rest{whole, "-" + text.substr(j)};
            for (const known_template &k : known) {
                if (!k.secret || k.templ[0] != '-' || !matches(k.templ.c_str(), rest)) continue;
                size_t end = j - 1 + k.form.text.size();
                if (text[end - 1] == '=') end--;
                if (!looks_like_name(text.substr(1, end - 1))) return nameless;
                named = text.substr(0, end);
                decided = true; // and no suggestion: want stays empty
                break;
            }
        }
    }
    if (!decided) {
        size_t start = std::min(text.find_first_not_of('-'), text.size());
        size_t eq = std::min(text.find('=', start), text.size());
        want = text.substr(start, eq - start);
        if (!looks_like_name(want)) return nameless;
        named = text.substr(0, eq);
    }
    std::string line = "fuse: unknown option '" + what + named;
    size_t limit = want.size() >= 5 ? 2 : want.size() >= 3 ? 1 : 0, best = limit + 1;
    const known_template *chosen = forced;
    // Of two at one distance, the one of the kind the user typed wins.
    auto typed_kind = [&](const known_template &k) { return (k.form.text[0] == '-') == !item; };
    for (const known_template &k : known) {
        const template_form &f = k.form;
        if (forced || !k.offered || f.name.empty() || want.empty()) continue;
        // No distance is below the difference in length: spare the matrix.
        if (want.size() > f.name.size() + limit || f.name.size() > want.size() + limit) continue;
        if (only_negation_apart(want, f.name)) continue;
        size_t d = osa_distance(want, f.name);
        if (d < best || (d == best && chosen && !typed_kind(*chosen) && typed_kind(k))) {
            best = d;
            chosen = &k;
        }
    }
    if (!chosen) return line + "'\n";
    const template_form &f = chosen->form;
    std::string names = choice_names(chosen->templ);
    std::string value = names.empty() ? "VALUE" : names;
    std::string suggestion =
        (f.text[0] == '-' ? "" : "-o ") +
        (chosen->bare.empty() ? f.text + (f.spaced ? " " : "") + (f.valued ? value : "")
                              : chosen->bare);
    // "ro=1" of a row "ro" is not named as the row is suggested.
    if (suggestion == what + named) line += "=VALUE";
    return line + "'; did you mean '" + suggestion + "'?\n";
}

// Where the handler below puts each line the library logs.
inline std::vector<std::string> *&log_lines() {
    static std::vector<std::string> *lines = nullptr;
    return lines;
}

inline void record_log(fuse_log_level, const char *fmt, va_list ap) {
    va_list again;
    va_copy(again, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    std::string line(size_t(n > 0 ? n : 0), '\0');
    std::vsnprintf(&line[0], line.size() + 1, fmt, again);
    va_end(again);
    log_lines()->push_back(line);
}

// The first offered template that takes the unknown whole option `text`,
// which holds no '=', as NAME=VALUE: "--region=%s" of "--region".
inline const known_template *valued_form(const std::string &text,
                                         const std::vector<known_template> &known) {
    if (text.find('=') != std::string::npos) return nullptr;
    for (const known_template &k : known)
        if (k.offered && k.templ[0] == '-' && !k.form.spaced && k.form.valued &&
            k.form.text == text + "=")
            return &k;
    return nullptr;
}

// vantok_opt_check_args on `args` against `table` and `pass` (each may be
// NULL) must say what the reading `r` of the same list says, in order: a
// line for each option and item that no row, no module option and no pass
// entry matches, named as the rule above says; a line for an empty first
// non-option, and one for each non-option after the first, escaped; and
// -1 exactly when there is one. An unknown whole option that a template
// takes as NAME=VALUE, followed right away by a non-option, takes it as
// its value: it is told of that template, and the word counts for
// nothing else. Any other non-option right after an unknown whole option
// is its value too: never named, though the first non-option when it is
// first, and then a later one is told of without it.
inline void check_unknowns(const fuse_args &args, const reading &r, const fuse_opt *table,
                           const char *const *pass = nullptr) {
    const std::vector<known_template> known = known_templates(table, pass);
    std::vector<std::string> expected;
    const std::string *mount_point = nullptr;
    bool first_is_value = false;
    int value_at = -1; // the argument right after the last unknown whole option
    int taken = -1;    // the word that a NAME=VALUE form took
    for (const event &e : r.events) {
        if (e.k == nonopt) {
            if (e.at == taken) continue;
            if (e.at == value_at) {
                if (!mount_point) first_is_value = true;
            } else if (mount_point) {
                expected.push_back("fuse: extra argument '" + shown(e.text) + "'" +
                                   (first_is_value ? "" : " after '" + shown(*mount_point) + "'") +
                                   ": only one mount point is taken\n");
            } else if (e.text.empty()) {
                expected.push_back("fuse: the mount point is an empty string\n");
            }
            if (!mount_point) mount_point = &e.text;
            continue;
        }
        if (!is_known_event(e, known)) {
            const known_template *valued = e.k == whole ? valued_form(e.text, known) : nullptr;
            bool word = false;
            for (const event &n : r.events)
                word = word || (n.k == nonopt && n.at == e.at + 1);
            if (!word) valued = nullptr;
            expected.push_back(unknown_line(e.text, e.k == item, known, valued));
            if (valued)
                taken = e.at + 1;
            else if (e.k == whole)
                value_at = e.at + 1;
        }
    }
    const fuse_opt *const tables[] = {table, nullptr};
    std::vector<std::string> lines;
    log_lines() = &lines;
    fuse_set_log_func(record_log);
    int rc = vantok_opt_check_args(&args, table ? tables : nullptr, pass);
    fuse_set_log_func(nullptr);
    log_lines() = nullptr;
    check(rc == (expected.empty() ? 0 : -1), "check: -1 exactly when something is wrong");
    check(lines.size() == expected.size(), "check: one line per fault");
    for (size_t i = 0; i < lines.size() && i < expected.size(); i++)
        if (lines[i] != expected[i]) {
            std::fprintf(stderr, "check logged: %sthe rule says: %s", lines[i].c_str(),
                         expected[i].c_str());
            check(false, "check: the unknown, in order, with the rule's suggestion");
        }
}

} // namespace model
