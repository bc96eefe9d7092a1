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

// Reads argv[1..argc) of a list; `spaced` names the options that take
// the next argument.
inline reading read(const fuse_args &a, const std::vector<std::string> &spaced = {}) {
    reading r;
    bool done = false;
    for (int i = 1; i < a.argc; i++) {
        std::string s = a.argv[i];
        if (done || s.size() < 2 || s[0] != '-') {
            r.events.push_back({nonopt, s});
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
            split_list(s.substr(2), r.events);
        } else {
            event e{whole, s};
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

// The options of fuse_parse_cmdline, which the last-stage check always
// counts as known.
constexpr const char *module_templates[] = {"-h", "--help", "-V",    "--version", "-d",
                                            "-f", "-s",     "debug", "fsname="};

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

// vantok_opt_check_args on `args` against `table` must say what the
// reading `r` of the same list says, in order: a line for each option and
// item that no row and no module option matches, each the unknown as
// written (an item unescaped) and then a suggestion or nothing; a line
// for an empty first non-option, and one for each non-option after the
// first; and -1 exactly when there is one.
inline void check_unknowns(const fuse_args &args, const reading &r, const fuse_opt *table) {
    struct line {
        std::string text;
        bool whole; // the whole line, else what it starts with
    };
    std::vector<line> expected;
    const std::string *mount_point = nullptr;
    for (const event &e : r.events) {
        if (e.k == nonopt) {
            if (mount_point)
                expected.push_back({"fuse: extra argument '" + e.text + "' after '" + *mount_point +
                                        "': only one mount point is taken\n",
                                    true});
            else if (e.text.empty())
                expected.push_back({"fuse: the mount point is an empty string\n", true});
            if (!mount_point) mount_point = &e.text;
            continue;
        }
        bool known = false;
        for (const fuse_opt *o = table; o && o->templ && !known; o++)
            known = matches(o->templ, e);
        for (const char *t : module_templates)
            known = known || matches(t, e);
        if (!known)
            expected.push_back(
                {"fuse: unknown option '" + std::string(e.k == item ? "-o " : "") + e.text + "'",
                 false});
    }
    const fuse_opt *const tables[] = {table, nullptr};
    std::vector<std::string> lines;
    log_lines() = &lines;
    fuse_set_log_func(record_log);
    int rc = vantok_opt_check_args(&args, table ? tables : nullptr, nullptr);
    fuse_set_log_func(nullptr);
    log_lines() = nullptr;
    check(rc == (expected.empty() ? 0 : -1), "check: -1 exactly when something is wrong");
    check(lines.size() == expected.size(), "check: one line per fault");
    const std::string hint = "; did you mean '", end = "'?\n";
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string &l = lines[i], &want = expected[i].text;
        if (expected[i].whole) {
            check(l == want, "check: the mount point's fault, in order");
            continue;
        }
        check(l.compare(0, want.size(), want) == 0, "check: the unknown, in order");
        std::string rest = l.substr(want.size());
        check(rest == "\n" || (rest.compare(0, hint.size(), hint) == 0 &&
                               rest.size() > hint.size() + end.size() &&
                               rest.compare(rest.size() - end.size(), end.size(), end) == 0),
              "check: a suggestion or none");
    }
}

} // namespace model
