// opt_value_test.cpp - a file system's own table: templates that carry a
// value, options that take the next argument, the integer conversions at
// their range edges, the errors and their messages, who owns a %s string,
// malformed tables, and fuse_opt_match.

#include "mirror_table.h"
#include "test_support.h"

#include <algorithm>
#include <cfenv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <type_traits>

using namespace vantok_test;

namespace {

struct value_case {
    const char *name;
    std::vector<const char *> argv;
    int result;
    std::string record; // describe() of the record after the parse
    strings out;        // the output list on success
    strings calls;      // processor calls, "key:arg"
    std::string err;
};

// clang-format off
const value_case cases[] = {
    {"item_values", {"prog", "-o", "uid=1000,gid=100,cache_mb=4096"}, 0,
     "uid=1000 gid=100 cache_mb=4096", {"prog"}, {}, ""},
    {"item_value_is_unescaped", {"prog", "-o", "root=/srv/a\\,b"}, 0, "root=/srv/a,b", {"prog"}, {}, ""},
    {"long_option_value", {"prog", "--port=2222", "--verbose"}, 0, "port=2222 verbose=1", {"prog"}, {}, ""},
    {"spaced_value_apart", {"prog", "-p", "2222", "/mnt"}, 0, "port=2222", {"prog", "/mnt"},
     {"-2:/mnt"}, ""},
    {"spaced_value_joined", {"prog", "-p2222"}, 0, "port=2222", {"prog"}, {}, ""},
    {"next_argument_is_the_value_whatever_it_holds", {"prog", "-r", "-o", "-r", "--", "-t", "-5", "-v"}, 0,
     "root=-- verbose=1 timeout=-5", {"prog"}, {}, ""},
    {"last_value_wins", {"prog", "-o", "uid=1,root=/a", "-r", "/b", "-o", "uid=2", "--port=1", "-p3"}, 0,
     "uid=2 root=/b port=3", {"prog"}, {}, ""},
    {"octal_conversion", {"prog", "-o", "umask=027"}, 0, "umask=23", {"prog"}, {}, ""},
    {"field_and_keep_rows", {"prog", "-o", "ro,uid=7"}, 0, "uid=7 ro=1", {"prog", "-oro"}, {}, ""},
    {"key_row_checks_nothing_after_percent", {"prog", "-o", "exclude=*.tmp,exclude="}, 0, "",
     {"prog", "-oexclude=*.tmp,exclude="}, {"3:exclude=*.tmp", "3:exclude="}, ""},
    {"key_row_gets_spaced_value_joined", {"prog", "-u", "alice", "-ubob"}, 0, "", {"prog"},
     {"2:-ualice", "2:-ubob"}, ""},
    {"kept_spaced_option_stays_two_arguments", {"prog", "-l", "photos", "-lvideos"}, 0, "labelled=1",
     {"prog", "-l", "photos", "-lvideos"}, {"1:-lphotos", "1:-lvideos"}, ""},
    {"spaced_discard_drops_the_pair", {"prog", "-q", "x", "-qy", "/mnt"}, 0, "", {"prog", "/mnt"},
     {"-2:/mnt"}, ""},
    {"prefix_without_value_does_not_match", {"prog", "--port", "-o", "uid"}, 0, "",
     {"prog", "--port", "-ouid"}, {"-1:--port", "-1:uid"}, ""},
    {"whole_and_item_templates_stay_apart", {"prog", "-o", "-p5,--port=1", "uid=5"}, 0, "",
     {"prog", "-o-p5,--port=1", "uid=5"}, {"-1:-p5", "-1:--port=1", "-2:uid=5"}, ""},
    {"after_separator_nothing_is_matched", {"prog", "--", "-p", "1"}, 0, "", {"prog", "--", "-p", "1"},
     {"-2:-p", "-2:1"}, ""},
    {"missing_value_at_the_end", {"prog", "-v", "-p"}, -1, "verbose=1", {}, {},
     "fuse: missing argument after '-p'\n"},
    {"missing_value_of_a_key_row", {"prog", "-u"}, -1, "", {}, {}, "fuse: missing argument after '-u'\n"},
    {"invalid_item_value", {"prog", "-o", "gid=5,uid=abc,cache_mb=1"}, -1, "gid=5", {}, {},
     "fuse: invalid value in option 'uid=abc': not a number\n"},
    {"invalid_value_apart", {"prog", "-p", "99999999999"}, -1, "", {}, {},
     "fuse: invalid value in option '-p 99999999999': out of range for unsigned int\n"},
    {"invalid_value_joined", {"prog", "-p99999999999"}, -1, "", {}, {},
     "fuse: invalid value in option '-p99999999999': out of range for unsigned int\n"},
    {"empty_value", {"prog", "--port="}, -1, "", {}, {}, "fuse: invalid value in option '--port=': not a number\n"},
    {"negative_unsigned", {"prog", "-o", "uid=-1"}, -1, "", {}, {},
     "fuse: invalid value in option 'uid=-1': negative, but the field is unsigned\n"},
    {"stored_string_stays_on_failure", {"prog", "-r", "/kept", "-t", "soon"}, -1, "root=/kept", {}, {},
     "fuse: invalid value in option '-t soon': not a number\n"},
    {"processor_fails_on_joined_value", {"prog", "-u", "!fail"}, -1, "", {}, {"2:-u!fail"}, ""},
    {"null_value", {"prog", "-p", nullptr}, -1, "", {}, {},
     "fuse: invalid argument list: argument 2 is null\n"},
};
// clang-format on

void PrintTo(const value_case &c, std::ostream *os) {
    *os << c.name;
}

class ValueTable : public testing::TestWithParam<value_case> {};

TEST_P(ValueTable, Parses) {
    const value_case &tc = GetParam();
    caller_args in(tc.argv);
    strings calls;
    mirror_cfg cfg{};
    cfg.calls = &calls;
    int rc = 0;
    streams io = capture([&] { rc = fuse_opt_parse(&in.args, &cfg, mirror_opts, mirror_proc); });

    EXPECT_EQ(rc, tc.result);
    EXPECT_EQ(describe(cfg), tc.record);
    EXPECT_EQ(calls, tc.calls);
    EXPECT_EQ(io.err, tc.err);
    in.expect_untouched();
    std::free(cfg.root);
    if (rc != 0) {
        EXPECT_EQ(in.args.argv, in.ptrs.data());
        EXPECT_EQ(in.args.allocated, 0);
        return;
    }
    EXPECT_EQ(list_of(in.args), tc.out);
    expect_terminated(in.args);

    // The output means the same when parsed again with the table: it is
    // kept whole, and the processor sees nothing it was not shown before.
    strings again_calls;
    mirror_cfg again{};
    again.calls = &again_calls;
    fuse_args copy = {in.args.argc, in.args.argv, 0};
    ASSERT_EQ(fuse_opt_parse(&copy, &again, mirror_opts, mirror_proc), 0);
    EXPECT_EQ(list_of(copy), tc.out);
    for (const std::string &call : again_calls)
        EXPECT_NE(std::find(tc.calls.begin(), tc.calls.end(), call), tc.calls.end())
            << "second parse saw " << call;
    std::free(again.root);
    fuse_opt_free_args(&copy);
    fuse_opt_free_args(&in.args);
}

INSTANTIATE_TEST_SUITE_P(Values, ValueTable, testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A table sorts its rows into groups, which an argument scans, except
// that a group of seven rows or more is looked up in an index instead;
// a table of up to 64 rows keeps its groups as bits, a larger one as
// lists. All must parse alike. The first 16 rows of the table are parsed
// as they are; then with rows that match nothing crowding the groups of
// "uid=%u", "root=%s", "-p %u" and "--port=%u", so that the arguments of
// those rows are looked up in the index and the others are scanned; then
// both again after 60 more rows that match nothing, of every form, for
// more than 64 rows. Each must give the same result for every command
// line above.
TEST(Index, LargeTablesParseAsSmallOnes) {
    std::vector<fuse_opt> small(mirror_opts, mirror_opts + 16);
    std::vector<fuse_opt> crowded = small;
    std::vector<std::string> crowding;
    for (int row : {0, 2, 4, 5}) {
        std::string t = small[size_t(row)].templ;
        size_t at = t[0] != '-' ? 0 : t[1] == '-' ? 2 : 1; // the byte that picks the group
        for (int i = 0; i < 6; i++)
            crowding.push_back(t.substr(0, at + 1) + "\x01pad" + std::to_string(i));
    }
    for (const std::string &t : crowding)
        crowded.push_back(FUSE_OPT_KEY(t.c_str(), FUSE_OPT_KEY_DISCARD));
    std::vector<fuse_opt> large = small, crowded_large = crowded;
    static const char *const padding[] = {"\x01pad=%u", "-\x01pad",  "-\x01p %s",
                                          "\x01%s",     "-\x01pad=", "\x01pad"};
    for (int i = 0; i < 60; i++)
        for (std::vector<fuse_opt> *t : {&large, &crowded_large})
            t->push_back(FUSE_OPT_KEY(padding[i % 6], FUSE_OPT_KEY_DISCARD));
    std::vector<fuse_opt> *tables[] = {&small, &crowded, &large, &crowded_large};
    const char *const what[] = {"", ", crowded groups", ", large", ", large with crowded groups"};
    for (std::vector<fuse_opt> *t : tables)
        t->push_back(FUSE_OPT_END);
    for (const value_case &tc : cases) {
        std::string outcome[4];
        for (int t = 0; t < 4; t++) {
            caller_args in(tc.argv);
            strings calls;
            mirror_cfg cfg{};
            cfg.calls = &calls;
            int rc = 0;
            streams io = capture(
                [&] { rc = fuse_opt_parse(&in.args, &cfg, tables[t]->data(), mirror_proc); });
            outcome[t] = std::to_string(rc) + "|" + describe(cfg) + "|" + io.err;
            for (const std::string &c : calls)
                outcome[t] += "|" + c;
            if (rc == 0)
                for (const std::string &a : list_of(in.args))
                    outcome[t] += "|" + a;
            std::free(cfg.root);
            fuse_opt_free_args(&in.args);
        }
        for (int t = 1; t < 4; t++)
            EXPECT_EQ(outcome[t], outcome[0]) << tc.name << what[t];
    }
}

// Every row that matches takes effect in table order, whether the table
// is scanned or indexed, and whether a row is found by its key ("-t",
// "mode=") or met by every argument ("-t %d", "m%s"): the last store
// into a field wins, and the processor sees its rows in order.
TEST(Index, RowsTakeEffectInTableOrder) {
    struct order_rec {
        int t, mode;
        strings *calls;
    };
    // clang-format off
    std::vector<fuse_opt> table = {
        {"-t %d",  int(offsetof(order_rec, t)),    0},
        {"-t",     int(offsetof(order_rec, t)),    7},
        FUSE_OPT_KEY("-t", 1),
        FUSE_OPT_KEY("-t %s", 2),
        {"mode=",  int(offsetof(order_rec, mode)), 1},
        FUSE_OPT_KEY("m%s", 5),
        {"mode=",  int(offsetof(order_rec, mode)), 3},
        FUSE_OPT_KEY("mode=", 4),
    };
    // clang-format on
    auto proc = [](void *data, const char *arg, int key, fuse_args *) {
        static_cast<order_rec *>(data)->calls->push_back(std::to_string(key) + ":" + arg);
        return 0;
    };
    for (int indexed = 0; indexed < 2; indexed++) {
        std::vector<fuse_opt> t = table;
        if (indexed)
            for (int i = 0; i < 20; i++)
                t.push_back(FUSE_OPT_KEY(i % 2 ? "-\x01pad" : "\x01pad%s", FUSE_OPT_KEY_DISCARD));
        t.push_back(FUSE_OPT_END);
        strings calls;
        order_rec r{0, 0, &calls};
        caller_args in({"prog", "-t", "5", "-o", "mode=fast"});
        ASSERT_EQ(fuse_opt_parse(&in.args, &r, t.data(), proc), 0);
        EXPECT_EQ(r.t, 7) << "indexed " << indexed; // "-t %d" stored 5, then "-t" 7
        EXPECT_EQ(r.mode, 3) << "indexed " << indexed;
        EXPECT_EQ(calls, (strings{"1:-t", "2:-t5", "5:mode=fast", "4:mode=fast"}))
            << "indexed " << indexed;
        fuse_opt_free_args(&in.args);
    }
}

// A template too short to name a group ("%s", "-%s", "--%s") is met by
// every argument of its kind; a group crowded in one kind alone is looked
// up in the index while the other kind is scanned.
TEST(Index, ShortTemplatesAndGroupsCrowdedInOneKind) {
    struct numbers {
        unsigned n[8];
    };
    std::vector<std::string> long_templs, item_templs;
    for (int i = 1; i <= 7; i++) {
        long_templs.push_back("--opt" + std::to_string(i) + "=%u");
        item_templs.push_back("opt" + std::to_string(i) + "=%u");
    }
    auto numbered = [](const std::vector<std::string> &templs) {
        std::vector<fuse_opt> rows;
        for (size_t i = 0; i < templs.size(); i++)
            rows.push_back(
                {templs[i].c_str(), int(offsetof(numbers, n) + (i + 1) * sizeof(unsigned)), 0});
        return rows;
    };
    const fuse_opt items = FUSE_OPT_KEY("%s", FUSE_OPT_KEY_DISCARD);
    const fuse_opt options = FUSE_OPT_KEY("-%s", FUSE_OPT_KEY_DISCARD);
    const fuse_opt long_options = FUSE_OPT_KEY("--%s", FUSE_OPT_KEY_DISCARD);
    struct group_case {
        const char *name;
        std::vector<fuse_opt> rows;
        std::vector<const char *> argv;
        strings out;
        std::vector<unsigned> n; // n[1] to n[7] after the parse
    };
    // clang-format off
    const group_case group_cases[] = {
        {"short_templates", {items, options, long_options},
         {"prog", "-o", "foo,bar", "-x", "--long"}, {"prog"}, {0, 0, 0, 0, 0, 0, 0}},
        {"items_only", {items}, {"prog", "-o", "foo,bar", "-x", "--long"},
         {"prog", "-x", "--long"}, {0, 0, 0, 0, 0, 0, 0}},
        {"options_only", {options}, {"prog", "-o", "foo", "-x", "--long"},
         {"prog", "-ofoo"}, {0, 0, 0, 0, 0, 0, 0}},
        {"long_options_only", {long_options}, {"prog", "-x", "--long", "-o", "foo"},
         {"prog", "-x", "-ofoo"}, {0, 0, 0, 0, 0, 0, 0}},
        {"long_options_crowded", numbered(long_templs),
         {"prog", "--opt3=5", "--opt7=1", "-o", "opt3=6"}, {"prog", "-oopt3=6"}, {0, 0, 5, 0, 0, 0, 1}},
        {"items_crowded", numbered(item_templs),
         {"prog", "-o", "opt3=5,opt7=1", "--opt3=6"}, {"prog", "--opt3=6"}, {0, 0, 5, 0, 0, 0, 1}},
    };
    // clang-format on
    for (const group_case &c : group_cases) {
        std::vector<fuse_opt> table = c.rows;
        table.push_back(FUSE_OPT_END);
        numbers r{};
        caller_args in(c.argv);
        ASSERT_EQ(fuse_opt_parse(&in.args, &r, table.data(), nullptr), 0) << c.name;
        EXPECT_EQ(list_of(in.args), c.out) << c.name;
        EXPECT_EQ(std::vector<unsigned>(r.n + 1, r.n + 8), c.n) << c.name;
        fuse_opt_free_args(&in.args);
    }
}

// "%s" and "-%s" name no group: every argument of their kind meets
// them, whatever group its first byte puts it in, in a table scanned by
// groups, in one with a crowded group, and in one too large for the stack.
TEST(Index, ShortTemplatesMeetArgumentsOfEveryGroup) {
    std::string items;
    std::vector<std::string> options;
    // '@' to '_' are 32 bytes in a row: every group, of items, of options
    // and of long options.
    for (char c = '@'; c <= '_'; c++) {
        std::string name = std::string(c == '\\' ? "\\\\" : std::string(1, c)) + "x";
        items += (items.empty() ? "" : ",") + name;
        options.push_back(std::string("-") + c + "x");
        options.push_back(std::string("--") + c + "x");
    }
    std::vector<std::string> filler;
    for (int i = 0; i < 80; i++)
        filler.push_back("opt" + std::to_string(i) + "=%u");
    struct seen {
        strings items, options;
    };
    auto proc = [](void *data, const char *arg, int key, fuse_args *) {
        auto s = static_cast<seen *>(data);
        (key == 1 ? s->items : s->options).push_back(arg);
        return key == 1 || key == 2 ? 0 : 1;
    };
    for (size_t fill : {size_t(0), size_t(7), size_t(80)}) {
        std::vector<fuse_opt> table;
        for (size_t i = 0; i < fill; i++)
            table.push_back(FUSE_OPT_KEY(filler[i].c_str(), 3));
        table.push_back(FUSE_OPT_KEY("%s", 1));
        table.push_back(FUSE_OPT_KEY("-%s", 2));
        table.push_back(FUSE_OPT_END);
        std::vector<const char *> argv = {"prog", "-o", items.c_str()};
        for (const std::string &o : options)
            argv.push_back(o.c_str());
        caller_args in(argv);
        seen s;
        ASSERT_EQ(fuse_opt_parse(&in.args, &s, table.data(), proc), 0) << fill;
        EXPECT_EQ(list_of(in.args), strings{"prog"}) << fill;
        ASSERT_EQ(s.items.size(), 32u) << fill;
        EXPECT_EQ(s.items.front(), "@x");
        EXPECT_EQ(s.items[28], "\\x");
        EXPECT_EQ(s.options, strings(options.begin(), options.end())) << fill;
        fuse_opt_free_args(&in.args);
    }
}

// ---- conversions ----

// Wide enough for one past either end of every field type.
__extension__ typedef __int128 wide;
__extension__ typedef unsigned __int128 uwide;

// Parses "-o v=TEXT" with the one row "v=%DIRECTIVE" into a T that starts as
// 0x5a bytes, and checks the result against `expected`, or, when that is
// nullopt, that the value is refused for the reason `why`.
template <typename V> struct not_deduced { using type = V; };

template <typename T, typename V = wide>
void expect_conversion(const std::string &directive, const std::string &text,
                       std::optional<typename not_deduced<V>::type> expected,
                       const std::string &why = "") {
    std::string templ = "v=%" + directive, item = "v=" + text;
    const fuse_opt table[] = {
        {templ.c_str(), 0, 0},
        FUSE_OPT_END
    };
    T field, sentinel;
    std::memset(&field, 0x5a, sizeof field);
    std::memset(&sentinel, 0x5a, sizeof sentinel);
    caller_args in({"prog", "-o", item.c_str()});
    int rc = 0;
    streams io = capture([&] { rc = fuse_opt_parse(&in.args, &field, table, nullptr); });
    std::string where = "%" + directive + " of '" + text + "'";
    if (expected) {
        EXPECT_EQ(rc, 0) << where;
        EXPECT_TRUE(V(field) == *expected) << where << " stored " << (long double)field;
        EXPECT_EQ(io.err, "") << where;
    } else {
        EXPECT_EQ(rc, -1) << where;
        EXPECT_EQ(std::memcmp(&field, &sentinel, sizeof field), 0) << where << " changed the field";
        EXPECT_EQ(io.err, "fuse: invalid value in option '" + item + "': " + why + "\n") << where;
    }
    fuse_opt_free_args(&in.args);
}

std::string in_base(wide v, int base) {
    bool negative = v < 0;
    uwide n = negative ? -(uwide)v : (uwide)v;
    std::string s;
    do {
        s.insert(s.begin(), "0123456789abcdef"[int(n % unsigned(base))]);
        n /= unsigned(base);
    } while (n);
    return negative ? "-" + s : s;
}

// The range edges of one length modifier: its signed type under d and i,
// its unsigned type under u, o and x.
template <typename S, typename U>
void expect_range(const std::string &len, const std::string &signed_name,
                  const std::string &unsigned_name) {
    static_assert(std::is_signed_v<S> && std::is_unsigned_v<U> && sizeof(S) == sizeof(U));
    const wide smin = std::numeric_limits<S>::min(), smax = std::numeric_limits<S>::max();
    const wide umax = std::numeric_limits<U>::max();
    const std::string negative = "negative, but the field is unsigned";
    for (const char *conv : {"d", "i"}) {
        std::string directive = len + conv, range = "out of range for " + signed_name;
        expect_conversion<S>(directive, in_base(smin, 10), smin);
        expect_conversion<S>(directive, in_base(smax, 10), smax);
        expect_conversion<S>(directive, in_base(smin - 1, 10), std::nullopt, range);
        expect_conversion<S>(directive, in_base(smax + 1, 10), std::nullopt, range);
        expect_conversion<S>(directive, "-0", 0);
    }
    for (auto [conv, base] : {
             std::pair{"u", 10},
             {"o", 8 },
             {"x", 16}
    }) {
        std::string directive = len + conv, range = "out of range for " + unsigned_name;
        expect_conversion<U>(directive, in_base(umax, base), umax);
        expect_conversion<U>(directive, in_base(umax + 1, base), std::nullopt, range);
        expect_conversion<U>(directive, "0", 0);
        expect_conversion<U>(directive, "-1", std::nullopt, negative);
        expect_conversion<U>(directive, "-0", std::nullopt, negative);
        expect_conversion<U>(directive, "-" + in_base(umax + 1, base), std::nullopt, negative);
    }
}

TEST(Conversion, EveryWidthTakesItsWholeRangeAndNothingBeyond) {
    expect_range<signed char, unsigned char>("hh", "signed char", "unsigned char");
    expect_range<short, unsigned short>("h", "short", "unsigned short");
    expect_range<int, unsigned>("", "int", "unsigned int");
    expect_range<long, unsigned long>("l", "long", "unsigned long");
    expect_range<long long, unsigned long long>("ll", "long long", "unsigned long long");
    expect_range<intmax_t, uintmax_t>("j", "intmax_t", "uintmax_t");
    expect_range<std::make_signed_t<size_t>, size_t>("z", "ptrdiff_t", "size_t");
    expect_range<ptrdiff_t, std::make_unsigned_t<ptrdiff_t>>("t", "ptrdiff_t", "size_t");
}

TEST(Conversion, ReadsTheWholeValueInItsBase) {
    const char *nan = "not a number", *noct = "not an octal number",
               *nhex = "not a hexadecimal number";
    struct row {
        const char *directive, *text;
        std::optional<long long> expected;
        const char *why;
    };
    const row rows[] = {
        {"d", "42",    42,           ""  },
        {"d", "+42",   42,           ""  },
        {"d", "-42",   -42,          ""  },
        {"d", "012",   12,           ""  },
        {"d", "0x1",   std::nullopt, nan },
        {"d", "",      std::nullopt, nan },
        {"d", " 1",    std::nullopt, nan },
        {"d", "1 ",    std::nullopt, nan },
        {"d", "1a",    std::nullopt, nan },
        {"d", "--1",   std::nullopt, nan },
        {"d", "+-1",   std::nullopt, nan },
        {"d", "-",     std::nullopt, nan },
        {"d", "1.5",   std::nullopt, nan },
        {"i", "0x1f",  31,           ""  },
        {"i", "0X1F",  31,           ""  },
        {"i", "017",   15,           ""  },
        {"i", "0",     0,            ""  },
        {"i", "08",    std::nullopt, nan },
        {"i", "-0x10", -16,          ""  },
        {"i", "-017",  -15,          ""  },
        {"i", "0x",    std::nullopt, nan },
        {"u", "+7",    7,            ""  },
        {"u", "1e3",   std::nullopt, nan },
        {"u", "-x",    std::nullopt, nan },
        {"o", "17",    15,           ""  },
        {"o", "017",   15,           ""  },
        {"o", "8",     std::nullopt, noct},
        {"o", "0x1",   std::nullopt, noct},
        {"o", "",      std::nullopt, noct},
        {"x", "ff",    255,          ""  },
        {"x", "0xff",  255,          ""  },
        {"x", "0XFF",  255,          ""  },
        {"x", "0x",    std::nullopt, nhex},
        {"x", "g",     std::nullopt, nhex},
        {"x", "0x-1",  std::nullopt, nhex},
    };
    for (const row &r : rows) {
        std::optional<wide> want;
        if (r.expected) want = *r.expected;
        if (r.directive[0] == 'd' || r.directive[0] == 'i')
            expect_conversion<int>(r.directive, r.text, want, r.why);
        else
            expect_conversion<unsigned>(r.directive, r.text, want, r.why);
    }
}

// Floating values are decimal with '.' as the point, whole, finite, and
// not so small that they would round to zero.
TEST(Conversion, ReadsFloatingValues) {
    const char *nan = "not a number";
    struct row {
        const char *text;
        std::optional<long double> expected; // as a double would hold it
        const char *why;
    };
    const row rows[] = {
        {"1.5",       1.5L,         "" },
        {".5",        0.5L,         "" },
        {"5.",        5.0L,         "" },
        {"1e3",       1000.0L,      "" },
        {"2.5E-1",    0.25L,        "" },
        {"+3",        3.0L,         "" },
        {"-0.125",    -0.125L,      "" },
        {"0",         0.0L,         "" },
        {"-0.0e5",    0.0L,         "" },
        {"007.50",    7.5L,         "" },
        {"1e+2",      100.0L,       "" },
        {"",          std::nullopt, nan},
        {".",         std::nullopt, nan},
        {"+",         std::nullopt, nan},
        {"-.e1",      std::nullopt, nan},
        {"1e",        std::nullopt, nan},
        {"1e+",       std::nullopt, nan},
        {"e3",        std::nullopt, nan},
        {" 1.5",      std::nullopt, nan},
        {"1.5 ",      std::nullopt, nan},
        {"1.5.2",     std::nullopt, nan},
        {"nan",       std::nullopt, nan},
        {"inf",       std::nullopt, nan},
        {"-infinity", std::nullopt, nan},
        {"0x1p3",     std::nullopt, nan},
        {"1.5f",      std::nullopt, nan},
        {"++1",       std::nullopt, nan},
    };
    for (const row &r : rows)
        for (const char *conv : {"lf", "le", "lg", "la", "lF", "lE", "lG", "lA"})
            expect_conversion<double, long double>(conv, r.text, r.expected, r.why);
    // Each width, at its own edges: out of range is an overflow, or a
    // non-zero value that would round to zero; a subnormal one is kept.
    struct edge {
        const char *directive, *text;
        bool ok;
        const char *type;
    };
    const edge edges[] = {
        {"f",  "3e38",     true,  "float"      },
        {"f",  "4e38",     false, "float"      },
        {"f",  "1e-40",    true,  "float"      },
        {"f",  "1e-50",    false, "float"      },
        {"lf", "1e308",    true,  "double"     },
        {"lf", "1e309",    false, "double"     },
        {"lf", "-1e309",   false, "double"     },
        {"lf", "1e-310",   true,  "double"     },
        {"lf", "1e-400",   false, "double"     },
        {"lf", "0e-400",   true,  "double"     },
        {"Lf", "1e4000",   true,  "long double"},
        {"Lf", "1e-4940",  true,  "long double"},
        {"Lf", "-4e-4951", true,  "long double"},
        {"Lf", "1e5000",   false, "long double"},
        {"Lf", "1e-5000",  false, "long double"},
    };
    for (const edge &e : edges) {
        std::string why = e.ok ? "" : std::string("out of range for ") + e.type;
        std::string d = e.directive;
        long double want = std::strtold(e.text, nullptr);
        if (d == "f")
            expect_conversion<float, float>(
                d, e.text, e.ok ? std::optional<float>(float(want)) : std::nullopt, why);
        else if (d == "lf")
            expect_conversion<double, double>(
                d, e.text, e.ok ? std::optional<double>(double(want)) : std::nullopt, why);
        else
            expect_conversion<long double, long double>(
                d, e.text, e.ok ? std::optional<long double>(want) : std::nullopt, why);
    }
}

// Short decimals take a quicker way than long ones; both must give the
// correctly rounded value, as strtof and strtod do in the C locale. The
// mantissas reach the edges of float's and double's exact integers, and
// the point moves from none to past the powers of ten each holds exactly.
TEST(Conversion, ShortAndLongDecimalsRoundAlike) {
    const char *mantissas[] = {"0",
                               "1",
                               "7",
                               "99",
                               "12345",
                               "16777215",
                               "16777216",
                               "16777217",
                               "33554433",
                               "123456789",
                               "4294967297",
                               "9007199254740991",
                               "9007199254740992",
                               "9007199254740993",
                               "123456789012345678"};
    for (const char *m : mantissas)
        for (size_t point = 0; point <= 25; point++)
            for (const char *sign : {"", "-", "+"}) {
                std::string digits = m;
                while (digits.size() < point)
                    digits.insert(0, "0");
                std::string text = sign + (point ? digits.substr(0, digits.size() - point) + "." +
                                                       digits.substr(digits.size() - point)
                                                 : digits);
                expect_conversion<float, float>("f", text, std::strtof(text.c_str(), nullptr));
                expect_conversion<double, double>("lf", text, std::strtod(text.c_str(), nullptr));
            }
}

// A program may have called fesetround: a text still gives the value
// nearest to it, the one strtof, strtod and strtold give under the
// default mode, and the program's mode is left as it was. Short texts,
// long ones and ones with an exponent take different ways; the range
// edges must not move either (rounded down, 1e5000 would be the largest
// long double, and rounded up, 1e-5000 the smallest).
TEST(Conversion, ValuesAreReadToNearestWhateverTheRoundingMode) {
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    ASSERT_EQ(std::strtod("0.3", nullptr), 0x1.3333333333333p-2);
    const char *const texts[] = {"0.3",  "0.30000000000000000000000000000000000001",
                                 "3e-1", "0.1",
                                 "-0.7", "0.1000000000000000000000000000000000000000001"};
    struct edge {
        const char *directive, *text, *type;
    };
    const edge edges[] = {
        {"f",  "4e38",    "float"      },
        {"f",  "1e-50",   "float"      },
        {"lf", "1e309",   "double"     },
        {"lf", "1e-400",  "double"     },
        {"Lf", "1e5000",  "long double"},
        {"Lf", "1e-5000", "long double"},
    };
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        for (const char *text : texts) {
            const float f = std::strtof(text, nullptr);
            const double d = std::strtod(text, nullptr);
            const long double ld = std::strtold(text, nullptr);
            ASSERT_EQ(std::fesetround(mode), 0);
            expect_conversion<float, float>("f", text, f);
            expect_conversion<double, double>("lf", text, d);
            expect_conversion<long double, long double>("Lf", text, ld);
            EXPECT_EQ(std::fegetround(), mode) << text;
            std::fesetround(FE_TONEAREST);
        }
        for (const edge &e : edges) {
            std::string why = std::string("out of range for ") + e.type;
            ASSERT_EQ(std::fesetround(mode), 0);
            if (e.directive[0] == 'f')
                expect_conversion<float, float>(e.directive, e.text, std::nullopt, why);
            else if (e.directive[0] == 'l')
                expect_conversion<double, double>(e.directive, e.text, std::nullopt, why);
            else
                expect_conversion<long double, long double>(e.directive, e.text, std::nullopt, why);
            EXPECT_EQ(std::fegetround(), mode) << e.text;
            std::fesetround(FE_TONEAREST);
        }
    }
}

// "-0" is a negative zero, whichever way it is read.
TEST(Conversion, NegativeZeroKeepsItsSign) {
    for (const char *text : {"-0", "-.0", "-0.0e5", "-0.000000000000000000000000000000000"}) {
        std::string item = std::string("z=") + text;
        struct zeros {
            float f;
            double d;
            long double ld;
        } z{1, 1, 1};
        const fuse_opt table[] = {
            {"z=%f",  int(offsetof(zeros, f)),  0},
            {"z=%lf", int(offsetof(zeros, d)),  0},
            {"z=%Lf", int(offsetof(zeros, ld)), 0},
            FUSE_OPT_END,
        };
        caller_args in({"prog", "-o", item.c_str()});
        ASSERT_EQ(fuse_opt_parse(&in.args, &z, table, nullptr), 0) << text;
        EXPECT_TRUE(z.f == 0 && std::signbit(z.f)) << text;
        EXPECT_TRUE(z.d == 0 && std::signbit(z.d)) << text;
        EXPECT_TRUE(z.ld == 0 && std::signbit(z.ld)) << text;
        fuse_opt_free_args(&in.args);
    }
}

TEST(Conversion, ValuesAreCheckedEvenWithoutARecord) {
    caller_args good({"prog", "-p", "12", "-r", "/x"});
    ASSERT_EQ(fuse_opt_parse(&good.args, nullptr, mirror_opts, nullptr), 0);
    EXPECT_EQ(list_of(good.args), strings{"prog"});
    fuse_opt_free_args(&good.args);

    caller_args bad({"prog", "-p", "x"});
    streams io =
        capture([&] { EXPECT_EQ(fuse_opt_parse(&bad.args, nullptr, mirror_opts, nullptr), -1); });
    EXPECT_EQ(io.err, "fuse: invalid value in option '-p x': not a number\n");
}

// ---- who owns a %s string ----

TEST(StringField, RepeatedValueFreesOnlyTheParsesOwnCopies) {
    // A literal default must not be freed: doing so would crash, or be
    // reported by the sanitizer and memcheck runs; nor may the copies
    // made for the first two values leak there.
    mirror_cfg cfg{};
    cfg.root = const_cast<char *>("/default");
    caller_args in({"prog", "-o", "root=/a", "-r", "/b", "-o", "root=/c"});
    ASSERT_EQ(fuse_opt_parse(&in.args, &cfg, mirror_opts, nullptr), 0);
    EXPECT_STREQ(cfg.root, "/c");
    std::free(cfg.root);
    fuse_opt_free_args(&in.args);
}

TEST(StringField, CallersOwnStringIsLeftToTheCaller) {
    char *mine = strdup("/mine");
    mirror_cfg cfg{};
    cfg.root = mine;
    caller_args in({"prog", "-r", "/new"});
    ASSERT_EQ(fuse_opt_parse(&in.args, &cfg, mirror_opts, nullptr), 0);
    EXPECT_STREQ(cfg.root, "/new");
    EXPECT_STREQ(mine, "/mine"); // still the caller's, still alive
    std::free(mine);
    std::free(cfg.root);
    fuse_opt_free_args(&in.args);
}

// Three %s rows into one field: each parse frees the copies it replaced,
// so ten thousand leave nothing behind but the last value, which the
// caller frees (the sanitizer builds' leak checker counts the rest).
TEST(StringField, ThreeRowsIntoOneFieldLeakNothing) {
    struct one {
        char *s;
    };
    const fuse_opt table[] = {
        {"a=%s",   offsetof(one, s), 0},
        {"-b %s",  offsetof(one, s), 0},
        {"--c=%s", offsetof(one, s), 0},
        FUSE_OPT_END
    };
    for (int i = 0; i < 10000; i++) {
        one r{nullptr};
        const std::string last = "--c=" + std::to_string(i);
        caller_args in({"prog", "-o", "a=1,a=2", "-b", "3", "--c=4", "-b5", "-oa=6", last.c_str()});
        ASSERT_EQ(fuse_opt_parse(&in.args, &r, table, nullptr), 0);
        ASSERT_STREQ(r.s, last.c_str() + 4);
        std::free(r.s);
        fuse_opt_free_args(&in.args);
    }
}

int resetting_proc(void *data, const char *, int key, fuse_args *) {
    // A processor that puts a literal into the field between two stores,
    // freeing the copy it replaces: the parse must not free the literal.
    if (key == KEY_USER) {
        auto cfg = static_cast<mirror_cfg *>(data);
        std::free(cfg->root);
        cfg->root = const_cast<char *>("/from-processor");
        return 0;
    }
    return 1;
}

TEST(StringField, LiteralPutThereByTheProcessorIsNotFreed) {
    mirror_cfg cfg{};
    caller_args in({"prog", "-r", "/a", "-u", "x", "-r", "/b"});
    ASSERT_EQ(fuse_opt_parse(&in.args, &cfg, mirror_opts, resetting_proc), 0);
    EXPECT_STREQ(cfg.root, "/b");
    std::free(cfg.root);
    fuse_opt_free_args(&in.args);
}

// ---- tables that cannot be served ----

TEST(BadTemplate, FailsBeforeAnythingChanges) {
    struct row {
        const char *templ, *why;
    };
    const row rows[] = {
        {"mode=%c",                 "unsupported conversion; use %s, an integer or a floating conversion"},
        {"size=%hf",                "unsupported conversion; use %s, an integer or a floating conversion"},
        {"size=%Ld",                "unsupported conversion; use %s, an integer or a floating conversion"},
        {"n=%n",                    "unsupported conversion; use %s, an integer or a floating conversion"},
        {"set=%[a-z]",              "unsupported conversion; use %s, an integer or a floating conversion"},
        {"w=%5d",                   "unsupported conversion; use %s, an integer or a floating conversion"},
        {"wide=%ls",                "unsupported conversion; use %s, an integer or a floating conversion"},
        {"pct=%%",                  "unsupported conversion; use %s, an integer or a floating conversion"},
        {"pair=%d,%d",              "more than one conversion"                                           },
        {"two=%d%u",                "more than one conversion"                                           },
        {"unit=%dk",                "text after the conversion"                                          },
        {"end=%",                   "a conversion must follow '%'"                                       },
        {"-x %s and %s",            "more than one conversion"                                           },
        {"v=%{sise}",               "unknown kind 'sise'"                                                },
        {"v=%{}",                   "unknown kind ''"                                                    },
        {"v=%{size",                "unknown kind 'size'"                                                },
        {"v=%{Size}",               "unknown kind 'Size'"                                                },
        {"v=%{bool:0..1}",          "unknown kind 'bool:0..1'"                                           },
        {"v=%{auto}",               "unknown kind 'auto'"                                                },
        {"v=%{a|b c}",              "unknown kind 'a|b c'"                                               },
        {"v=%{a||b}",               "unknown kind 'a||b'"                                                },
        {"v=%{auto|}",              "a choice needs two names"                                           },
        {"v=%{|}",                  "a choice needs two names"                                           },
        {"v=%{on|off|on}",          "'on' is named twice"                                                },
        {"v=%{int:}",               "bad bound ''"                                                       },
        {"v=%{int:..}",             "bad bound '..'"                                                     },
        {"v=%{int:5}",              "bad bound '5'"                                                      },
        {"v=%{size:1.5K..}",        "bad bound '1.5K'"                                                   },
        {"v=%{int:1..99999999999}", "bad bound '99999999999'"                                            },
        {"v=%{size:..16E}",         "bad bound '16E'"                                                    },
        {"v=%{seconds:1..5min}",    "bad bound '5min'"                                                   },
        {"v=%{int:5..1}",           "the low bound is above the high one"                                },
        {"v=%{seconds:1...2}",      "the low bound is above the high one"                                },
        {"v=%{size:1G..4K}",        "the low bound is above the high one"                                },
        {"v=%{size}B",              "text after the conversion"                                          },
        {"v=%{size}%d",             "more than one conversion"                                           },
    };
    for (const row &r : rows) {
        // The bad row comes last, after rows the command line matches.
        const fuse_opt table[] = {
            {"uid=%u", int(offsetof(mirror_cfg, uid)),  0},
            FUSE_OPT_KEY("-v", 9),
            {r.templ,  int(offsetof(mirror_cfg, port)), 0},
            FUSE_OPT_END,
        };
        strings calls;
        mirror_cfg cfg{};
        cfg.calls = &calls;
        caller_args in({"prog", "-o", "uid=5", "-v"});
        int rc = 0;
        streams io = capture([&] { rc = fuse_opt_parse(&in.args, &cfg, table, mirror_proc); });
        EXPECT_EQ(rc, -1) << r.templ;
        EXPECT_EQ(io.err,
                  std::string("fuse: invalid option template '") + r.templ + "': " + r.why + "\n");
        EXPECT_EQ(describe(cfg), "") << r.templ;
        EXPECT_EQ(calls, strings{}) << r.templ;
        EXPECT_EQ(in.args.argv, in.ptrs.data());
        in.expect_untouched();
    }
}

// VANTOK_OPT_KIND puts its kind's code into `value`, which C cannot
// check against the template; the parser does. 0 is not checked.
TEST(BadTemplate, KindRowMadeForAnotherKind) {
    struct row {
        int value;
        const char *why;
    };
    const row rows[] = {
        {VANTOK_KIND_CODE_size, "the row is made for the kind 'size', which its template does not "
                                "end in"},
        {9,                     "its value is the code of no kind"     },
        {-1,                    "its value is the code of no kind"     },
    };
    for (const row &r : rows) {
        const fuse_opt table[] = {
            {"cache=%{none|auto}", 0, r.value},
            FUSE_OPT_END
        };
        caller_args in({"prog", "-o", "cache=auto"});
        int rc = 0, field = -1;
        streams io = capture([&] { rc = fuse_opt_parse(&in.args, &field, table, nullptr); });
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(field, -1);
        EXPECT_EQ(io.err, std::string("fuse: invalid option template 'cache=%{none|auto}': ") +
                              r.why + "\n");
    }
    const fuse_opt right[] = {
        {"cache=%{none|auto}", 0, VANTOK_KIND_CODE_choice},
        {"--flush=%{bool}",    4, 0                      },
        FUSE_OPT_END
    };
    caller_args in({"prog", "-o", "cache=auto", "--flush"});
    int fields[2] = {-1, -1};
    ASSERT_EQ(fuse_opt_parse(&in.args, fields, right, nullptr), 0);
    EXPECT_EQ(fields[0], 1);
    EXPECT_EQ(fields[1], 1);
    fuse_opt_free_args(&in.args);
}

TEST(BadTemplate, KeyRowsAndFieldRowsWithoutConversionAreNotChecked) {
    const fuse_opt table[] = {
        FUSE_OPT_KEY("size=%f", 4), // the processor reads it as it likes
        FUSE_OPT_KEY("-z %d%d", 5),
        {"flag", int(offsetof(mirror_cfg, verbose)), 3},
        FUSE_OPT_END,
    };
    strings calls;
    mirror_cfg cfg{};
    cfg.calls = &calls;
    caller_args in({"prog", "-o", "size=1.5,flag", "-z", "7"});
    ASSERT_EQ(fuse_opt_parse(&in.args, &cfg, table, mirror_proc), 0);
    EXPECT_EQ(calls, (strings{"4:size=1.5", "5:-z7"}));
    EXPECT_EQ(cfg.verbose, 3);
    fuse_opt_free_args(&in.args);
}

TEST(Template, OptionsStartingWithDashOAreListsSoSuchTemplatesNeverMatch) {
    const fuse_opt table[] = {
        {"-oops", int(offsetof(mirror_cfg, verbose)), 1},
        FUSE_OPT_END
    };
    mirror_cfg cfg{};
    caller_args in({"prog", "-oops"});
    ASSERT_EQ(fuse_opt_parse(&in.args, &cfg, table, nullptr), 0);
    EXPECT_EQ(cfg.verbose, 0);
    EXPECT_EQ(list_of(in.args), (strings{"prog", "-oops"}));
    fuse_opt_free_args(&in.args);
}

TEST(Template, LargeTableIsServed) {
    // More rows than the parser keeps on its stack.
    std::vector<std::string> templs;
    for (int i = 0; i < 100; i++)
        templs.push_back("opt" + std::to_string(i) + "=%u");
    std::vector<fuse_opt> table;
    for (const std::string &t : templs)
        table.push_back({t.c_str(), int(offsetof(mirror_cfg, uid)), 0});
    table.push_back({"-r %s", int(offsetof(mirror_cfg, root)), 0});
    table.push_back(FUSE_OPT_END);
    mirror_cfg cfg{};
    caller_args in({"prog", "-o", "opt0=1,opt99=99", "-r", "/a", "-r", "/b"});
    ASSERT_EQ(fuse_opt_parse(&in.args, &cfg, table.data(), nullptr), 0);
    EXPECT_EQ(describe(cfg), "uid=99 root=/b");
    std::free(cfg.root);
    fuse_opt_free_args(&in.args);
}

// ---- fuse_opt_match ----

TEST(OptMatch, AnswersAsTheParserMatches) {
    struct row {
        const char *opt;
        int expected;
    };
    const row rows[] = {
        {"uid=5",     1},
        {"uid=",      1},
        {"uid",       0},
        {"-uid=5",    1}, // "-u %s", joined
        {"-p",        1},
        {"-p22",      1},
        {"--port=1",  1},
        {"--port",    0},
        {"ro",        1},
        {"-ro",       1},
        {"rw",        0},
        {"exclude=a", 1},
        {"-l",        1},
        {"-lname",    1},
        {"-v",        1},
        {"-vv",       0},
        {"--verbose", 1},
        {"-o",        0},
        {"",          0},
        {"root",      0},
        {"uidx=3",    0},
        {"ro,rw",     0}, // one item, never split into "ro" and "rw"
    };
    for (const row &r : rows)
        EXPECT_EQ(fuse_opt_match(mirror_opts, r.opt), r.expected) << r.opt;
    EXPECT_EQ(fuse_opt_match(mirror_opts, nullptr), 0);
    EXPECT_EQ(fuse_opt_match(nullptr, "ro"), 0);
}

// The parser never matches a row against "-", "--" or an "-o" list, so
// neither does fuse_opt_match, whatever the table holds.
TEST(OptMatch, NeverMatchesWhatTheParserNeverMatches) {
    const fuse_opt table[] = {
        FUSE_OPT_KEY("-ofoo", 1), FUSE_OPT_KEY("-o %s", 2), FUSE_OPT_KEY("-o", 3),
        FUSE_OPT_KEY("-", 4),     FUSE_OPT_KEY("--", 5),    FUSE_OPT_KEY("-%s", 6),
        FUSE_OPT_KEY("%s", 7),    FUSE_OPT_KEY("", 8),      FUSE_OPT_END,
    };
    for (const char *opt : {"-ofoo", "-o", "-oa", "-o foo", "-", "--", ""})
        EXPECT_EQ(fuse_opt_match(table, opt), 0) << opt;
    EXPECT_EQ(fuse_opt_match(table, "-x"), 1); // "-%s" still matches other options
    EXPECT_EQ(fuse_opt_match(table, "x"), 1);  // and "%s" other items
    // An item row matches any item, and never a whole option.
    const fuse_opt items[] = {FUSE_OPT_KEY("%s", 7), FUSE_OPT_END};
    EXPECT_EQ(fuse_opt_match(items, "-x"), 0);
    EXPECT_EQ(fuse_opt_match(items, "x"), 1);
}

// A "NAME=" row matches NAME= and what follows, never a longer name that
// starts with NAME: whether the table is scanned or indexed, and in
// fuse_opt_match.
TEST(Template, PrefixRowDoesNotMatchALongerName) {
    struct rec {
        int uid, b;
    };
    std::vector<fuse_opt> table = {
        {"uid=", int(offsetof(rec, uid)), 1},
        {"-b=",  int(offsetof(rec, b)),   1},
    };
    for (int indexed = 0; indexed < 2; indexed++) {
        std::vector<fuse_opt> t = table;
        if (indexed)
            for (int i = 0; i < 40; i++)
                t.push_back(FUSE_OPT_KEY(i % 2 ? "-\x01pad=" : "\x01pad=", FUSE_OPT_KEY_DISCARD));
        t.push_back(FUSE_OPT_END);
        rec r{};
        caller_args in({"prog", "-o", "uidx=3,uid", "-bx=1", "-b"});
        ASSERT_EQ(fuse_opt_parse(&in.args, &r, t.data(), nullptr), 0);
        EXPECT_EQ(r.uid, 0) << "indexed " << indexed;
        EXPECT_EQ(r.b, 0) << "indexed " << indexed;
        EXPECT_EQ(list_of(in.args), (strings{"prog", "-ouidx=3,uid", "-bx=1", "-b"}));
        fuse_opt_free_args(&in.args);

        caller_args hit({"prog", "-o", "uid=3", "-b=1"});
        ASSERT_EQ(fuse_opt_parse(&hit.args, &r, t.data(), nullptr), 0);
        EXPECT_EQ(r.uid, 1) << "indexed " << indexed;
        EXPECT_EQ(r.b, 1) << "indexed " << indexed;
        fuse_opt_free_args(&hit.args);

        for (const char *opt : {"uidx=3", "uid", "-bx=1", "-b", "ui=", "-b"})
            EXPECT_EQ(fuse_opt_match(t.data(), opt), 0) << opt;
        for (const char *opt : {"uid=", "uid=x", "-b=", "-b=1"})
            EXPECT_EQ(fuse_opt_match(t.data(), opt), 1) << opt;
    }
}

} // namespace
