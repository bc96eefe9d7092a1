// model.h - a reference reading of a command line for the fuzz targets,
// written from the documented rules and independent of the parser: it
// tells options, "-o" items and non-options apart, so that a target can
// say what the output list must mean.
#pragma once

#include <fuse_opt.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace model {

enum kind { whole, item, nonopt };

struct event {
    kind k;
    std::string text; // items unescaped
    bool operator==(const event &o) const {
        return k == o.k && text == o.text;
    }
};

struct reading {
    std::vector<event> events;
    bool missing_list = false; // a "-o" with nothing after it
};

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

// Reads argv[1..argc) of a list.
inline reading read(const fuse_args &a) {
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
            r.events.push_back({whole, s});
        }
    }
    return r;
}

inline bool matches(const char *templ, const event &e) {
    if (e.k == nonopt || (templ[0] == '-') != (e.k == whole)) return false;
    size_t n = std::strlen(templ);
    if (n && templ[n - 1] == '=') return e.text.compare(0, n, templ) == 0;
    return e.text == templ;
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

// Parsing the output again, with nothing to consume, keeps it as it is.
inline void check_reparse(const fuse_args &out) {
    fuse_args again = {out.argc, out.argv, 0};
    check(fuse_opt_parse(&again, nullptr, nullptr, nullptr) == 0, "output parses again");
    check(again.argc == out.argc, "second parse keeps every argument");
    for (int i = 0; i < out.argc; i++)
        check(std::strcmp(again.argv[i], out.argv[i]) == 0, "second parse keeps the text");
    fuse_opt_free_args(&again);
}

} // namespace model
