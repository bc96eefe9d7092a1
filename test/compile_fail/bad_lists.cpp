// bad_lists.cpp - lists that must not compile as C++17: the compile-time
// check of the lists that name a table's templates stops at the first
// fault. Each case is built alone (-DCASE=N), and one line of the
// compiler's report must name the faulty template, quoted as a string,
// and then what is wrong with it, as its comment says.
#include <vantok.h>

struct cfg {
    unsigned long cache_size;
    char *endpoint;
    int sse;
};

constexpr fuse_opt rows[] = {
    {"cache_size=%lu", offsetof(cfg, cache_size), 0},
    {"endpoint=%s", offsetof(cfg, endpoint), 0},
    {"sse=%{none|aes|kms}", offsetof(cfg, sse), 0},
    FUSE_OPT_END,
};
constexpr const fuse_opt *tables[] = {rows, nullptr};
constexpr const char *pass[] = {"ro", nullptr};

#if CASE == 1 // expect: "cache_sise=%s" ... is a rename's target that names no option
constexpr struct vantok_opt_rename renames[] = {{"cachesize=%s", "cache_sise=%s"}, {nullptr, nullptr}};
static_assert(vantok::lists_match(tables, pass, renames, nullptr, nullptr));
#elif CASE == 2 // expect: "endpoint=%s" ... is renamed but still in the table
constexpr struct vantok_opt_rename renames[] = {{"endpoint=%s", "cache_size=%lu"}, {nullptr, nullptr}};
static_assert(vantok::lists_match(tables, nullptr, renames, nullptr, nullptr));
#elif CASE == 3 // expect: "endpont=%s" ... is named by a rule but not in the table
constexpr vantok_opt_rule rules[] = {{VANTOK_RULE_REQUIRED, "endpont=%s", nullptr}, {0, nullptr, nullptr}};
static_assert(vantok::lists_match(tables, pass, nullptr, rules, nullptr));
#elif CASE == 4 // expect: "ssl=kms" ... is named by a rule but not in the table
constexpr vantok_opt_rule rules[] = {{VANTOK_RULE_REQUIRES, "endpoint=%s", "ssl=kms"}, {0, nullptr, nullptr}};
static_assert(vantok::lists_match(tables, pass, nullptr, rules, nullptr));
#elif CASE == 5 // expect: "uid=%d" ... is named by an environment variable but not in the table
constexpr vantok_opt_env env[] = {{"MYFS_UID", "uid=%d"}, {nullptr, nullptr}};
static_assert(vantok::lists_match(tables, pass, nullptr, nullptr, env));
#endif
