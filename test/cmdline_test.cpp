// cmdline_test.cpp - fuse_parse_cmdline over a table of command lines, the
// default file-system name, and the help and version entries.

#include "test_support.h"

#include <fuse_lowlevel.h>

#include <cstdlib>
#include <cstring>
#include <optional>

using namespace vantok_test;

namespace {

// Runs fuse_parse_cmdline on argument lists and compares the return code, the parsed fields, the
// captured output and the rewritten list with what is expected. One parameterised test walks the
// table; the tests after it cover null and empty input, the caller's arguments after a failure,
// and a second pass through fuse_opt_parse that shows how the appended default name is read back.
// A mount point that the parse stores is released with std::free, and a rewritten list with
// fuse_opt_free_args.
struct flags {
    int foreground, debug, nodefault_fsname, show_version, show_help;
};

// The flags, mount point and err are compared for failing rows too; only out is skipped when the
// parse fails, so those rows leave it empty.
struct cmdline_case {
    const char *name;
    std::vector<const char *> argv;
    int result;
    flags f;
    // No value means that opts.mountpoint must be null. A failing row can still have one:
    // second_nonoption stores "/mnt" before "/other" is refused.
    std::optional<std::string> mountpoint;
    strings out; // checked on success
    std::string err;
};

constexpr flags none{0, 0, 0, 0, 0};
constexpr flags fg{1, 0, 0, 0, 0};
// Debug implies foreground, so -d alone sets both of the first two flags.
constexpr flags dbg{1, 1, 0, 0, 0};
// Set when the user gives fsname; such rows expect no default name at the end of out.
constexpr flags named{0, 0, 1, 0, 0};
constexpr flags help{0, 0, 0, 0, 1};
constexpr flags version{0, 0, 0, 1, 0};

// clang-format off
const cmdline_case cases[] = {
    {"program_only", {"/usr/sbin/myfs"}, 0, none, {}, {"/usr/sbin/myfs", "-ofsname=vantok:myfs"}, ""},
    {"program_without_slash", {"myfs"}, 0, none, {}, {"myfs", "-ofsname=vantok:myfs"}, ""},
    {"program_ending_in_slash", {"/usr/sbin/"}, 0, none, {}, {"/usr/sbin/", "-ofsname=vantok:"}, ""},
    {"empty_program_name", {""}, 0, none, {}, {"", "-ofsname=vantok"}, ""},
    {"null_program_name", {nullptr, "/mnt"}, 0, none, "/mnt", {"", "-ofsname=vantok"}, ""},
    {"mountpoint", {"myfs", "/mnt"}, 0, none, "/mnt", {"myfs", "-ofsname=vantok:myfs"}, ""},
    {"dash_d", {"myfs", "-d"}, 0, dbg, {}, {"myfs", "-ofsname=vantok:myfs"}, ""},
    {"o_debug", {"myfs", "-o", "debug"}, 0, dbg, {}, {"myfs", "-ofsname=vantok:myfs"}, ""},
    {"dash_f", {"myfs", "-f"}, 0, fg, {}, {"myfs", "-ofsname=vantok:myfs"}, ""},
    {"dash_s_changes_nothing", {"myfs", "-s"}, 0, none, {}, {"myfs", "-ofsname=vantok:myfs"}, ""},
    {"dash_h", {"myfs", "-h"}, 0, help, {}, {"myfs", "-ofsname=vantok:myfs"}, ""},
    {"long_help", {"myfs", "--help"}, 0, help, {}, {"myfs", "-ofsname=vantok:myfs"}, ""},
    {"dash_V", {"myfs", "-V"}, 0, version, {}, {"myfs", "-ofsname=vantok:myfs"}, ""},
    {"long_version", {"myfs", "--version"}, 0, version, {}, {"myfs", "-ofsname=vantok:myfs"}, ""},
    {"lower_v_is_not_version", {"myfs", "-v"}, 0, none, {}, {"myfs", "-v", "-ofsname=vantok:myfs"}, ""},
    {"user_fsname", {"myfs", "-o", "fsname=foo"}, 0, named, {}, {"myfs", "-ofsname=foo"}, ""},
    {"user_fsname_in_list", {"myfs", "-ofsname=foo,ro", "/mnt"}, 0, named, "/mnt",
     {"myfs", "-ofsname=foo,ro"}, ""},
    {"unknown_options_kept", {"myfs", "-o", "ro,debug,allow_other", "-x", "/mnt"}, 0, dbg, "/mnt",
     {"myfs", "-oro,allow_other", "-x", "-ofsname=vantok:myfs"}, ""},
    {"mountpoint_after_separator", {"myfs", "-f", "--", "-odd-dir"}, 0, fg, "-odd-dir",
     {"myfs", "-ofsname=vantok:myfs"}, ""},
    {"comma_in_program_name", {"/bin/x,allow_other"}, 0, none, {},
     {"/bin/x,allow_other", "-ofsname=vantok:x\\,allow_other"}, ""},
    {"backslash_in_program_name", {"a\\b"}, 0, none, {}, {"a\\b", "-ofsname=vantok:a\\\\b"}, ""},
    {"second_nonoption", {"myfs", "/mnt", "/other"}, -1, none, "/mnt", {},
     "fuse: invalid argument: /other\n"},
    {"o_without_list", {"myfs", "-d", "-o"}, -1, dbg, {}, {}, "fuse: missing argument after '-o'\n"},
};
// clang-format on

void PrintTo(const cmdline_case &c, std::ostream *os) {
    *os << c.name;
}

class CmdlineTable : public testing::TestWithParam<cmdline_case> {};

TEST_P(CmdlineTable, Parses) {
    const cmdline_case &tc = GetParam();
    caller_args in(tc.argv);
    fuse_cmdline_opts opts;
    std::memset(&opts, 0x5a, sizeof(opts)); // stale contents must be ignored
    int rc = 0;
    streams io = capture([&] { rc = fuse_parse_cmdline(&in.args, &opts); });

    EXPECT_EQ(rc, tc.result);
    EXPECT_EQ(io.err, tc.err);
    EXPECT_EQ(io.out, "") << "the parse prints nothing";
    // These checks also run after a failure, so the parse must fill every field before it returns
    // -1: o_without_list still expects debug from the -d ahead of the bad -o. singlethread is 1
    // with or without -s.
    EXPECT_EQ(opts.singlethread, 1);
    EXPECT_EQ(opts.foreground, tc.f.foreground);
    EXPECT_EQ(opts.debug, tc.f.debug);
    EXPECT_EQ(opts.nodefault_fsname, tc.f.nodefault_fsname);
    EXPECT_EQ(opts.show_version, tc.f.show_version);
    EXPECT_EQ(opts.show_help, tc.f.show_help);
    if (tc.mountpoint) {
        // Stops the test here on null, since building a std::string from a null pointer is
        // undefined.
        ASSERT_NE(opts.mountpoint, nullptr);
        EXPECT_EQ(std::string(opts.mountpoint), *tc.mountpoint);
        // The mount point is passed to std::free below, which would be invalid for one of the
        // caller's own strings.
        for (char *p : in.ptrs)
            EXPECT_NE(opts.mountpoint, p) << "mountpoint must be a copy";
    } else {
        EXPECT_EQ(opts.mountpoint, nullptr);
    }
    in.expect_untouched();
    if (rc == 0) {
        EXPECT_EQ(list_of(in.args), tc.out);
        expect_terminated(in.args);
    }
    // Without a mount point this is null, which std::free accepts.
    std::free(opts.mountpoint);
    fuse_opt_free_args(&in.args);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cmdline, CmdlineTable, testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Cmdline, EmptyListGetsDefaultNameAsOption) {
    fuse_args args = FUSE_ARGS_INIT(0, nullptr);
    fuse_cmdline_opts opts;
    ASSERT_EQ(fuse_parse_cmdline(&args, &opts), 0);
    // The empty string fills the program's slot. Without it the default name would stand at index
    // 0 and be taken for the program, not for an option.
    EXPECT_EQ(list_of(args), (strings{"", "-ofsname=vantok"}));
    EXPECT_EQ(opts.mountpoint, nullptr);
    fuse_opt_free_args(&args);
}

// Records each item as "key:text". Returning 1 keeps the item in the list; with a null template
// table every option item comes here, with key -1.
int record_items(void *data, const char *arg, int key, fuse_args *) {
    static_cast<strings *>(data)->push_back(std::to_string(key) + ":" + arg);
    return 1;
}

TEST(Cmdline, DefaultNameStaysOneItem) {
    // A program called "x,allow_other" must not add an allow_other item
    // that nobody gave.
    caller_args in({"/bin/x,allow_other", "/mnt"});
    fuse_cmdline_opts opts;
    ASSERT_EQ(fuse_parse_cmdline(&in.args, &opts), 0);
    strings items;
    // The first parse appended "-ofsname=vantok:x\,allow_other". This pass splits -o lists at bare
    // commas and drops the backslash, so one item comes back with its comma restored.
    ASSERT_EQ(fuse_opt_parse(&in.args, &items, nullptr, record_items), 0);
    EXPECT_EQ(items, strings{"-1:fsname=vantok:x,allow_other"});
    std::free(opts.mountpoint);
    fuse_opt_free_args(&in.args);
}

TEST(Cmdline, DefaultNameStaysAnOptionAfterSeparator) {
    // The mount point after "--" is taken, so no "--" is left for the
    // appended default name to fall behind.
    caller_args in({"prog", "--", "-odd-dir"});
    fuse_cmdline_opts opts;
    ASSERT_EQ(fuse_parse_cmdline(&in.args, &opts), 0);
    EXPECT_STREQ(opts.mountpoint, "-odd-dir");
    EXPECT_EQ(list_of(in.args), (strings{"prog", "-ofsname=vantok:prog"}));
    strings items;
    ASSERT_EQ(fuse_opt_parse(&in.args, &items, nullptr, record_items), 0);
    // Key -1 marks an option; behind a remaining "--" the same text would arrive as a non-option,
    // with key -2.
    EXPECT_EQ(items, strings{"-1:fsname=vantok:prog"});
    std::free(opts.mountpoint);
    fuse_opt_free_args(&in.args);
}

TEST(Cmdline, NullArgumentsFail) {
    caller_args in({"prog", "/mnt"});
    fuse_cmdline_opts opts;
    EXPECT_EQ(fuse_parse_cmdline(nullptr, &opts), -1);
    EXPECT_EQ(fuse_parse_cmdline(&in.args, nullptr), -1);
    // argv is still the caller's array, so there is no rewritten list to free.
    EXPECT_EQ(in.args.argv, in.ptrs.data());
}

TEST(Cmdline, FailedParseLeavesArgsAsGiven) {
    caller_args in({"myfs", "-o", "ro", "/mnt", "/extra"});
    fuse_cmdline_opts opts;
    // The capture keeps the message about "/extra" out of the test's own output.
    capture([&] { EXPECT_EQ(fuse_parse_cmdline(&in.args, &opts), -1); });
    EXPECT_EQ(in.args.argv, in.ptrs.data());
    EXPECT_EQ(in.args.argc, 5);
    // Zero means that argv is not owned by the list, so fuse_opt_free_args is not needed here.
    EXPECT_EQ(in.args.allocated, 0);
    in.expect_untouched();
    // "/mnt" was copied before "/extra" made the parse fail, and that copy belongs to the caller.
    std::free(opts.mountpoint);
}

const char help_text[] = "vantok options:\n"
                         "    -d, -o debug    enable debug output, implies -f\n"
                         "    -f              foreground mode\n"
                         "    -s              single threaded mode (always enabled for now)\n"
                         "    -o fsname=NAME  explicitly set the name of the file system\n";

TEST(Help, WritesTheOptionHelpEachTime) {
    // Two calls in one capture must give the text twice, so the help may not depend on a
    // print-once state.
    streams io = capture([] {
        fuse_cmdline_help();
        fuse_cmdline_help();
    });
    EXPECT_EQ(io.out, std::string(help_text) + help_text);
    EXPECT_EQ(io.err, "");
}

TEST(Version, WritesNothingEvenAfterVersionRequest) {
    caller_args in({"myfs", "-V"});
    fuse_cmdline_opts opts;
    // The request is parsed first, so that any state it leaves behind is in place when the version
    // entry runs.
    ASSERT_EQ(fuse_parse_cmdline(&in.args, &opts), 0);
    ASSERT_EQ(opts.show_version, 1);
    streams io = capture([] { fuse_lowlevel_version(); });
    EXPECT_EQ(io.out, "");
    EXPECT_EQ(io.err, "");
    fuse_opt_free_args(&in.args);
}

} // namespace
