// kinds_test.cpp - the "%{...}" kinds: each kind's accepted and refused
// texts, with what is stored or the message; bounds; a bool row's bare
// name, in scanned and indexed tables, in fuse_opt_match and in the
// last-stage check; and rows written with VANTOK_OPT_KIND.

#include "test_support.h"

#include <vantok.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

using namespace vantok_test;

namespace {

// What a kind stored, written so that a case can say it: an integer as
// it is, a double with %.17g.
std::string stored(const std::string &kind, const unsigned char *field) {
    char text[64];
    if (kind.rfind("size", 0) == 0) {
        uint64_t v;
        std::memcpy(&v, field, sizeof v);
        std::snprintf(text, sizeof text, "%llu", (unsigned long long)v);
    } else if (kind.rfind("seconds", 0) == 0) {
        double v;
        std::memcpy(&v, field, sizeof v);
        std::snprintf(text, sizeof text, "%.17g", v);
    } else {
        int v;
        std::memcpy(&v, field, sizeof v);
        std::snprintf(text, sizeof text, "%d", v);
    }
    return text;
}

struct kind_case {
    const char *kind; // between the braces
    const char *text;
    const char *result; // what is stored, or NULL when the value is refused
    const char *why;    // the message's reason when it is refused
};

// clang-format off
const kind_case kind_cases[] = {
    // sizes: every unit a power of 1024, whatever its case; B and iB exact
    {"size", "4096",                 "4096",                 ""},
    {"size", "0",                    "0",                    ""},
    {"size", "512K",                 "524288",               ""},
    {"size", "512k",                 "524288",               ""},
    {"size", "512KiB",               "524288",               ""},
    {"size", "512KB",                "524288",               ""},
    {"size", "512B",                 "512",                  ""},
    {"size", "1G",                   "1073741824",           ""},
    {"size", "1GB",                  "1073741824",           ""},
    {"size", "3m",                   "3145728",              ""},
    {"size", "2t",                   "2199023255552",        ""},
    {"size", "1P",                   "1125899906842624",     ""},
    {"size", "1e",                   "1152921504606846976",  ""},
    {"size", "15E",                  "17293822569102704640", ""},
    {"size", "18446744073709551615", "18446744073709551615", ""},
    {"size", "17179869183G",         "18446744072635809792", ""},
    {"size", "18446744073709551616", nullptr, "out of range for uint64_t"},
    {"size", "99999999999999999999", nullptr, "out of range for uint64_t"}, // wraps five times
    {"size", "16E",                  nullptr, "out of range for uint64_t"},
    {"size", "17179869184G",         nullptr, "out of range for uint64_t"},
    {"size", "1.5G",                 nullptr, "not a size"},
    {"size", "-1",                   nullptr, "not a size"},
    {"size", "+1",                   nullptr, "not a size"},
    {"size", "1 G",                  nullptr, "not a size"},
    {"size", "G",                    nullptr, "not a size"},
    {"size", "",                     nullptr, "not a size"},
    {"size", "1KK",                  nullptr, "not a size"},
    {"size", "1b",                   nullptr, "not a size"},
    {"size", "1Kb",                  nullptr, "not a size"},
    {"size", "1KiB ",                nullptr, "not a size"},
    {"size", "512iB",                nullptr, "not a size"},
    {"size", "1X",                   nullptr, "not a size"},
    {"size", "1KBB",                 nullptr, "not a size"},
    // booleans, case ignored
    {"bool", "1",     "1", ""},
    {"bool", "true",  "1", ""},
    {"bool", "YES",   "1", ""},
    {"bool", "On",    "1", ""},
    {"bool", "0",     "0", ""},
    {"bool", "FALSE", "0", ""},
    {"bool", "no",    "0", ""},
    {"bool", "off",   "0", ""},
    {"bool", "",      nullptr, "not a boolean"},
    {"bool", "2",     nullptr, "not a boolean"},
    {"bool", "t",     nullptr, "not a boolean"},
    {"bool", "yes ",  nullptr, "not a boolean"},
    {"bool", "enable", nullptr, "not a boolean"},
    // durations: the double nearest to the exact number of seconds
    {"seconds", "30",      "30",                  ""},
    {"seconds", "1.5",     "1.5",                 ""},
    {"seconds", "5.",      "5",                   ""},
    {"seconds", ".5",      "0.5",                 ""},
    {"seconds", "250ms",   "0.25",                ""},
    {"seconds", "0.1ms",   "0.0001",              ""},
    {"seconds", "30s",     "30",                  ""},
    {"seconds", "5m",      "300",                 ""},
    {"seconds", "1.5h",    "5400",                ""},
    {"seconds", "2d",      "172800",              ""},
    {"seconds", "0.1h",    "360",                 ""},
    {"seconds", "0.3",     "0.29999999999999999", ""},
    {"seconds", "1.1h",    "3960",                ""}, // 1.1 * 3600 in doubles is above it
    {"seconds", "0.30000000000000000000000000001m", "18", ""},
    {"seconds", "0",       "0",                   ""},
    {"seconds", "1e3",     nullptr, "not a duration"},
    {"seconds", "-1",      nullptr, "not a duration"},
    {"seconds", "+1",      nullptr, "not a duration"},
    {"seconds", "5 m",     nullptr, "not a duration"},
    {"seconds", "5min",    nullptr, "not a duration"},
    {"seconds", "5S",      nullptr, "not a duration"},
    {"seconds", "5M",      nullptr, "not a duration"},
    {"seconds", "1h30m",   nullptr, "not a duration"},
    {"seconds", "nan",     nullptr, "not a duration"},
    {"seconds", "5x",      nullptr, "not a duration"},
    {"seconds", ".",       nullptr, "not a duration"},
    {"seconds", "ms",      nullptr, "not a duration"},
    {"seconds", "",        nullptr, "not a duration"},
    // choices: the index of the name, matched with its case
    {"none|auto|always", "none",   "0", ""},
    {"none|auto|always", "always", "2", ""},
    {"none|auto|always", "alwyas", nullptr, "not one of none, auto, always; did you mean 'always'?"},
    {"none|auto|always", "Auto",   nullptr, "not one of none, auto, always; did you mean 'auto'?"},
    {"none|auto|always", "sometimes", nullptr, "not one of none, auto, always"},
    {"none|auto|always", "",       nullptr, "not one of none, auto, always"},
    {"none|auto|always", "no",     nullptr, "not one of none, auto, always"},
    {"fast|safe",        "fsat",   nullptr, "not one of fast, safe; did you mean 'fast'?"},
    {"fast|safe",        "fist",   nullptr, "not one of fast, safe; did you mean 'fast'?"},
    {"fast|safe",        "fost",   nullptr, "not one of fast, safe; did you mean 'fast'?"},
    {"fast|safe",        "slow",   nullptr, "not one of fast, safe"}, // 4 letters: one edit only
    {"on|off",           "of",     nullptr, "not one of on, off"},    // 2 letters: none
    {"read-only|read_write|x.y", "READ-WRITE", nullptr,
     "not one of read-only, read_write, x.y; did you mean 'read_write'?"},
    {"mode1|mode2",      "mode3",  nullptr, "not one of mode1, mode2; did you mean 'mode1'?"}, // a tie
    // A value that starts with a name is not that name.
    {"auto|none|some",   "autox",    nullptr, "not one of auto, none, some; did you mean 'auto'?"},
    {"auto|none|some",   "nonesuch", nullptr, "not one of auto, none, some"},
    {"auto|none|some",   "non",      nullptr, "not one of auto, none, some; did you mean 'none'?"},
    // A reason longer than the message's buffer on the stack, whole.
    {"option_01|option_02|option_03|option_04|option_05|option_06|option_07|option_08|option_09|option_10|option_11|option_12|option_13|option_14|option_15|option_16|option_17|option_18|option_19|option_20|option_21|option_22|option_23|option_24", "zzz", nullptr,
     "not one of option_01, option_02, option_03, option_04, option_05, option_06, option_07, option_08, option_09, option_10, option_11, option_12, option_13, option_14, option_15, option_16, option_17, option_18, option_19, option_20, option_21, option_22, option_23, option_24"},
    // integers, as %d reads them
    {"int", "42",          "42",          ""},
    {"int", "-2147483648", "-2147483648", ""},
    {"int", "+7",          "7",           ""},
    {"int", "2147483648",  nullptr, "out of range for int"},
    {"int", "0x10",        nullptr, "not a number"},
    {"int", "",            nullptr, "not a number"},
    {"int", "12k",         nullptr, "not a number"},
    // bounds, inclusive, written as values of the kind
    {"int:1..65535",       "1",       "1",     ""},
    {"int:1..65535",       "65535",   "65535", ""},
    {"int:1..65535",       "0",       nullptr, "out of range 1..65535"},
    {"int:1..65535",       "65536",   nullptr, "out of range 1..65535"},
    {"int:1..65535",       "99999999999", nullptr, "out of range 1..65535"},
    {"int:1..65535",       "port",    nullptr, "not a number"},
    {"int:-5..5",          "-5",      "-5",    ""},
    {"int:-5..5",          "-6",      nullptr, "out of range -5..5"},
    {"int:1..",            "2147483647", "2147483647", ""},
    {"int:1..",            "0",       nullptr, "out of range 1.."},
    {"int:..0",            "-3",      "-3",    ""},
    {"int:..0",            "1",       nullptr, "out of range ..0"},
    {"size:4K..1G",        "4096",    "4096",  ""},
    {"size:4K..1G",        "1G",      "1073741824", ""},
    {"size:4K..1G",        "4095",    nullptr, "out of range 4K..1G"},
    {"size:4K..1G",        "1073741825", nullptr, "out of range 4K..1G"},
    {"size:4K..1G",        "16E",     nullptr, "out of range 4K..1G"},
    {"size:..2G",          "2GiB",    "2147483648", ""},
    {"seconds:1..1h",      "1",       "1",     ""},
    {"seconds:1..1h",      "60m",     "3600",  ""},
    {"seconds:1..1h",      "999ms",   nullptr, "out of range 1..1h"},
    {"seconds:1..1h",      "3600.001", nullptr, "out of range 1..1h"},
    {"seconds:100ms..",    "0.1",     "0.10000000000000001", ""},
    {"seconds:100ms..",    "0.09",    nullptr, "out of range 100ms.."},
};
// clang-format on

void PrintTo(const kind_case &c, std::ostream *os) {
    *os << "%{" << c.kind << "} '" << c.text << "'";
}

class KindTable : public testing::TestWithParam<kind_case> {};

// Each value goes through an item row and a whole-option row that takes
// it from the next argument; a refused one leaves the field as it was.
TEST_P(KindTable, StoresOrRefuses) {
    const kind_case &tc = GetParam();
    std::string item_templ = std::string("v=%{") + tc.kind + "}";
    std::string next_templ = std::string("-v %{") + tc.kind + "}";
    for (bool apart : {false, true}) {
        const fuse_opt table[] = {
            {apart ? next_templ.c_str() : item_templ.c_str(), 8, 0},
            FUSE_OPT_END
        };
        std::string item = std::string("v=") + tc.text;
        caller_args in(apart ? std::vector<const char *>{"prog", "-v", tc.text}
                             : std::vector<const char *>{"prog", "-o", item.c_str()});
        unsigned char record[24];
        std::memset(record, 0x5a, sizeof record);
        int rc = 0;
        streams io = capture([&] { rc = fuse_opt_parse(&in.args, record, table, nullptr); });
        std::string where = (apart ? next_templ : item_templ) + " with '" + tc.text + "'";
        if (tc.result) {
            EXPECT_EQ(rc, 0) << where;
            EXPECT_EQ(stored(tc.kind, record + 8), tc.result) << where;
            EXPECT_EQ(io.err, "") << where;
            EXPECT_EQ(list_of(in.args), strings{"prog"}) << where;
            fuse_opt_free_args(&in.args);
        } else {
            unsigned char untouched[24];
            std::memset(untouched, 0x5a, sizeof untouched);
            EXPECT_EQ(rc, -1) << where;
            EXPECT_EQ(std::memcmp(record, untouched, sizeof record), 0) << where;
            std::string text = apart ? std::string("-v ") + tc.text : item;
            EXPECT_EQ(io.err, "fuse: invalid value in option '" + text + "': " + tc.why + "\n")
                << where;
            EXPECT_EQ(in.args.argv, in.ptrs.data()) << where;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, KindTable, testing::ValuesIn(kind_cases));

// A cache file system's table, rows of every kind, as its author would
// write it in C++17: each row is checked against its field when the table
// is compiled.
struct cache_cfg {
    uint64_t cache_size;
    uint64_t chunk;
    int direct_io;
    int writeback;
    double timeout;
    int mode;
    int port;
    int nice;
};

// clang-format off
constexpr fuse_opt cache_opts[] = {
    VANTOK_OPT(cache_cfg, "cache_size=%{size}",        cache_size),
    VANTOK_OPT(cache_cfg, "chunk=%{size:4K..1G}",      chunk),
    VANTOK_OPT(cache_cfg, "direct_io=%{bool}",         direct_io),
    VANTOK_OPT(cache_cfg, "--writeback=%{bool}",       writeback),
    VANTOK_OPT_KIND(cache_cfg, "-W %{bool}", bool,     writeback),
    VANTOK_OPT(cache_cfg, "timeout=%{seconds:..1d}",   timeout),
    VANTOK_OPT_KIND(cache_cfg, "cache=%{none|auto|always}", choice, mode),
    VANTOK_OPT_KIND(cache_cfg, "--port=%{int:1..65535}", int, port),
    VANTOK_OPT(cache_cfg, "-n %{int:-20..19}",         nice),
    FUSE_OPT_END,
};
// clang-format on
static_assert(cache_opts[4].value == VANTOK_KIND_CODE_bool && cache_opts[2].value == 0);
static_assert(vantok_check::kind_code("cache=%{none|auto|always}") == VANTOK_KIND_CODE_choice);

TEST(Kinds, StartUpParsesEveryKind) {
    caller_args in({"cachefs", "-o", "cache_size=10G,chunk=64KiB,direct_io,timeout=1.5h,ro",
                    "--writeback", "-W", "no", "-o", "cache=always", "--port=2222", "-n", "-5",
                    "/mnt/cache"});
    cache_cfg cfg{};
    ASSERT_EQ(fuse_opt_parse(&in.args, &cfg, cache_opts, nullptr), 0);
    EXPECT_EQ(cfg.cache_size, uint64_t(10) << 30);
    EXPECT_EQ(cfg.chunk, 65536u);
    EXPECT_EQ(cfg.direct_io, 1);
    EXPECT_EQ(cfg.writeback, 0); // "--writeback" stored 1, then "-W no" 0
    EXPECT_EQ(cfg.timeout, 5400.0);
    EXPECT_EQ(cfg.mode, 2);
    EXPECT_EQ(cfg.port, 2222);
    EXPECT_EQ(cfg.nice, -5);
    EXPECT_EQ(list_of(in.args), (strings{"cachefs", "-oro", "/mnt/cache"}));
    fuse_opt_free_args(&in.args);
}

// "NAME=%{bool}" also matches the bare NAME, and stores 1; no other
// kind, and no "-x %{bool}" row, has a bare form. Scanned and indexed
// tables alike: a bare name is found under the key of NAME=VALUE.
TEST(Kinds, BareBoolNameStoresOne) {
    struct rec {
        int dio, wb, big;
        uint64_t size;
    };
    std::vector<fuse_opt> table = {
        {"direct_io=%{bool}",   int(offsetof(rec, dio)),  0},
        {"--writeback=%{bool}", int(offsetof(rec, wb)),   0},
        {"-B %{bool}",          int(offsetof(rec, big)),  0},
        {"size=%{size}",        int(offsetof(rec, size)), 0},
    };
    for (int indexed = 0; indexed < 2; indexed++) {
        std::vector<fuse_opt> t = table;
        if (indexed) // crowd each group, so that its arguments look rows up by key
            for (const char *pad : {"d\x01=%s", "--w\x01", "s\x01"})
                for (int i = 0; i < 8; i++)
                    t.push_back(FUSE_OPT_KEY(pad, FUSE_OPT_KEY_DISCARD));
        t.push_back(FUSE_OPT_END);
        rec r{};
        caller_args in({"prog", "-o", "direct_io,size", "--writeback", "-B", "yes"});
        ASSERT_EQ(fuse_opt_parse(&in.args, &r, t.data(), nullptr), 0) << "indexed " << indexed;
        EXPECT_EQ(r.dio, 1) << "indexed " << indexed;
        EXPECT_EQ(r.wb, 1) << "indexed " << indexed;
        EXPECT_EQ(r.big, 1) << "indexed " << indexed;
        // A size has no bare form: "size" matches no row, and is kept.
        EXPECT_EQ(list_of(in.args), (strings{"prog", "-osize"})) << "indexed " << indexed;
        fuse_opt_free_args(&in.args);

        // The last store wins; "-B" takes the next argument, whatever it is.
        caller_args again({"prog", "-o", "direct_io,direct_io=false", "-B", "--writeback"});
        int rc = 0;
        streams io = capture([&] { rc = fuse_opt_parse(&again.args, &r, t.data(), nullptr); });
        EXPECT_EQ(rc, -1) << "indexed " << indexed;
        EXPECT_EQ(r.dio, 0) << "indexed " << indexed;
        EXPECT_EQ(io.err, "fuse: invalid value in option '-B --writeback': not a boolean\n");

        for (const char *opt : {"direct_io", "direct_io=1", "direct_io=", "--writeback", "-B"})
            EXPECT_EQ(fuse_opt_match(t.data(), opt), 1) << opt << " indexed " << indexed;
        for (const char *opt : {"direct_i", "direct_iox", "size", "-writeback", "--writebac"})
            EXPECT_EQ(fuse_opt_match(t.data(), opt), 0) << opt << " indexed " << indexed;
    }
}

// "noNAME" of an item row NAME=%{bool}, and "--no-NAME" of a whole-option
// row --NAME=%{bool}, store 0; only the bare forms do, and a row of the
// table that is "noNAME" itself keeps it. Scanned and indexed tables alike.
TEST(Kinds, NegatedBoolStoresZero) {
    struct rec {
        int dio, wb, atime, big;
    };
    std::vector<fuse_opt> table = {
        {"direct_io=%{bool}",   int(offsetof(rec, dio)),   0},
        {"--writeback=%{bool}", int(offsetof(rec, wb)),    0},
        {"atime=%{bool}",       int(offsetof(rec, atime)), 0},
        {"-B %{bool}",          int(offsetof(rec, big)),   0},
        FUSE_OPT_KEY("noatime", FUSE_OPT_KEY_KEEP),
    };
    for (int indexed = 0; indexed < 2; indexed++) {
        std::vector<fuse_opt> t = table;
        if (indexed)
            for (const char *pad : {"d\x01=%s", "--w\x01", "a\x01", "n\x01"})
                for (int i = 0; i < 8; i++)
                    t.push_back(FUSE_OPT_KEY(pad, FUSE_OPT_KEY_DISCARD));
        t.push_back(FUSE_OPT_END);
        rec r{1, 1, 1, 1};
        caller_args in({"prog", "-o", "nodirect_io,noatime", "--no-writeback"});
        ASSERT_EQ(fuse_opt_parse(&in.args, &r, t.data(), nullptr), 0) << "indexed " << indexed;
        EXPECT_EQ(r.dio, 0) << "indexed " << indexed;
        EXPECT_EQ(r.wb, 0) << "indexed " << indexed;
        EXPECT_EQ(r.atime, 1) << "indexed " << indexed; // the key row's, kept
        EXPECT_EQ(list_of(in.args), (strings{"prog", "-onoatime"})) << "indexed " << indexed;
        fuse_opt_free_args(&in.args);

        // Not forms: a value after the negation, "no" alone, a letter
        // option, and the other kind's spelling; they are kept unmatched.
        r = {1, 1, 1, 1};
        caller_args not_forms({"prog", "-o", "nodirect_io=1,no,no-direct_io,nowriteback",
                               "--nowriteback", "--no-direct_io", "--no-B"});
        ASSERT_EQ(fuse_opt_parse(&not_forms.args, &r, t.data(), nullptr), 0);
        EXPECT_EQ(r.dio, 1) << "indexed " << indexed;
        EXPECT_EQ(r.wb, 1) << "indexed " << indexed;
        EXPECT_EQ(list_of(not_forms.args),
                  (strings{"prog", "-onodirect_io=1,no,no-direct_io,nowriteback", "--nowriteback",
                           "--no-direct_io", "--no-B"}))
            << "indexed " << indexed;
        fuse_opt_free_args(&not_forms.args);

        for (const char *opt : {"nodirect_io", "--no-writeback", "noatime"})
            EXPECT_EQ(fuse_opt_match(t.data(), opt), 1) << opt << " indexed " << indexed;
        for (const char *opt : {"nodirect_io=0", "no", "--nowriteback", "--no-direct_io",
                                "no-direct_io", "nowriteback", "--no-B", "-no-B"})
            EXPECT_EQ(fuse_opt_match(t.data(), opt), 0) << opt << " indexed " << indexed;
    }
}

// The check takes the negated forms as known, never suggests a name that
// only its "no" or "no-" parts from what was typed, and writes a choice
// row's names where a value goes.
TEST(Kinds, LastCheckKnowsTheNegatedForms) {
    const fuse_opt table[] = {
        {"prefetch=%{bool}",                 0, 0},
        {"--trace=%{bool}",                  0, 0},
        {"noflush",                          0, 1},
        {"consistency=%{none|close|strict}", 0, 0},
        FUSE_OPT_END,
    };
    const fuse_opt *const tables[] = {table, nullptr};
    caller_args known({"fs", "-o", "noprefetch,prefetch,noflush", "--no-trace", "/mnt"});
    streams io =
        capture([&] { EXPECT_EQ(vantok_opt_check_args(&known.args, tables, nullptr), 0); });
    EXPECT_EQ(io.err, "");

    caller_args wrong({"fs", "-o",
                       "noprefetch=1,flush,noprefech,consistency,consistncy=close,noflus",
                       "--notrace", "--no-trace=1", "/mnt"});
    io = capture([&] { EXPECT_EQ(vantok_opt_check_args(&wrong.args, tables, nullptr), -1); });
    EXPECT_EQ(io.err, "fuse: unknown option '-o noprefetch'\n"
                      "fuse: unknown option '-o flush'\n"
                      "fuse: unknown option '-o noprefech'\n"
                      "fuse: unknown option '-o consistency'; did you mean "
                      "'-o consistency=none|close|strict'?\n"
                      "fuse: unknown option '-o consistncy'; did you mean "
                      "'-o consistency=none|close|strict'?\n"
                      "fuse: unknown option '-o noflus'; did you mean '-o noflush'?\n"
                      "fuse: unknown option '--notrace'\n"
                      "fuse: unknown option '--no-trace'\n");
}

// A key row keeps its rule: the processor reads what follows the '%'.
TEST(Kinds, KeyRowsAreNotReadAsKinds) {
    const fuse_opt table[] = {
        FUSE_OPT_KEY("flush=%{bool}", 7),
        FUSE_OPT_KEY("mode=%{nonsense", 8),
        FUSE_OPT_END,
    };
    strings calls;
    auto proc = [](void *data, const char *arg, int key, fuse_args *) {
        static_cast<strings *>(data)->push_back(std::to_string(key) + ":" + arg);
        return 0;
    };
    caller_args in({"prog", "-o", "flush=maybe,flush,mode=x"});
    ASSERT_EQ(fuse_opt_parse(&in.args, &calls, table, proc), 0);
    EXPECT_EQ(calls, (strings{"7:flush=maybe", "-1:flush", "8:mode=x"})); // no bare form
    fuse_opt_free_args(&in.args);
}

// The last-stage check knows a bool row's bare name, and suggests the
// row by it.
TEST(Kinds, LastCheckKnowsTheBareName) {
    const fuse_opt *const tables[] = {cache_opts, nullptr};
    caller_args known({"cachefs", "-o", "direct_io,cache=bogus", "--writeback", "/mnt"});
    streams io =
        capture([&] { EXPECT_EQ(vantok_opt_check_args(&known.args, tables, nullptr), 0); });
    EXPECT_EQ(io.err, "");

    caller_args typo({"cachefs", "-o", "direct_oi,cach=auto", "--writebak", "--port"});
    io = capture([&] { EXPECT_EQ(vantok_opt_check_args(&typo.args, tables, nullptr), -1); });
    EXPECT_EQ(io.err, "fuse: unknown option '-o direct_oi'; did you mean '-o direct_io'?\n"
                      "fuse: unknown option '-o cach'; did you mean '-o cache=none|auto|always'?\n"
                      "fuse: unknown option '--writebak'; did you mean '--writeback'?\n"
                      "fuse: unknown option '--port'; did you mean '--port=VALUE'?\n");
}

// %{secret} stores a char * as %s does, and shares its ownership: the
// copy a parse stored is freed when the field is stored again, by a
// secret row or a %s row into it, and a default is never freed. Its
// value is any text, so no secret value is ever refused.
TEST(Kinds, SecretStoresAsAStringDoes) {
    struct rec {
        char *password;
        char *token;
    };
    static char fallback[] = "from-the-default";
    // clang-format off
    constexpr fuse_opt table[] = {
        VANTOK_OPT(rec, "password=%{secret}",             password),
        VANTOK_OPT_KIND(rec, "-k %{secret}", secret,      password),
        VANTOK_OPT(rec, "--password=%s",                  password),
        VANTOK_OPT_KIND(rec, "token=%{secret}", secret,   token),
        FUSE_OPT_END,
    };
    // clang-format on
    static_assert(table[1].value == VANTOK_KIND_CODE_secret && table[0].value == 0);
    rec r{fallback, nullptr};
    caller_args in({"prog", "-o", "password=one,token=a\\,b", "-k", "two", "--password=three",
                    "-kfour", "-o", "password=", "-o", "password", "/mnt"});
    ASSERT_EQ(fuse_opt_parse(&in.args, &r, table, nullptr), 0);
    EXPECT_STREQ(r.password, "");
    EXPECT_STREQ(r.token, "a,b");
    EXPECT_NE(r.password, fallback); // the default was replaced, not freed or written
    EXPECT_STREQ(fallback, "from-the-default");
    // A secret has no bare form: "password" alone matches no row.
    EXPECT_EQ(list_of(in.args), (strings{"prog", "-opassword", "/mnt"}));
    std::free(r.password);
    std::free(r.token);
    fuse_opt_free_args(&in.args);
}

} // namespace
