// hostile_test.cpp - command lines no person would type: huge, many,
// malformed or binary. Each has a defined result, and the sanitizer and
// memcheck runs of this suite see that nothing leaks or overruns.

#include "test_support.h"

#include <fuse_lowlevel.h>

#include <cstdlib>
#include <functional>

using namespace vantok_test;

namespace {

// Runs fuse_parse_cmdline on command lines held as table rows: each row builds its arguments,
// names the return code it expects and may inspect the parsed arguments and options. One
// parameterized test takes every row through the same path of build, parse under capture, check
// and free, so a new case needs only a new row. A separate test covers argument vectors that a
// list of strings can't express: null pointers and a negative count.
struct hostile_case {
    const char *name;
    // A function rather than ready strings, so the megabyte and 200,000-argument inputs exist only
    // while their own test runs.
    std::function<strings()> argv; // argv[0] included
    int result;
    // Called only after a successful parse; rows that expect -1 leave it null.
    std::function<void(const fuse_args &, const fuse_cmdline_opts &)> check;
};

// googletest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const hostile_case &c, std::ostream *os) {
    *os << c.name;
}

// The name put in front also decides the expected output: the parser's added last argument,
// "-ofsname=vantok:myfs", ends with it.
strings with_prog(strings rest) {
    rest.insert(rest.begin(), "myfs");
    return rest;
}

// Both ends are included. The counter is an int so that a run up to 255 ends, and callers start at
// 1 or above because a zero byte would cut the C string short.
std::string all_bytes(int from, int to) {
    std::string s;
    for (int c = from; c <= to; c++)
        s += char(c);
    return s;
}

void expect_out(const fuse_args &a, const strings &expected) {
    EXPECT_EQ(list_of(a), expected);
}

const hostile_case cases[] = {
    {"one_mebibyte_mountpoint",        [] { return with_prog({std::string(1 << 20, 'm')}); },       0,
     [](const fuse_args &a,                                                                                           const fuse_cmdline_opts &o) {
         // Stops only this lambda, before a std::string is built from a null pointer; the test
         // body still goes on to free everything.
         ASSERT_NE(o.mountpoint, nullptr);
         EXPECT_EQ(std::string(o.mountpoint), std::string(1 << 20, 'm'));
         expect_out(a, {"myfs", "-ofsname=vantok:myfs"});
     }                                                                                                                  },
    {"one_mebibyte_option",            [] { return with_prog({"-" + std::string(1 << 20, 'x')}); }, 0,
     [](const fuse_args &a,                                                                                           const fuse_cmdline_opts &) {
         ASSERT_EQ(a.argc, 3);
         // The dash adds one to the 1,048,576 letters.
         EXPECT_EQ(std::string(a.argv[1]).size(), size_t(1 << 20) + 1);
     }                                                                                                                  },
    {"two_hundred_thousand_arguments",
     [] {
         strings v(200000, "-u");
         v.push_back("-d");
         return with_prog(v);
     },                                                                                             0,
     [](const fuse_args &a,                                                                                           const fuse_cmdline_opts &o) {
         // The program name, 200,000 "-u" and the added fsname make 200,002; "-d" is consumed and
         // shows up as debug instead.
         EXPECT_EQ(a.argc, 200002);
         EXPECT_EQ(o.debug, 1);
         EXPECT_EQ(std::string(a.argv[200000]), "-u");
         EXPECT_EQ(std::string(a.argv[200001]), "-ofsname=vantok:myfs");
     }                                                                                                                  },
    {"hundred_thousand_items",
     [] {
         std::string list = "debug";
         for (int i = 0; i < 100000; i++)
             list += ",i" + std::to_string(i);
         return with_prog({"-o", list});
     },                                                                                             0,
     [](const fuse_args &a,                                                                                           const fuse_cmdline_opts &o) {
         std::string expected = "-o";
         // "debug" is taken out of the list, so the first item kept must follow "-o" without a
         // comma: "-oi0,i1,i2" and so on, still one argument.
         for (int i = 0; i < 100000; i++)
             expected += (i ? ",i" : "i") + std::to_string(i);
         EXPECT_EQ(o.debug, 1);
         ASSERT_EQ(a.argc, 3);
         EXPECT_EQ(std::string(a.argv[1]), expected);
     }                                                                                                                  },
    {"items_ending_in_backslash",
     [] {
         return with_prog({"-o", "a\\", "-ob\\\\", "-o\\"});
     },                                                                                             0,
     [](const fuse_args &a,                                                                                           const fuse_cmdline_opts &) {
         expect_out(a, {"myfs", "-oa\\\\", "-ob\\\\", "-o\\\\", "-ofsname=vantok:myfs"});
     }                                                                                                                  },
    {"backslash_pairs",
     [] {
         // The text is four backslashes, a comma, three backslashes, a comma. Two full pairs leave
         // the first comma a separator; in the second item one pair is followed by an escaped
         // comma, which belongs to the item.
         return with_prog({"-o", "\\\\\\\\,\\\\\\,"});
     },                                                                                             0,
     [](const fuse_args &a,                                                                                           const fuse_cmdline_opts &) {
         expect_out(a, {"myfs", "-o\\\\\\\\,\\\\\\,", "-ofsname=vantok:myfs"});
     }                                                                                                                  },
    {"o_last",
     [] {
         return with_prog({"/mnt", "-o"});
     },                                                                                             -1,      nullptr},
    {"o_with_empty_string",
     [] {
         // The empty value adds no item, and "/mnt" is still read as the mountpoint rather than as
         // the value of "-o".
         return with_prog({"-o", "", "/mnt"});
     },                                                                                          0,
     [](const fuse_args &a,                                                                                    const fuse_cmdline_opts &o) {
         EXPECT_STREQ(o.mountpoint, "/mnt");
         expect_out(a, {"myfs", "-ofsname=vantok:myfs"});
     }                             },
    {"separator_last",
     [] {
         return with_prog({"-f", "--"});
     },                                                                                          0,
     [](const fuse_args &a,                                                                                    const fuse_cmdline_opts &o) {
         EXPECT_EQ(o.foreground, 1);
         expect_out(a, {"myfs", "-ofsname=vantok:myfs"});
     }                                                                                   },
    {"dash_alone_is_mountpoint", [] { return with_prog({"-"}); },                                                           0,
     [](const fuse_args &,                          const fuse_cmdline_opts &o) { EXPECT_STREQ(o.mountpoint, "-"); }                             },
    {"empty_arguments",
     [] {
         // One empty string is accepted as a mountpoint, as the next row shows, so it is the
         // second one that is refused.
         return with_prog({"", ""});
     },                                                                                         -1, nullptr       },
    {"empty_argument_is_mountpoint",                               [] { return with_prog({""}); },                                                                          0,
     [](const fuse_args &,                         const fuse_cmdline_opts &o) { EXPECT_STREQ(o.mountpoint, ""); }},
    {"control_bytes",
     [] {
         // This range holds neither a comma nor a backslash, so the bytes form a single item and
         // need no escaping.
         return with_prog({"-o", all_bytes(1, 31), "-" + all_bytes(1, 31)});
     },                                                                         0,
     [](const fuse_args &a,                                                                                  const fuse_cmdline_opts &) {
         expect_out(
             a, {"myfs", "-o" + all_bytes(1, 31), "-" + all_bytes(1, 31), "-ofsname=vantok:myfs"});
     }},
    {"high_bytes",
     [] {
         // Skips with_prog so that the program name has high bytes too and they must reach the
         // fsname unchanged.
         return strings{all_bytes(128, 255), all_bytes(128, 255)};
     },                                                                         0,
     [](const fuse_args &a,                                                                                  const fuse_cmdline_opts &o) {
         EXPECT_EQ(std::string(o.mountpoint), all_bytes(128, 255));
         expect_out(a, {all_bytes(128, 255), "-ofsname=vantok:" + all_bytes(128, 255)});
     }               },
};

class Hostile : public testing::TestWithParam<hostile_case> {};

TEST_P(Hostile, HasADefinedResult) {
    const hostile_case &tc = GetParam();
    strings argv = tc.argv();
    std::vector<const char *> ptrs;
    // Iterates by reference because the pointers refer into argv's own strings; argv must stay
    // alive and unmodified until the last check.
    for (const std::string &s : argv)
        ptrs.push_back(s.c_str());
    caller_args in(ptrs);
    fuse_cmdline_opts opts;
    int rc = 0;
    streams io = capture([&] { rc = fuse_parse_cmdline(&in.args, &opts); });
    EXPECT_EQ(rc, tc.result);
    if (rc == 0) {
        EXPECT_EQ(io.err, "");
        expect_terminated(in.args);
        if (tc.check) tc.check(in.args, opts);
    } else {
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix.
        EXPECT_EQ(io.err.rfind("fuse: ", 0), 0u) << io.err;
        // A failed parse must leave the caller's original vector in place, not a partly built one.
        EXPECT_EQ(in.args.argv, in.ptrs.data());
    }
    in.expect_untouched();
    // Reached on both outcomes, so the parser must leave mountpoint null or heap-allocated even
    // when it returns -1.
    std::free(opts.mountpoint);
    fuse_opt_free_args(&in.args);
}

// The row name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Inputs, Hostile, testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Hostile, NoVectorOrNoProgramName) {
    struct row {
        fuse_args args;
        strings expected;
    };
    // Paired with a count of 1 below: the vector exists but its program name is null.
    char *null_prog[] = {nullptr, nullptr};
    char prog[] = "myfs";
    char *one[] = {prog, nullptr};
    // With no program name to read, the result starts with an empty string and the fsname has no
    // colon or suffix.
    row rows[] = {
        {{0, nullptr, 0},   {"", "-ofsname=vantok"}},
        {{3, nullptr, 0},   {"", "-ofsname=vantok"}}, // a count without a vector
        {{1, null_prog, 0}, {"", "-ofsname=vantok"}},
        {{-5, one, 0},      {"", "-ofsname=vantok"}}, // a negative count reads nothing
    };
    for (row &r : rows) {
        fuse_cmdline_opts opts;
        ASSERT_EQ(fuse_parse_cmdline(&r.args, &opts), 0);
        EXPECT_EQ(list_of(r.args), r.expected);
        expect_terminated(r.args);
        fuse_opt_free_args(&r.args);
    }
}

} // namespace
