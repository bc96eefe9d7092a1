// bench_rules.cpp - rules between options. rules_vs_parse: 100 rules
// (required options, exclusive pairs and options that need another, on
// items and whole options alike) judged by vantok_opt_check_rules over a
// command line of 100 options, against fuse_opt_parse reading the same
// command line with the table the rules name, side by side.

#include "bench_floor.h"

#include <vantok.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace vantok_bench;

namespace {

constexpr int n_options = 100;

struct setup {
    std::vector<std::string> templs;
    std::vector<fuse_opt> opts;
    std::vector<vantok_opt_rule> rules;
    std::vector<unsigned> record = std::vector<unsigned>(n_options);

    // Option k is "--optK=%u" for even k and "itemK=%u" for odd k; rule k
    // says, by k % 3: option k is required, options k and k+1 exclude
    // each other but for the last of them, or option k needs option k+1.
    setup() {
        for (int k = 0; k < n_options; k++) {
            char t[32];
            std::snprintf(t, sizeof t, k % 2 ? "item%d=%%u" : "--opt%d=%%u", k);
            templs.push_back(t);
        }
        for (int k = 0; k < n_options; k++)
            opts.push_back({templs[size_t(k)].c_str(), int(k * sizeof(unsigned)), 0});
        opts.push_back(FUSE_OPT_END);
        for (int k = 0; k < n_options; k++) {
            const char *a = templs[size_t(k)].c_str();
            const char *b = templs[size_t((k + 1) % n_options)].c_str();
            int kind = k % 3 == 0   ? VANTOK_RULE_REQUIRED
                       : k % 3 == 1 ? VANTOK_RULE_REQUIRES
                                    : VANTOK_RULE_EXCLUSIVE;
            // Only the exclusive pairs whose other is not given hold.
            if (kind == VANTOK_RULE_EXCLUSIVE) b = "absent=%u";
            rules.push_back({kind, a, kind == VANTOK_RULE_REQUIRED ? nullptr : b});
        }
        rules.push_back({0, nullptr, nullptr});
    }
    static setup &get() {
        static setup s;
        return s;
    }
};

// Every option once: the whole options alone, the items in -o lists of
// ten.
workload command_line(size_t) {
    workload w;
    w.args.push_back("prog");
    std::string list;
    for (int k = 0; k < n_options; k++) {
        if (k % 2 == 0) {
            w.args.push_back("--opt" + std::to_string(k) + "=" + std::to_string(k));
            continue;
        }
        list += (list.empty() ? "" : ",") + std::string("item") + std::to_string(k) + "=1";
        if (k % 20 == 19) {
            w.args.push_back("-o" + list);
            list.clear();
        }
    }
    if (!list.empty()) w.args.push_back("-o" + list);
    w.args.push_back("/mnt");
    w.finish(w.args.size() - 1);
    return w;
}

int parse_side(workload &w) {
    setup &s = setup::get();
    fuse_args args = {int(w.args.size()), w.ptrs.data(), 0};
    int rc = fuse_opt_parse(&args, s.record.data(), s.opts.data(), nullptr);
    fuse_opt_free_args(&args);
    return rc;
}

int rules_side(workload &w) {
    const fuse_args args = {int(w.args.size()), w.ptrs.data(), 0};
    return vantok_opt_check_rules(&args, setup::get().rules.data());
}

// Both hold: the parse stores every option, and every rule holds.
outcome observe_parse(workload &w) {
    outcome o;
    o.rc = parse_side(w);
    return o;
}

outcome observe_rules(workload &w) {
    outcome o;
    o.rc = rules_side(w);
    return o;
}

const int registered = [] {
    register_side_by_side("rules_vs_parse", command_line, 100,
                          {
                              {"parse", parse_side, observe_parse},
                              {"rules", rules_side, observe_rules},
    },
                          50);
    return 0;
}();

} // namespace
