// bench_rename.cpp - renames. renames_10000_vs_10: vantok_opt_rename over
// a command line of 10,000 arguments, with 10 rows, against the same 10
// rows among 10,000: the cost per argument must not grow with the rows.
// Both rename the same arguments the same way, so both sides must leave
// the same list before anything is timed.

#include "bench_floor.h"

#include <vantok.h>

#include <string>

using namespace vantok_bench;

namespace {

constexpr int n_args = 10000;

// Rows 0-4 rename items, 5-9 whole options; the others, among which the
// ten stand spread out, match nothing on the command line.
struct tables {
    std::vector<std::string> texts;
    std::vector<struct vantok_opt_rename> few, many;
    tables() {
        texts.reserve(4 * n_args);
        auto add = [&](std::vector<struct vantok_opt_rename> &to, std::string from,
                       std::string into) {
            texts.push_back(std::move(from));
            texts.push_back(std::move(into));
            to.push_back({nullptr, nullptr}); // filled in below, once texts stop moving
        };
        for (int k = 0; k < 10; k++) {
            bool whole = k >= 5;
            add(few, (whole ? "--old" : "old") + std::to_string(k) + (whole ? "=%u" : "=%s"),
                (whole ? "--new" : "new") + std::to_string(k) + (whole ? "=%u" : "=%s"));
        }
        for (int k = 0; k < n_args; k++) {
            if (k % 1000 == 0) {
                int active = k / 1000;
                bool whole = active >= 5;
                add(many,
                    (whole ? "--old" : "old") + std::to_string(active) + (whole ? "=%u" : "=%s"),
                    (whole ? "--new" : "new") + std::to_string(active) + (whole ? "=%u" : "=%s"));
                continue;
            }
            bool whole = k % 2;
            add(many, (whole ? "--unused" : "unused") + std::to_string(k) + (whole ? "=%u" : "=%s"),
                (whole ? "--spare" : "spare") + std::to_string(k) + (whole ? "=%u" : "=%s"));
        }
        size_t t = 0;
        for (auto *list : {&few, &many})
            for (struct vantok_opt_rename &r : *list) {
                r.from = texts[t++].c_str();
                r.to = texts[t++].c_str();
            }
        few.push_back({nullptr, nullptr});
        many.push_back({nullptr, nullptr});
    }
    static const tables &get() {
        static const tables t;
        return t;
    }
};

// Whole options and "-o" lists of two items in turn; one argument in 50
// is renamed.
workload command_line(size_t) {
    workload w;
    w.args.push_back("prog");
    for (int i = 0; i < n_args; i++) {
        std::string n = std::to_string(i), k = std::to_string(i % 10);
        bool renamed = i % 50 == 0;
        if (i % 2)
            w.args.push_back(renamed ? "--old" + std::to_string(5 + i % 5) + "=" + n
                                     : "--keep" + n + "=1");
        else
            w.args.push_back(renamed ? "-oold" + std::to_string(i % 5) + "=" + n + ",keep"
                                     : "-okeep" + n + "=1,x" + n);
    }
    w.finish(n_args);
    return w;
}

void silent(fuse_log_level, const char *, va_list) {}

int rename_with(workload &w, const std::vector<struct vantok_opt_rename> &rows,
                std::vector<std::string> *out) {
    fuse_args args = {int(w.args.size()), w.ptrs.data(), 0};
    fuse_set_log_func(silent); // a warning per renamed name, which no one reads here
    int rc = vantok_opt_rename(&args, rows.data());
    fuse_set_log_func(nullptr);
    if (out) *out = list_words(args);
    fuse_opt_free_args(&args);
    return rc;
}

int few_side(workload &w) {
    return rename_with(w, tables::get().few, nullptr);
}

int many_side(workload &w) {
    return rename_with(w, tables::get().many, nullptr);
}

outcome observe_few(workload &w) {
    outcome o;
    o.rc = rename_with(w, tables::get().few, &o.list);
    return o;
}

outcome observe_many(workload &w) {
    outcome o;
    o.rc = rename_with(w, tables::get().many, &o.list);
    return o;
}

const int registered = [] {
    register_side_by_side("renames_10000_vs_10", command_line, n_args,
                          {
                              {"rows10",    few_side,  observe_few },
                              {"rows10000", many_side, observe_many},
    },
                          3);
    return 0;
}();

} // namespace
