// lists_test.cpp - the lists that name a table's templates, checked
// against it at run time by vantok_opt_check_lists, each fault with its
// message; and the same lists at compile time by vantok::lists_match
// (its faults are test/compile_fail/bad_lists.cpp's).

#include "stage_support.h"

#include <vantok.h>

using namespace vantok_test;

namespace {

struct cfg {
    unsigned long cache_size;
    char *endpoint;
    int sse;
    int ro_flag;
};

constexpr fuse_opt rows[] = {
    {"cache_size=%lu",      offsetof(cfg, cache_size), 0},
    {"endpoint=%s",         offsetof(cfg, endpoint),   0},
    {"sse=%{none|aes|kms}", offsetof(cfg, sse),        0},
    {"-k %s",               offsetof(cfg, endpoint),   0},
    {"direct_io=%{bool}",   offsetof(cfg, ro_flag),    0},
    FUSE_OPT_END,
};
constexpr const fuse_opt *tables[] = {rows, nullptr};
constexpr const char *pass[] = {VANTOK_MOUNT_OPTIONS, nullptr};
constexpr struct vantok_opt_rename renames[] = {
    {"cachesize=%s", "cache_size=%lu"},
    {"big_writes",   nullptr         },
    {nullptr,        nullptr         }
};
// A fixed value that a row matches, a bool's bare name, a mount option,
// the module's own option and a spaced form joined.
constexpr vantok_opt_rule rules[] = {
    {VANTOK_RULE_REQUIRED,  "endpoint=%s", nullptr  },
    {VANTOK_RULE_REQUIRES,  "-k %s",       "sse=kms"},
    {VANTOK_RULE_EXCLUSIVE, "direct_io",   "ro"     },
    {VANTOK_RULE_EXCLUSIVE, "-d",          "-kx"    },
    {0,                     nullptr,       nullptr  }
};
constexpr vantok_opt_env env[] = {
    {"MYFS_CACHE", "cache_size=%lu"},
    {"MYFS_DEBUG", "-d"            },
    {nullptr,      nullptr         }
};

static_assert(vantok::lists_match(tables, pass, renames, rules, env));
static_assert(vantok::lists_match(tables, nullptr, nullptr, nullptr, nullptr));

struct lists_case {
    const char *name;
    std::vector<struct vantok_opt_rename> renames;
    std::vector<vantok_opt_rule> rules;
    std::vector<vantok_opt_env> env;
    log_lines lines;
};

log_line err(const char *text) {
    return {FUSE_LOG_ERR, std::string(text) + "\n"};
}

// clang-format off
const lists_case lists_cases[] = {
    {"all_fit", {{"cachesize=%s", "cache_size=%lu"}}, {{VANTOK_RULE_REQUIRES, "-k %s", "sse=aes"}},
     {{"MYFS_EP", "endpoint=%s"}}, {}},
    {"a_misspelt_target", {{"cachesize=%s", "cache_sise=%s"}}, {}, {},
     {err("fuse: rename to 'cache_sise=%s' names no option of the table")}},
    {"renamed_but_kept", {{"endpoint=%s", "cache_size=%lu"}}, {}, {},
     {err("fuse: 'endpoint=%s' is renamed but still in the table")}},
    {"a_rule_on_nothing", {}, {{VANTOK_RULE_EXCLUSIVE, "endpont=%s", "ssl=des"}}, {},
     {err("fuse: rule names 'endpont=%s', which is not in the table"),
      err("fuse: rule names 'ssl=des', which is not in the table")}},
    // A template with a '%' must be a row's exactly.
    {"a_conversion_that_is_no_row", {}, {{VANTOK_RULE_REQUIRED, "cache_size=%u", nullptr}}, {},
     {err("fuse: rule names 'cache_size=%u', which is not in the table")}},
    {"a_variable_on_nothing", {}, {}, {{"MYFS_UID", "uid=%d"}},
     {err("fuse: environment variable 'MYFS_UID' names 'uid=%d', which is not in the table")}},
    {"every_fault_in_order", {{"endpoint=%s", "nope"}}, {{VANTOK_RULE_REQUIRED, "nada", nullptr}},
     {{"V", "zip"}},
     {err("fuse: rename to 'nope' names no option of the table"),
      err("fuse: 'endpoint=%s' is renamed but still in the table"),
      err("fuse: rule names 'nada', which is not in the table"),
      err("fuse: environment variable 'V' names 'zip', which is not in the table")}},
};
// clang-format on

TEST(Lists, TableOfFaults) {
    for (const lists_case &c : lists_cases) {
        std::vector<struct vantok_opt_rename> rn = c.renames;
        rn.push_back({nullptr, nullptr});
        std::vector<vantok_opt_rule> ru = c.rules;
        ru.push_back({0, nullptr, nullptr});
        std::vector<vantok_opt_env> en = c.env;
        en.push_back({nullptr, nullptr});
        int rc = 0;
        log_lines lines = record_log(
            [&] { rc = vantok_opt_check_lists(tables, pass, rn.data(), ru.data(), en.data()); });
        EXPECT_EQ(rc, c.lines.empty() ? 0 : -1) << c.name;
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

// A list whose rows lack their templates is the other checks' to refuse;
// this one judges what is named, and never reads a NULL.
TEST(Lists, RowsWithoutTemplatesAreSkipped) {
    const vantok_opt_rule half[] = {
        {VANTOK_RULE_EXCLUSIVE, "endpoint=%s", nullptr},
        {VANTOK_RULE_REQUIRES,  nullptr,       "nope" },
        {0,                     nullptr,       nullptr}
    };
    const vantok_opt_env unset[] = {
        {"MYFS_X", nullptr},
        {nullptr,  nullptr}
    };
    int rc = 0;
    log_lines lines =
        record_log([&] { rc = vantok_opt_check_lists(tables, pass, nullptr, half, unset); });
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(lines, (log_lines{err("fuse: rule names 'nope', which is not in the table")}));
}

TEST(Lists, TheCompiledListsFitAtRunTimeToo) {
    EXPECT_EQ(vantok_opt_check_lists(tables, pass, renames, rules, env), 0);
    EXPECT_EQ(vantok_opt_check_lists(tables, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(vantok_opt_check_lists(nullptr, pass, renames, rules, env), -1);
    EXPECT_TRUE(vantok::lists_match(tables, pass, renames, rules, env));
}

} // namespace
