// checked_rows_test.cpp - rows written with the checked macros: a right
// table is a constant made at compile time and parses as written; and the
// list of conversions that the checks read is exactly what the parser
// stores, type for type.

#include "test_support.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

using namespace vantok_test;

namespace {

struct backup_cfg {
    unsigned uid;
    char *target;
    unsigned long long quota;
    short nice;
    size_t chunk;
    int dry_run;
};

enum { KEY_EXCLUDE = 1 };

// constexpr: the rows are made when the table is compiled, with no code
// run at start-up.
constexpr fuse_opt backup_opts[] = {
    VANTOK_OPT(backup_cfg, "uid=%u", uid),
    VANTOK_OPT(backup_cfg, "target=%s", target),
    VANTOK_OPT(struct backup_cfg, "-t %s", target),
    VANTOK_OPT(backup_cfg, "quota=%llu", quota),
    VANTOK_OPT(backup_cfg, "--nice=%hd", nice),
    VANTOK_OPT_CONV(backup_cfg, "chunk=", zx, chunk),
    VANTOK_OPT_SET(backup_cfg, "-n", dry_run, 1),
    VANTOK_OPT_SET(backup_cfg, "--dry-run", dry_run, 2),
    FUSE_OPT_KEY("exclude=", KEY_EXCLUDE),
    FUSE_OPT_END,
};
static_assert(backup_opts[3].offset == offsetof(backup_cfg, quota) && backup_opts[7].value == 2);

TEST(CheckedRows, RightTableParsesAsWritten) {
    caller_args in({"backupfs", "-o", "uid=7,quota=4294967296,chunk=1000,exclude=tmp", "-t",
                    "/backups", "--nice=-5", "--dry-run", "/mnt"});
    backup_cfg cfg{};
    ASSERT_EQ(fuse_opt_parse(&in.args, &cfg, backup_opts, nullptr), 0);
    EXPECT_EQ(cfg.uid, 7u);
    EXPECT_STREQ(cfg.target, "/backups");
    EXPECT_EQ(cfg.quota, 0x100000000ull);
    EXPECT_EQ(cfg.nice, -5);
    EXPECT_EQ(cfg.chunk, 0x1000u);
    EXPECT_EQ(cfg.dry_run, 2);
    EXPECT_EQ(list_of(in.args), (strings{"backupfs", "-oexclude=tmp", "/mnt"}));
    std::free(cfg.target);
    fuse_opt_free_args(&in.args);
}

// A field of type T between two guard blocks, as the parser sees it.
template <typename T> struct guarded {
    unsigned char before[8];
    T field;
    unsigned char after[8];
};

__extension__ typedef unsigned __int128 u128;

// The largest unsigned value of `bytes` bytes, written in `base`.
std::string all_ones(int bytes, int base) {
    u128 v = (u128(1) << (8 * bytes)) - 1;
    std::string s;
    do {
        s.insert(s.begin(), "0123456789abcdef"[int(v % u128(base))]);
        v /= u128(base);
    } while (v);
    return s;
}

// Parses one value into a field of the type the list gives `directive`, and
// checks that the parser wrote that type exactly: every byte of it and
// none beyond.
template <typename T> void expect_stores_its_type(const char *directive) {
    std::string templ = std::string("v=%") + directive, text;
    char last = directive[std::strlen(directive) - 1];
    if constexpr (std::is_pointer_v<T>)
        text = "1";
    else if constexpr (std::is_floating_point_v<T>)
        text = "-1.5e3";
    else if constexpr (std::is_signed_v<T>)
        text = "-1";
    else
        text = all_ones(int(sizeof(T)), last == 'o' ? 8 : last == 'x' ? 16 : 10);
    const fuse_opt table[] = {
        {templ.c_str(), int(offsetof(guarded<T>, field)), 0},
        FUSE_OPT_END
    };
    std::string item = "v=" + text;
    caller_args in({"prog", "-o", item.c_str()});
    guarded<T> g;
    std::memset(&g, 0, sizeof g);
    ASSERT_EQ(fuse_opt_parse(&in.args, &g, table, nullptr), 0) << templ << " with " << text;
    if constexpr (std::is_pointer_v<T>) {
        EXPECT_STREQ(g.field, "1");
        std::free(g.field);
    } else if constexpr (std::is_floating_point_v<T>) {
        EXPECT_EQ(g.field, T(-1500)) << templ;
    } else {
        unsigned char ones[sizeof(T)];
        std::memset(ones, 0xff, sizeof ones);
        EXPECT_EQ(std::memcmp(&g.field, ones, sizeof(T)), 0) << templ << " did not fill its field";
    }
    unsigned char zeros[8] = {};
    EXPECT_EQ(std::memcmp(g.before, zeros, 8), 0) << templ << " wrote before its field";
    EXPECT_EQ(std::memcmp(g.after, zeros, 8), 0) << templ << " wrote past its field";
    fuse_opt_free_args(&in.args);
}

TEST(CheckedRows, EveryListedConversionStoresItsListedType) {
    int listed = 0;
#define VANTOK_TEST_STORES(c)                                                                      \
    expect_stores_its_type<VANTOK_CONV_TYPE_##c>(#c);                                              \
    static_assert(vantok_check::fits<VANTOK_CONV_TYPE_##c>(#c));                                   \
    listed++;
    VANTOK_CONVERSIONS(VANTOK_TEST_STORES)
#undef VANTOK_TEST_STORES
    EXPECT_EQ(listed, 65);
}

TEST(CheckedRows, ParserAcceptsExactlyTheListedConversions) {
    const char *lengths[] = {"",  "h", "hh", "l", "ll", "j",  "z",
                             "t", "L", "q",  "I", "w",  "hl", "lh"};
    const char *convs[] = {"d", "i", "u", "o", "x", "X", "s", "c", "f", "e", "g",
                           "a", "F", "E", "G", "A", "p", "n", "[", "%", "S", "C"};
    int accepted = 0;
    for (const char *len : lengths)
        for (const char *conv : convs) {
            std::string directive = std::string(len) + conv, templ = "v=%" + directive;
            const fuse_opt table[] = {
                {templ.c_str(), 0, 0},
                FUSE_OPT_END
            };
            caller_args in({"prog"});
            int rc = 0;
            capture([&] { rc = fuse_opt_parse(&in.args, nullptr, table, nullptr); });
            EXPECT_EQ(rc == 0, vantok_check::known(directive.c_str())) << templ;
            accepted += rc == 0;
            fuse_opt_free_args(&in.args);
        }
    EXPECT_EQ(accepted, 65);
}

// The checked rows and the parser read one grammar of kinds: a template
// compiles in VANTOK_OPT exactly when the parser serves it.
TEST(CheckedRows, ParserAcceptsExactlyTheKindsTheChecksAccept) {
    const char *templs[] = {
        "v=%{size}",
        "v=%{bool}",
        "v=%{seconds}",
        "v=%{int}",
        "v=%{a|b}",
        "v=%{a|b|c.d-e_f}",
        "v=%{int:-5..5}",
        "v=%{size:4K..}",
        "v=%{seconds:..1d}",
        "-v %{int:1..1}",
        "v=%{sizes}",
        "v=%{bool:1..2}",
        "v=%{a}",
        "v=%{a|a}",
        "v=%{a|}",
        "v=%{int:}",
        "v=%{int:..}",
        "v=%{int:2..1}",
        "v=%{size}x",
        "v=%{size:1X..}",
        "v=%{seconds:1h..59m}",
        "v=%{seconds:1..1...}",
        "v=%{a|b%}",
        "v=%{secret}",
        "-k %{secret}",
        "v=%{secret:1..2}",
        "v=%{secret}x",
        "sse=%{AES256|aws:kms}",
        "v=%{int:1..2|3}", // a '|' makes it a choice, of "int:1..2" and "3"
    };
    int accepted = 0;
    for (const char *templ : templs) {
        const fuse_opt table[] = {
            {templ, 0, 0},
            FUSE_OPT_END
        };
        caller_args in({"prog"});
        int rc = 0;
        capture([&] { rc = fuse_opt_parse(&in.args, nullptr, table, nullptr); });
        EXPECT_EQ(rc == 0, vantok_check::kind_code(templ) != 0) << templ;
        accepted += rc == 0;
        fuse_opt_free_args(&in.args);
    }
    EXPECT_EQ(accepted, 14);
}

} // namespace
