// rules_test.cpp - vantok_opt_check_rules over a table of command lines:
// what "given" means (matched as the parser matches, whatever the value;
// a fixed value by the last one written), every kind of rule, every
// broken rule reported in rule order, and the names the messages give.

#include "stage_support.h"

#include <vantok.h>

#include <string>

using namespace vantok_test;

namespace {

// clang-format off
const vantok_opt_rule store_rules[] = {
    {VANTOK_RULE_REQUIRED,  "endpoint=%s",   nullptr},
    {VANTOK_RULE_EXCLUSIVE, "password=%s",   "password_file=%s"},
    {VANTOK_RULE_REQUIRES,  "sse_key=%s",    "sse=kms"},
    {VANTOK_RULE_EXCLUSIVE, "-k %s",         "--region=%s"},
    {VANTOK_RULE_REQUIRES,  "writeback=%{bool}", "--cache-dir=%s"},
    {0, nullptr, nullptr},
};
// clang-format on

struct rules_case {
    const char *name;
    std::vector<const char *> argv;
    int rc;
    log_lines lines;
};

log_line err(const char *text) {
    return {FUSE_LOG_ERR, std::string(text) + "\n"};
}

// clang-format off
const rules_case rules_cases[] = {
    {"all_hold", {"s3fs", "-o", "endpoint=http://x,sse=kms,sse_key=abc"}, 0, {}},
    {"required_missing", {"s3fs", "/mnt"}, -1, {err("fuse: option '-o endpoint' is required")}},
    {"an_empty_value_is_given", {"s3fs", "-oendpoint="}, 0, {}},
    {"after_dashes_nothing_is_given", {"s3fs", "--", "-oendpoint=x"}, -1,
     {err("fuse: option '-o endpoint' is required")}},
    {"exclusive_pair", {"s3fs", "-o", "endpoint=e,password=hunter2", "-o", "password_file=/p"}, -1,
     {err("fuse: options '-o password' and '-o password_file' cannot be given together")}},
    {"fixed_value_last_one_counts", {"s3fs", "-o", "endpoint=e,sse=kms,sse_key=k,sse=aes"}, -1,
     {err("fuse: option '-o sse_key' needs '-o sse=kms'")}},
    {"fixed_value_given_last", {"s3fs", "-o", "endpoint=e,sse=aes,sse_key=k", "-osse=kms"}, 0, {}},
    {"whole_options_and_spaced_forms", {"s3fs", "-oendpoint=e", "-k", "key", "--region=eu"}, -1,
     {err("fuse: options '-k' and '--region' cannot be given together")}},
    {"joined_spaced_form", {"s3fs", "-oendpoint=e", "-kkey", "--region=eu"}, -1,
     {err("fuse: options '-k' and '--region' cannot be given together")}},
    // "-k" takes the next word as its value, which is then no option.
    {"a_value_is_not_an_option", {"s3fs", "-oendpoint=e", "-k", "--region=eu"}, 0, {}},
    {"a_bool_given_bare", {"s3fs", "-o", "endpoint=e,writeback"}, -1,
     {err("fuse: option '-o writeback' needs '--cache-dir'")}},
    {"every_broken_rule_in_order", {"s3fs", "-o", "password=a,password_file=b,sse_key=c,writeback=no"}, -1,
     {err("fuse: option '-o endpoint' is required"),
      err("fuse: options '-o password' and '-o password_file' cannot be given together"),
      err("fuse: option '-o sse_key' needs '-o sse=kms'"),
      err("fuse: option '-o writeback' needs '--cache-dir'")}},
    {"escaped_comma_is_one_item", {"s3fs", "-o", "endpoint=a\\,password_file=b,password=c"}, 0, {}},
};
// clang-format on

TEST(Rules, TableOfCommandLines) {
    for (const rules_case &c : rules_cases) {
        caller_args in(c.argv);
        int rc = 0;
        log_lines lines = record_log([&] { rc = vantok_opt_check_rules(&in.args, store_rules); });
        EXPECT_EQ(rc, c.rc) << c.name;
        EXPECT_EQ(lines, c.lines) << c.name;
        // The user's values are never quoted.
        for (const log_line &l : lines)
            EXPECT_EQ(l.text.find("hunter2"), std::string::npos) << c.name;
    }
}

// A large table of rules, more than a table is scanned by, holds as the
// small one does.
TEST(Rules, ManyRules) {
    std::vector<std::string> names;
    for (int i = 0; i < 150; i++)
        names.push_back("opt" + std::to_string(i) + "=%s");
    std::vector<vantok_opt_rule> rules;
    for (int i = 0; i + 1 < 150; i += 2)
        rules.push_back(
            {VANTOK_RULE_REQUIRES, names[size_t(i)].c_str(), names[size_t(i) + 1].c_str()});
    rules.push_back({0, nullptr, nullptr});
    caller_args ok({"prog", "-o", "opt0=a,opt1=b,opt148=c,opt149=d"});
    EXPECT_EQ(vantok_opt_check_rules(&ok.args, rules.data()), 0);
    caller_args broken({"prog", "-o", "opt0=a,opt148=c"});
    int rc = 0;
    log_lines lines = record_log([&] { rc = vantok_opt_check_rules(&broken.args, rules.data()); });
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(lines, (log_lines{err("fuse: option '-o opt0' needs '-o opt1'"),
                                err("fuse: option '-o opt148' needs '-o opt149'")}));
}

TEST(Rules, ABadRuleOrNoListIsSaid) {
    caller_args in({"prog"});
    EXPECT_EQ(vantok_opt_check_rules(&in.args, nullptr), 0);
    const vantok_opt_rule half[] = {
        {VANTOK_RULE_REQUIRED,  "a=%s",  nullptr},
        {VANTOK_RULE_EXCLUSIVE, "b=%s",  nullptr},
        {0,                     nullptr, nullptr},
    };
    int rc = 0;
    log_lines lines = record_log([&] { rc = vantok_opt_check_rules(&in.args, half); });
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(lines, (log_lines{err("fuse: rule 2 is not a rule")}));
    EXPECT_EQ(vantok_opt_check_rules(nullptr, half), -1);
}

} // namespace
