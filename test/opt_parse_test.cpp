// opt_parse_test.cpp - the option parser: classification, matching, "-o"
// lists and escapes, the output list and its ownership.

#include "test_support.h"

#include <fuse_opt.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

using namespace vantok_test;

namespace {

struct rec {
    int a, b, c;
    bool operator==(const rec &o) const {
        return a == o.a && b == o.b && c == o.c;
    }
};

std::ostream &operator<<(std::ostream &os, const rec &r) {
    return os << "{a=" << r.a << " b=" << r.b << " c=" << r.c << "}";
}

// clang-format off
#define FIELD(templ, field, value) {templ, int(offsetof(rec, field)), value}
// clang-format on

// Every kind of row: fields (exact and '=' prefix, whole and item), keep,
// discard, processor keys, and a template with a field row and a keep row.
const fuse_opt table[] = {
    FIELD("-a", a, 1),
    FIELD("-b=", b, 2),
    FIELD("alpha", a, 3),
    FIELD("beta=", b, 4),
    FUSE_OPT_KEY("-k", FUSE_OPT_KEY_KEEP),
    FUSE_OPT_KEY("keep", FUSE_OPT_KEY_KEEP),
    FUSE_OPT_KEY("-x", FUSE_OPT_KEY_DISCARD),
    FUSE_OPT_KEY("drop", FUSE_OPT_KEY_DISCARD),
    FUSE_OPT_KEY("-p", 7),
    FUSE_OPT_KEY("proc=", 8),
    FIELD("both", c, 5),
    FUSE_OPT_KEY("both", FUSE_OPT_KEY_KEEP),
    FUSE_OPT_END,
};

// The processor records "key:arg". It drops what starts with '~', fails
// on "!fail", and keeps everything else.
struct seen {
    rec r{};
    strings calls;
};

int record_proc(void *data, const char *arg, int key, fuse_args *) {
    auto s = static_cast<seen *>(data);
    s->calls.push_back(std::to_string(key) + ":" + arg);
    if (std::strcmp(arg, "!fail") == 0) return -1;
    return arg[0] == '~' ? 0 : 1;
}

// "-o", 252 'a's and a lone backslash: 256 bytes with the NUL, the size of
// the parser's stack buffer, and the item it keeps is one byte longer.
const std::string a252(252, 'a');
const std::string list_of_256 = "-o" + a252 + "\\";

struct parse_case {
    const char *name;
    std::vector<const char *> argv;
    int result;
    strings out;   // the output list on success
    strings calls; // processor calls, "key:arg"
    rec fields;
    std::string err;
};

// clang-format off
const parse_case cases[] = {
    {"program_only", {"prog"}, 0, {"prog"}, {}, {}, ""},
    {"null_program_name", {nullptr, "m"}, 0, {"", "m"}, {"-2:m"}, {}, ""},
    {"whole_field", {"prog", "-a"}, 0, {"prog"}, {}, {1, 0, 0}, ""},
    {"prefix_field", {"prog", "-b=9", "-b"}, 0, {"prog", "-b"}, {"-1:-b"}, {0, 2, 0}, ""},
    {"item_fields_and_unknown", {"prog", "-o", "alpha,beta=x,other"}, 0,
     {"prog", "-oother"}, {"-1:other"}, {3, 4, 0}, ""},
    {"joined_and_repeated_lists", {"prog", "-oalpha", "-o", "x,y"}, 0,
     {"prog", "-ox,y"}, {"-1:x", "-1:y"}, {3, 0, 0}, ""},
    {"keep_and_discard_rows", {"prog", "-k", "-x", "-o", "keep,drop"}, 0,
     {"prog", "-k", "-okeep"}, {}, {}, ""},
    {"processor_key_rows", {"prog", "-p", "-o", "proc=1"}, 0,
     {"prog", "-p", "-oproc=1"}, {"7:-p", "8:proc=1"}, {}, ""},
    {"field_and_keep_rows", {"prog", "-o", "both"}, 0, {"prog", "-oboth"}, {}, {0, 0, 5}, ""},
    {"whole_and_item_templates_apart", {"prog", "-o-a", "-alpha"}, 0,
     {"prog", "-o-a", "-alpha"}, {"-1:-a", "-1:-alpha"}, {}, ""},
    {"escapes", {"prog", "-o", "a\\,b,c\\\\d,\\x,,e\\"}, 0,
     {"prog", "-oa\\,b,c\\\\d,x,e\\\\"}, {"-1:a,b", "-1:c\\d", "-1:x", "-1:e\\"}, {}, ""},
    {"escaped_item_matches_template", {"prog", "-o", "al\\pha"}, 0, {"prog"}, {}, {3, 0, 0}, ""},
    {"processor_drops_and_keeps", {"prog", "~gone", "-o", "~no,yes", "mnt"}, 0,
     {"prog", "-oyes", "mnt"}, {"-2:~gone", "-1:~no", "-1:yes", "-2:mnt"}, {}, ""},
    {"separator_kept_before_kept_nonoption", {"prog", "-a", "--", "~x", "-a", "-o"}, 0,
     {"prog", "--", "-a", "-o"}, {"-2:~x", "-2:-a", "-2:-o"}, {1, 0, 0}, ""},
    {"separator_dropped_when_nothing_follows", {"prog", "--", "~x"}, 0, {"prog"}, {"-2:~x"}, {}, ""},
    {"separator_last", {"prog", "-k", "--"}, 0, {"prog", "-k"}, {}, {}, ""},
    {"second_separator_is_nonoption", {"prog", "--", "--"}, 0, {"prog", "--", "--"}, {"-2:--"}, {}, ""},
    {"dash_alone_is_nonoption", {"prog", "-"}, 0, {"prog", "-"}, {"-2:-"}, {}, ""},
    {"empty_argument_is_nonoption", {"prog", ""}, 0, {"prog", ""}, {"-2:"}, {}, ""},
    {"list_of_256_bytes_ending_in_a_backslash", {"prog", list_of_256.c_str()}, 0,
     {"prog", "-o" + a252 + "\\\\"}, {"-1:" + a252 + "\\"}, {}, ""},
    {"empty_list", {"prog", "-o", "", "-o,,"}, 0, {"prog"}, {}, {}, ""},
    {"list_argument_may_look_like_option", {"prog", "-o", "-a", "-o", "--"}, 0,
     {"prog", "-o-a", "-o--"}, {"-1:-a", "-1:--"}, {}, ""},
    {"o_last_fails", {"prog", "-a", "-o"}, -1, {}, {}, {1, 0, 0},
     "fuse: missing argument after '-o'\n"},
    {"processor_failure_stops", {"prog", "-a", "!fail", "-b=1"}, -1, {}, {"-2:!fail"}, {1, 0, 0}, ""},
    {"processor_failure_in_list", {"prog", "-o", "x,!fail,alpha"}, -1, {}, {"-1:x", "-1:!fail"}, {}, ""},
    {"null_argument_fails", {"prog", nullptr, "x"}, -1, {}, {}, {},
     "fuse: invalid argument list: argument 1 is null\n"},
};
// clang-format on

void PrintTo(const parse_case &c, std::ostream *os) {
    *os << c.name;
}

class ParseTable : public testing::TestWithParam<parse_case> {};

TEST_P(ParseTable, Parses) {
    const parse_case &tc = GetParam();
    caller_args in(tc.argv);
    seen s;
    int rc = 0;
    streams io = capture([&] { rc = fuse_opt_parse(&in.args, &s, table, record_proc); });

    EXPECT_EQ(rc, tc.result);
    EXPECT_EQ(s.calls, tc.calls);
    EXPECT_EQ(s.r, tc.fields);
    EXPECT_EQ(io.err, tc.err);
    EXPECT_EQ(io.out, "");
    in.expect_untouched();
    if (rc != 0) {
        // a failed parse leaves the list exactly as it was given
        EXPECT_EQ(in.args.argv, in.ptrs.data());
        EXPECT_EQ(in.args.argc, int(tc.argv.size()));
        EXPECT_EQ(in.args.allocated, 0);
        return;
    }
    EXPECT_EQ(list_of(in.args), tc.out);
    EXPECT_EQ(in.args.allocated, 1);
    expect_terminated(in.args);
    for (int i = 0; i < in.args.argc; i++)
        for (char *p : in.ptrs)
            EXPECT_NE(in.args.argv[i], p) << "output shares a caller string";

    // The output means the same when parsed again: what was kept is kept
    // again, unchanged, and nothing turns from option into non-option.
    fuse_args again = in.args;
    seen s2;
    fuse_args copy = {again.argc, again.argv, 0};
    ASSERT_EQ(fuse_opt_parse(&copy, &s2, table, record_proc), 0);
    EXPECT_EQ(list_of(copy), tc.out);
    for (const std::string &call : s2.calls)
        EXPECT_NE(std::find(tc.calls.begin(), tc.calls.end(), call), tc.calls.end())
            << "second parse saw " << call;
    fuse_opt_free_args(&copy);
    fuse_opt_free_args(&in.args);
}

INSTANTIATE_TEST_SUITE_P(Opt, ParseTable, testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A name is matched whole and byte for byte whatever its length, also
// where the parser compares it a word at a time: at every length up to
// three words, a name with any one byte changed, one byte short, or one
// byte long matches nothing, as an item alone, an item in a list, or a
// whole option.
TEST(OptParse, NamesMatchByteForByteAtEveryLength) {
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    for (size_t n = 1; n <= 24; n++) {
        const std::string name = letters.substr(0, n), option = "-" + name;
        const fuse_opt rows[] = {FIELD(name.c_str(), a, 1), FIELD(option.c_str(), b, 1),
                                 FUSE_OPT_END};
        auto parse = [&](const std::vector<std::string> &argv) {
            std::vector<const char *> ptrs{"prog"};
            for (const std::string &s : argv)
                ptrs.push_back(s.c_str());
            caller_args in(ptrs);
            rec r{};
            EXPECT_EQ(fuse_opt_parse(&in.args, &r, rows, nullptr), 0);
            strings out = list_of(in.args);
            fuse_opt_free_args(&in.args);
            return std::make_pair(r, out);
        };
        auto both = parse({"-o" + name, "-oz," + name, option});
        EXPECT_EQ(both.first, (rec{1, 1, 0})) << name;
        EXPECT_EQ(both.second, (strings{"prog", "-oz"})) << name;

        std::vector<std::string> near = {name.substr(0, n - 1), name + "z"};
        for (size_t k = 0; k < n; k++)
            near.push_back(name.substr(0, k) + "_" + name.substr(k + 1));
        for (const std::string &other : near) {
            if (other.empty()) continue;
            auto got = parse({"-o" + other, "-o" + other + ",z", "-" + other});
            EXPECT_EQ(got.first, (rec{})) << name << " met " << other;
            EXPECT_EQ(got.second, (strings{"prog", "-o" + other, "-o" + other + ",z", "-" + other}))
                << name << " met " << other;
        }
    }
}

TEST(OptParse, EmptyListGetsProgramNameElement) {
    fuse_args args = FUSE_ARGS_INIT(0, nullptr);
    ASSERT_EQ(fuse_opt_parse(&args, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(list_of(args), strings{""});
    expect_terminated(args);
    fuse_opt_free_args(&args);
}

TEST(OptParse, NoTableNoProcessorKeepsEverything) {
    caller_args in({"prog", "-z", "-o", "a,b", "x", "--", "-y"});
    ASSERT_EQ(fuse_opt_parse(&in.args, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(list_of(in.args), (strings{"prog", "-z", "-oa,b", "x", "--", "-y"}));
    fuse_opt_free_args(&in.args);
}

TEST(OptParse, ParsingAParserListReplacesIt) {
    // The second parse must release the first output (leak checkers see
    // it) and hand back a new one.
    caller_args in({"prog", "-a", "keep1"});
    ASSERT_EQ(fuse_opt_parse(&in.args, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(fuse_opt_parse(&in.args, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(list_of(in.args), (strings{"prog", "-a", "keep1"}));
    EXPECT_EQ(in.args.allocated, 1);
    fuse_opt_free_args(&in.args);
}

TEST(OptParse, LoneTrailingBackslashDoesNotJoinItems) {
    // "a\" then "b": if the backslash were kept bare, joining the items
    // would turn them into the single item "a,b".
    caller_args in({"prog", "-oa\\", "-ob"});
    seen s;
    ASSERT_EQ(fuse_opt_parse(&in.args, &s, nullptr, record_proc), 0);
    EXPECT_EQ(list_of(in.args), (strings{"prog", "-oa\\\\", "-ob"}));
    seen s2;
    ASSERT_EQ(fuse_opt_parse(&in.args, &s2, nullptr, record_proc), 0);
    EXPECT_EQ(s2.calls, (strings{"-1:a\\", "-1:b"}));
    fuse_opt_free_args(&in.args);
}

int appending_proc(void *, const char *arg, int key, fuse_args *outargs) {
    if (key == FUSE_OPT_KEY_NONOPT && std::strcmp(arg, "add") == 0)
        return fuse_opt_add_arg(outargs, "-added") == 0 ? 0 : -1;
    return 1;
}

TEST(OptParse, ProcessorMayAppendToOutput) {
    std::vector<const char *> argv = {"prog"};
    for (int i = 0; i < 40; i++) // enough to make the vector grow after the append
        argv.insert(argv.end(), {"add", "-k"});
    caller_args in(argv);
    ASSERT_EQ(fuse_opt_parse(&in.args, nullptr, nullptr, appending_proc), 0);
    strings expected = {"prog"};
    for (int i = 0; i < 40; i++)
        expected.insert(expected.end(), {"-added", "-k"});
    EXPECT_EQ(list_of(in.args), expected);
    expect_terminated(in.args);
    fuse_opt_free_args(&in.args);
}

// A program may keep a non-option's pointer past the parse when the list
// is its own: the processor is handed the caller's string itself. On a
// list the parser allocated, it is that list's string, valid while the
// list is.
TEST(OptParse, NonOptionIsTheCallersOwnStringOnTheCallersList) {
    auto keep_nonopt = [](void *data, const char *arg, int key, fuse_args *) {
        if (key != FUSE_OPT_KEY_NONOPT) return 1;
        static_cast<std::vector<const char *> *>(data)->push_back(arg);
        return 0;
    };
    std::vector<const char *> seen_args;
    caller_args in({"prog", "-x", "/mnt/a", "--", "-y"});
    ASSERT_EQ(fuse_opt_parse(&in.args, &seen_args, nullptr, keep_nonopt), 0);
    ASSERT_EQ(seen_args.size(), 2u);
    EXPECT_EQ(seen_args[0], in.ptrs[2]);
    EXPECT_EQ(seen_args[1], in.ptrs[4]);

    // Parsed again, the list is the parser's: its strings are handed on.
    ASSERT_EQ(fuse_opt_add_arg(&in.args, "/mnt/b"), 0);
    seen_args.clear();
    char *const last = in.args.argv[in.args.argc - 1];
    ASSERT_EQ(fuse_opt_parse(&in.args, &seen_args, nullptr, keep_nonopt), 0);
    ASSERT_EQ(seen_args.size(), 1u);
    EXPECT_EQ(seen_args[0], last); // freed with the old list, so not to be kept
    fuse_opt_free_args(&in.args);
}

TEST(OptAddArg, CopiesCallerVectorAndLeavesItAlone) {
    caller_args in({"prog", "x"});
    ASSERT_EQ(fuse_opt_add_arg(&in.args, "y"), 0);
    EXPECT_EQ(list_of(in.args), (strings{"prog", "x", "y"}));
    EXPECT_EQ(in.args.allocated, 1);
    EXPECT_NE(in.args.argv, in.ptrs.data());
    EXPECT_NE(in.args.argv[0], in.ptrs[0]);
    in.expect_untouched();
    expect_terminated(in.args);
    fuse_opt_free_args(&in.args);
    EXPECT_EQ(in.args.argc, 0);
    EXPECT_EQ(in.args.argv, nullptr);
    EXPECT_EQ(in.args.allocated, 0);
}

TEST(OptAddArg, BuildsFromEmpty) {
    fuse_args args = FUSE_ARGS_INIT(0, nullptr);
    for (const char *a : {"prog", "-f", "/mnt"})
        ASSERT_EQ(fuse_opt_add_arg(&args, a), 0);
    EXPECT_EQ(list_of(args), (strings{"prog", "-f", "/mnt"}));
    expect_terminated(args);
    EXPECT_EQ(fuse_opt_add_arg(&args, nullptr), -1);
    EXPECT_EQ(args.argc, 3);
    fuse_opt_free_args(&args);
}

TEST(OptAddArg, AlwaysAppends) {
    // A "--" in the list changes nothing: "-o" then its list stay in the
    // order they were added, and a mount point may start with '-'.
    caller_args in({"prog", "--", "-x"});
    for (const char *a : {"-o", "allow_other", "-odd-dir"})
        ASSERT_EQ(fuse_opt_add_arg(&in.args, a), 0);
    EXPECT_EQ(list_of(in.args), (strings{"prog", "--", "-x", "-o", "allow_other", "-odd-dir"}));
    expect_terminated(in.args);
    fuse_opt_free_args(&in.args);
}

TEST(OptInsertArg, InsertsAtAnyIndexAndRefusesOthers) {
    struct row {
        int pos;
        int result;
        strings expected;
    };
    const row rows[] = {
        {0,  0,  {"new", "prog", "-a", "x"}},
        {1,  0,  {"prog", "new", "-a", "x"}},
        {3,  0,  {"prog", "-a", "x", "new"}},
        {4,  -1, {"prog", "-a", "x"}       },
        {-1, -1, {"prog", "-a", "x"}       },
    };
    for (const row &r : rows) {
        caller_args in({"prog", "-a", "x"});
        EXPECT_EQ(fuse_opt_insert_arg(&in.args, r.pos, "new"), r.result) << "at " << r.pos;
        EXPECT_EQ(list_of(in.args), r.expected) << "at " << r.pos;
        if (r.result == 0) {
            expect_terminated(in.args);
        } else {
            EXPECT_EQ(in.args.argv, in.ptrs.data()) << "a refused insert leaves the list";
            EXPECT_EQ(in.args.allocated, 0);
        }
        in.expect_untouched();
        fuse_opt_free_args(&in.args);
    }
    fuse_args empty = FUSE_ARGS_INIT(0, nullptr);
    EXPECT_EQ(fuse_opt_insert_arg(&empty, 1, "x"), -1);
    ASSERT_EQ(fuse_opt_insert_arg(&empty, 0, "x"), 0);
    ASSERT_EQ(fuse_opt_insert_arg(&empty, 0, "w"), 0);
    EXPECT_EQ(list_of(empty), (strings{"w", "x"}));
    EXPECT_EQ(fuse_opt_insert_arg(&empty, 0, nullptr), -1);
    EXPECT_EQ(fuse_opt_insert_arg(nullptr, 0, "x"), -1);
    fuse_opt_free_args(&empty);
}

TEST(OptAddOpt, CopiesThenAppends) {
    char *opts = nullptr;
    ASSERT_EQ(fuse_opt_add_opt(&opts, "ro"), 0);
    EXPECT_STREQ(opts, "ro");
    ASSERT_EQ(fuse_opt_add_opt(&opts, "a,b"), 0); // not escaped
    EXPECT_STREQ(opts, "ro,a,b");
    ASSERT_EQ(fuse_opt_add_opt(&opts, ""), 0);
    EXPECT_STREQ(opts, "ro,a,b,");
    char *before = opts;
    EXPECT_EQ(fuse_opt_add_opt(&opts, nullptr), -1);
    EXPECT_EQ(opts, before);
    EXPECT_EQ(fuse_opt_add_opt(nullptr, "x"), -1);
    std::free(opts);
}

TEST(OptAddOpt, EscapedKeepsEachItemWhole) {
    char *opts = nullptr;
    ASSERT_EQ(fuse_opt_add_opt_escaped(&opts, "a,b\\c"), 0);
    EXPECT_STREQ(opts, "a\\,b\\\\c");
    ASSERT_EQ(fuse_opt_add_opt_escaped(&opts, "plain"), 0);
    EXPECT_STREQ(opts, "a\\,b\\\\c,plain");
    EXPECT_EQ(fuse_opt_add_opt_escaped(&opts, nullptr), -1);
    EXPECT_EQ(fuse_opt_add_opt_escaped(nullptr, "x"), -1);

    // Parsed back as a list, the string gives the items that were added.
    std::string list = std::string("-o") + opts;
    caller_args in({"prog", list.c_str()});
    seen s;
    ASSERT_EQ(fuse_opt_parse(&in.args, &s, nullptr, record_proc), 0);
    EXPECT_EQ(s.calls, (strings{"-1:a,b\\c", "-1:plain"}));
    fuse_opt_free_args(&in.args);
    std::free(opts);
}

TEST(OptFreeArgs, LeavesCallerVectorAndResets) {
    caller_args in({"prog", "x"});
    fuse_opt_free_args(&in.args);
    EXPECT_EQ(in.args.argc, 0);
    EXPECT_EQ(in.args.argv, nullptr);
    in.expect_untouched();
    fuse_opt_free_args(nullptr);
}

} // namespace
