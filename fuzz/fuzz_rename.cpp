// fuzz_rename.cpp - vantok_opt_rename on any argument list (the input,
// split on NUL) with rows of every form, some of one old name. The output
// must be the list that a rewriting of the input by the documented rules,
// written here apart from the library, gives, and the warnings one per old
// name used, in the order first used, naming options only.
#include "model.h"

#include <algorithm>

using model::check;
using model::event;

namespace {

const struct vantok_opt_rename renames[] = {
    {"cache=%s",       "dir_cache=%s"   },
    {"--blocksize=%u", "--block-size=%u"},
    {"-b %u",          "-B %u"          },
    {"--quiet",        "--silent"       },
    {"direct",         "direct_io"      },
    {"uid=",           "owner="         },
    {"nonempty",       nullptr          },
    {"-x ",            nullptr          },
    {"--old",          nullptr          },
    {"a=%s",           "b=%s"           },
    {"b=%s",           "c=%s"           },
    {"cache",          "dir_cache"      }, // the old name of a row above
    {"--old=%u",       "--older=%u"     },
    {nullptr,          nullptr          },
};

// A template's text: before its conversion, and without the space of a
// next-argument form.
std::string text_of(const char *templ) {
    std::string t = templ;
    // Without a '%', find gives npos and substr keeps the whole template.
    t = t.substr(0, t.find('%'));
    if (t.size() > 1 && t[0] == '-' && t.back() == ' ') t.pop_back();
    return t;
}

// The name as a warning prints it: "cache=%s" gives "-o cache", "--blocksize=%u" gives
// "--blocksize" and "-b %u" gives "-b".
std::string name_of(const char *templ) {
    std::string t = text_of(templ);
    if (!t.empty() && t.back() == '=') t.pop_back();
    return (templ[0] == '-' ? "" : "-o ") + t;
}

struct warning {
    int level;
    std::string text;
    bool operator==(const warning &o) const {
        return level == o.level && text == o.text;
    }
};
// Where record() appends; it points at a local of the fuzz entry point and is set only around the
// library call.
std::vector<warning> *warnings;

void record(fuse_log_level level, const char *fmt, va_list ap) {
    char line[4096];
    std::vsnprintf(line, sizeof line, fmt, ap);
    warnings->push_back({level, line});
}

bool spaced(const char *templ) {
    std::string t = templ;
    t = t.substr(0, t.find('%'));
    return t.size() > 1 && t[0] == '-' && t.back() == ' ';
}

// The rewriting the rows describe, argument by argument.
struct renamer {
    std::vector<std::string> out;
    std::vector<warning> warned;
    std::vector<std::string> used; // old names warned of

    // The first row that matches `e`, noting its warning the first time
    // its old name is met; -1 when none does.
    long row(const event &e) {
        long k = 0;
        for (; renames[k].from && !model::matches(renames[k].from, e); k++) {
        }
        if (!renames[k].from) return -1;
        if (std::find(used.begin(), used.end(), name_of(renames[k].from)) == used.end()) {
            used.push_back(name_of(renames[k].from));
            std::string old = name_of(renames[k].from);
            const char *to = renames[k].to;
            warned.push_back(
                {FUSE_LOG_WARNING, to ? "fuse: option '" + old + "' is now '" + name_of(to) + "'\n"
                                      : "fuse: option '" + old + "' is no longer used; ignored\n"});
        }
        return k;
    }

    // Swaps the matched text and keeps what follows it: "uid=5" becomes "owner=5" and "-b7"
    // becomes "-B7". The row must have matched `text` and have a non-null `to`.
    static std::string renamed(long k, const std::string &text) {
        return text_of(renames[k].to) + text.substr(text_of(renames[k].from).size());
    }

    // The items of a list as written, escapes and all, empty ones too:
    // it splits at each ',' that no backslash escapes.
    static std::vector<std::string> written_items(const std::string &list) {
        std::vector<std::string> pieces(1);
        for (size_t i = 0; i < list.size(); i++) {
            if (list[i] == ',') {
                pieces.emplace_back();
                continue;
            }
            pieces.back() += list[i];
            if (list[i] == '\\' && i + 1 < list.size()) pieces.back() += list[++i];
        }
        return pieces;
    }

    // The written text of an item after its first `n` bytes as read.
    static std::string past(const std::string &piece, size_t n) {
        size_t i = 0;
        for (; n; n--)
            i += piece[i] == '\\' && i + 1 < piece.size() ? 2 : 1;
        return piece.substr(i);
    }

    // A renamed item keeps its value as written, and every other item
    // stays as it was written; a retired one goes with one ','.
    void list(const std::vector<std::string> &given, const std::string &list) {
        std::vector<std::string> now;
        bool changed = false, left = false;
        for (const std::string &piece : written_items(list)) {
            std::vector<event> item;
            model::split_list(piece, item);
            long k = item.empty() ? -1 : row(item[0]);
            changed = changed || k >= 0;
            if (k < 0) {
                now.push_back(piece);
            } else if (renames[k].to) {
                now.push_back(model::escape_item(text_of(renames[k].to)) +
                              past(piece, text_of(renames[k].from).size()));
            } else {
                continue;
            }
            left = left || !item.empty();
        }
        if (!changed) {
            out.insert(out.end(), given.begin(), given.end());
            return;
        }
        if (!left) return;
        std::string joined;
        for (size_t j = 0; j < now.size(); j++)
            joined += (j ? "," : "") + now[j];
        if (given.size() == 2) {
            out.push_back("-o");
            out.push_back(joined);
        } else {
            out.push_back("-o" + joined);
        }
    }

    void read(const std::vector<std::string> &argv) {
        bool done = false;
        for (size_t i = 1; i < argv.size(); i++) {
            const std::string &a = argv[i];
            // A lone "-" and everything after "--" count as non-options and are copied as they
            // are.
            if (done || a.size() < 2 || a[0] != '-') {
                out.push_back(a);
            } else if (a == "--") {
                done = true;
                out.push_back(a);
            } else if (a[1] == 'o') {
                // A final "-o" with no list after it is kept unchanged.
                if (a.size() == 2 && i + 1 == argv.size()) {
                    out.push_back(a);
                } else if (a.size() == 2) {
                    list({a, argv[i + 1]}, argv[i + 1]);
                    i++;
                } else {
                    list({a}, a.substr(2));
                }
            } else {
                long k = row(event(model::whole, a));
                if (k < 0) {
                    out.push_back(a);
                    continue;
                }
                // A next-argument row met as the option alone takes the
                // next argument with it, if there is one.
                bool apart =
                    spaced(renames[k].from) && a == text_of(renames[k].from) && i + 1 < argv.size();
                if (renames[k].to) out.push_back(renamed(k, a));
                // The value is copied without being matched itself: "-b" "--quiet" becomes "-B"
                // "--quiet".
                if (apart && renames[k].to) out.push_back(argv[i + 1]);
                // Skips the value even when the row drops its option, so "-x" "foo" disappears as
                // a pair.
                i += apart;
            }
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    model::input in;
    model::split_args(data, size, in);
    // Copied before the library runs, so that a write into the caller's strings shows up
    // afterwards.
    std::vector<std::string> before = in.pieces;
    renamer r;
    if (!in.pieces.empty()) r.read(in.pieces);
    // read() starts at index 1, so the program name is put in front here; an empty list or a NULL
    // name gives "".
    r.out.insert(r.out.begin(), in.pieces.empty() || in.null_program ? "" : in.pieces[0]);

    std::vector<warning> got;
    warnings = &got;
    fuse_set_log_func(record);
    int rc = vantok_opt_rename(&in.args, renames);
    fuse_set_log_func(nullptr);
    warnings = nullptr;

    model::check_untouched(in, before);
    check(rc == 0, "a list without NULL arguments is always renamed");
    model::check_shape(in.args, in);
    check(got == r.warned, "one warning per row used, in order, names only");
    // The strings are copied out before fuse_opt_free_args releases the list.
    std::vector<std::string> out(in.args.argv, in.args.argv + in.args.argc);
    check(out == r.out, "the list as the rows rewrite it");
    fuse_opt_free_args(&in.args);
    return 0;
}
