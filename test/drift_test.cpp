// drift_test.cpp - the drift check between a table and its docs: the
// messages it logs, case by case, the same verdict from vantok::documented
// at run time, and constexpr tables that it accepts when they are
// compiled.

#include "test_support.h"

#include <vantok.h>

#include <cstdarg>

using namespace vantok_test;

namespace {

// What fuse_log was handed, line by line.
strings logged;

void record(enum fuse_log_level level, const char *fmt, va_list ap) {
    logged.push_back((level == FUSE_LOG_ERR ? "" : "not an error: ") + format_line(fmt, ap));
}

struct drift_case {
    const char *name;
    std::vector<fuse_opt> opts;       // without FUSE_OPT_END
    std::vector<vantok_opt_doc> docs; // without VANTOK_OPT_DOC_END
    bool null_opts, null_docs;
    strings expected; // empty: no faults
};

enum { KEY_CACHE = 1 };

// clang-format off
const drift_case drift_cases[] = {
    {"documented",
     {{"-p %u", 0, 0}, {"--port=%u", 0, 0}, {"-v", 4, 1}, FUSE_OPT_KEY("cache=%s", KEY_CACHE),
      FUSE_OPT_KEY("-d", FUSE_OPT_KEY_KEEP)},
     {{"-p %u", "PORT", "port"}, {"--port=%u", nullptr, nullptr}, {"-v", nullptr, "say more"},
      {"cache=%s", "MODE", "caching"}, {"-d", nullptr, ""}},
     false, false, {}},
    {"option_without_help",
     {{"-p %u", 0, 0}, {"-v", 4, 1}},
     {{"-p %u", "PORT", "port"}},
     false, false, {"fuse: option '-v' has no help\n"}},
    {"template_in_two_rows_lacks_help_once",
     {{"fsname=", 8, 1}, FUSE_OPT_KEY("fsname=", FUSE_OPT_KEY_KEEP), {"-v", 4, 1}},
     {{"-v", nullptr, "say more"}},
     false, false, {"fuse: option 'fsname=' has no help\n"}},
    {"template_in_two_rows_documented_once",
     {{"fsname=", 8, 1}, FUSE_OPT_KEY("fsname=", FUSE_OPT_KEY_KEEP)},
     {{"fsname=", "NAME", "name of the file system"}},
     false, false, {}},
    {"help_names_what_is_not_in_the_table",
     {{"-v", 4, 1}},
     {{"-v", nullptr, "say more"}, {"--verbose", nullptr, nullptr}},
     false, false, {"fuse: help names '--verbose', which is not in the table\n"}},
    {"first_doc_joins_no_entry",
     {{"-p %u", 0, 0}, {"--port=%u", 0, 0}},
     {{"-p %u", "PORT", nullptr}, {"--port=%u", nullptr, "port"}},
     false, false, {"fuse: help for '-p %u' joins no entry\n"}},
    {"mount_helper_rows_need_no_help",
     {{"-v", 4, 1}, VANTOK_OPT_MOUNT_HELPER},
     {{"-v", nullptr, "say more"}, {"x-%s", nullptr, ""}},
     false, false, {}},
    // Only rows equal to the helper's are excused: the same word with a
    // key of the program's own is one of its options.
    {"helper_word_with_another_key_needs_help",
     {{"-v", 4, 1}, FUSE_OPT_KEY("user", KEY_CACHE), VANTOK_OPT_MOUNT_HELPER},
     {{"-v", nullptr, "say more"}},
     false, false, {"fuse: option 'user' has no help\n"}},
    // The helper's own "user" row before it is no doc for it either.
    {"helper_word_after_the_helper_rows_needs_help",
     {{"-v", 4, 1}, VANTOK_OPT_MOUNT_HELPER, FUSE_OPT_KEY("user", KEY_CACHE)},
     {{"-v", nullptr, "say more"}},
     false, false, {"fuse: option 'user' has no help\n"}},
    {"every_fault_in_order",
     {{"-a", 0, 1}, {"-b", 0, 1}, {"-a", 4, 1}, {"-c", 0, 1}},
     {{"--old", nullptr, nullptr}, {"-b", nullptr, "bee"}, {"--gone", nullptr, "gone"}},
     false, false,
     {"fuse: option '-a' has no help\n", "fuse: option '-c' has no help\n",
      "fuse: help for '--old' joins no entry\n",
      "fuse: help names '--old', which is not in the table\n",
      "fuse: help names '--gone', which is not in the table\n"}},
    {"null_docs_leave_every_option_without_help",
     {{"-v", 4, 1}, {"uid=%u", 0, 0}}, {}, false, true,
     {"fuse: option '-v' has no help\n", "fuse: option 'uid=%u' has no help\n"}},
    {"null_table_knows_no_template",
     {}, {{"-v", nullptr, "say more"}}, true, false,
     {"fuse: help names '-v', which is not in the table\n"}},
    {"both_null", {}, {}, true, true, {}},
};
// clang-format on

void PrintTo(const drift_case &c, std::ostream *os) {
    *os << c.name;
}

class Drift : public testing::TestWithParam<drift_case> {};

TEST_P(Drift, LogsEachFaultOnce) {
    const drift_case &c = GetParam();
    std::vector<fuse_opt> opts = c.opts;
    opts.push_back(FUSE_OPT_END);
    std::vector<vantok_opt_doc> docs = c.docs;
    docs.push_back(VANTOK_OPT_DOC_END);
    const fuse_opt *o = c.null_opts ? nullptr : opts.data();
    const vantok_opt_doc *d = c.null_docs ? nullptr : docs.data();

    logged.clear();
    fuse_set_log_func(record);
    int rc = vantok_opt_check_docs(o, d);
    fuse_set_log_func(nullptr);
    EXPECT_EQ(rc, c.expected.empty() ? 0 : -1);
    EXPECT_EQ(logged, c.expected);
    // The compile-time check is the same check.
    EXPECT_EQ(vantok::documented(o, d), c.expected.empty());
}

INSTANTIATE_TEST_SUITE_P(Tables, Drift, testing::ValuesIn(drift_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A table of every kind of row, documented, passes when it is compiled.
struct myfs_config {
    unsigned uid;
    char *root;
    unsigned port;
    int verbose;
};

constexpr fuse_opt myfs_opts[] = {
    VANTOK_OPT(myfs_config, "uid=%u", uid),
    VANTOK_OPT(myfs_config, "root=%s", root),
    VANTOK_OPT(myfs_config, "-p %u", port),
    VANTOK_OPT(myfs_config, "--port=%u", port),
    VANTOK_OPT_SET(myfs_config, "-v", verbose, 1),
    {"--verbose", offsetof(myfs_config, verbose), 1},
    FUSE_OPT_KEY("cache=%s", KEY_CACHE),
    FUSE_OPT_KEY("-d", FUSE_OPT_KEY_KEEP),
    VANTOK_OPT_MOUNT_HELPER,
    FUSE_OPT_END,
};

constexpr vantok_opt_doc myfs_docs[] = {
    {"uid=%u",    "N",     "owner of every file"       },
    {"root=%s",   "DIR",   "directory to serve"        },
    {"-p %u",     "PORT",  "port of the control socket"},
    {"--port=%u", nullptr, nullptr                     },
    {"-v",        nullptr, "say more"                  },
    {"--verbose", nullptr, nullptr                     },
    {"cache=%s",  "MODE",  "none, auto or always"      },
    {"-d",        nullptr, ""                          },
    VANTOK_OPT_DOC_END,
};

static_assert(vantok::documented(myfs_opts, myfs_docs), "every row of myfs_opts has its help");

// What a header of a program's holds, built by g++ with -fsanitize=null
// too (the gsan preset): a missing list, given as nullptr, is an empty one
// in a constant expression, and no address is compared with null there.
inline constexpr fuse_opt helper_opts[] = {VANTOK_OPT_MOUNT_HELPER, FUSE_OPT_END};
inline constexpr vantok_opt_doc no_docs[] = {VANTOK_OPT_DOC_END};
inline constexpr vantok_opt_doc verbose_docs[] = {
    {"-v", nullptr, "say more"},
    VANTOK_OPT_DOC_END,
};
inline constexpr fuse_opt verbose_opts[] = {
    {"-v", offsetof(myfs_config, verbose), 1},
    FUSE_OPT_END
};
static_assert(vantok::documented(helper_opts, nullptr), "the helper's rows need no docs");
static_assert(vantok::documented(nullptr, no_docs) && vantok::documented(nullptr, nullptr));
static_assert(vantok::documented(verbose_opts, verbose_docs));

TEST(Drift, AMissingListIsEmpty) {
    EXPECT_FALSE(vantok::documented(verbose_opts, nullptr));
    EXPECT_FALSE(vantok::documented(nullptr, verbose_docs));
    const fuse_opt *none = nullptr; // a null pointer, not the literal, at run time
    EXPECT_TRUE(vantok::documented(none, no_docs));
    EXPECT_FALSE(vantok::documented(none, verbose_docs));
}

// The same tables with one row left out either way. Compiled, they stop
// the compile (test/compile_fail/bad_docs.cpp); at run time the check
// says false, as vantok_opt_check_docs does.
constexpr vantok_opt_doc myfs_docs_short[] = {
    {"uid=%u", "N", "owner of every file"},
    VANTOK_OPT_DOC_END,
};

TEST(Drift, CompiledFaultyTableIsFalseAtRunTime) {
    bool short_docs = vantok::documented(myfs_opts, myfs_docs_short);
    bool short_table = vantok::documented(myfs_opts + 1, myfs_docs);
    EXPECT_FALSE(short_docs);
    EXPECT_FALSE(short_table);
    logged.clear();
    fuse_set_log_func(record);
    EXPECT_EQ(vantok_opt_check_docs(myfs_opts + 1, myfs_docs), -1);
    fuse_set_log_func(nullptr);
    EXPECT_EQ(logged, strings{"fuse: help names 'uid=%u', which is not in the table\n"});
}

TEST(Drift, CompiledTableChecksAtRunTimeToo) {
    logged.clear();
    fuse_set_log_func(record);
    EXPECT_EQ(vantok_opt_check_docs(myfs_opts, myfs_docs), 0);
    fuse_set_log_func(nullptr);
    EXPECT_EQ(logged, strings{});
}

} // namespace
