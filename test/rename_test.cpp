// rename_test.cpp - vantok_opt_rename over a table of command lines: each
// form of row, retired options, values kept as written, items rewritten
// inside their lists, the warnings (names only, once per call and row),
// rows whose forms differ, and ownership.

#include "stage_support.h"

#include <vantok.h>

using namespace vantok_test;

namespace {

using rows = std::vector<struct vantok_opt_rename>; // without the end row

// clang-format off
const rows forms = {
    {"cache=%s",       "dir_cache=%s"   }, // an item with a value
    {"--blocksize=%u", "--block-size=%u"}, // a whole option with a value
    {"-b %u",          "-B %u"          }, // the value next, or joined
    {"--quiet",        "--silent"       }, // bare
    {"direct",         "direct_io"      },
    {"uid=",           "owner="         }, // a prefix
    {"nonempty",       nullptr          }, // retired
    {"-x ",            nullptr          },
    {"--old-flag",     nullptr          },
};
// clang-format on

const rows chained = {
    {"a=%s", "b=%s"},
    {"b=%s", "c=%s"},
    {"a=",   "z="  },
};

log_line warning(const char *text) {
    return {FUSE_LOG_WARNING, text};
}
log_line error(const char *text) {
    return {FUSE_LOG_ERR, text};
}

const log_line cache_renamed = warning("fuse: option '-o cache' is now '-o dir_cache'\n");
const log_line blocksize_renamed = warning("fuse: option '--blocksize' is now '--block-size'\n");
const log_line b_renamed = warning("fuse: option '-b' is now '-B'\n");

struct rename_case {
    const char *name;
    rows renames;
    std::vector<const char *> argv;
    int result;
    strings out; // on success
    log_lines lines;
};

// clang-format off
const rename_case cases[] = {
    // Each form, in the form it was given.
    {"item_value", forms, {"myfs", "-o", "cache=on", "/mnt"}, 0, {"myfs", "-o", "dir_cache=on", "/mnt"},
     {cache_renamed}},
    {"item_value_joined", forms, {"myfs", "-ocache=on"}, 0, {"myfs", "-odir_cache=on"}, {cache_renamed}},
    {"whole_value", forms, {"myfs", "--blocksize=4096"}, 0, {"myfs", "--block-size=4096"},
     {blocksize_renamed}},
    {"next_argument", forms, {"myfs", "-b", "4096", "/mnt"}, 0, {"myfs", "-B", "4096", "/mnt"},
     {b_renamed}},
    {"next_argument_joined", forms, {"myfs", "-b4096"}, 0, {"myfs", "-B4096"}, {b_renamed}},
    {"next_argument_is_not_renamed", forms, {"myfs", "-b", "--blocksize=1"}, 0,
     {"myfs", "-B", "--blocksize=1"}, {b_renamed}},
    {"next_argument_missing", forms, {"myfs", "-b"}, 0, {"myfs", "-B"}, {b_renamed}},
    {"whole_bare", forms, {"myfs", "--quiet", "--quieter"}, 0, {"myfs", "--silent", "--quieter"},
     {warning("fuse: option '--quiet' is now '--silent'\n")}},
    {"item_bare", forms, {"myfs", "-o", "direct,directly"}, 0, {"myfs", "-o", "direct_io,directly"},
     {warning("fuse: option '-o direct' is now '-o direct_io'\n")}},
    {"prefix", forms, {"myfs", "-o", "uid=5"}, 0, {"myfs", "-o", "owner=5"},
     {warning("fuse: option '-o uid' is now '-o owner'\n")}},

    // Retired options are dropped, a value that came apart with them.
    {"retired_item", forms, {"myfs", "-o", "ro,nonempty,noatime"}, 0, {"myfs", "-o", "ro,noatime"},
     {warning("fuse: option '-o nonempty' is no longer used; ignored\n")}},
    {"retired_only_item", forms, {"myfs", "-o", "nonempty", "-ononempty", "/mnt"}, 0, {"myfs", "/mnt"},
     {warning("fuse: option '-o nonempty' is no longer used; ignored\n")}},
    {"retired_next_argument", forms, {"myfs", "-x", "5", "-x6", "-f"}, 0, {"myfs", "-f"},
     {warning("fuse: option '-x' is no longer used; ignored\n")}},
    {"retired_whole", forms, {"myfs", "--old-flag", "-v"}, 0, {"myfs", "-v"},
     {warning("fuse: option '--old-flag' is no longer used; ignored\n")}},

    // Values and the other items are kept; a list is written again only
    // when something in it changed.
    {"value_kept_with_its_escapes", forms, {"myfs", "-o", "cache=a\\,b\\\\c"}, 0,
     {"myfs", "-o", "dir_cache=a\\,b\\\\c"}, {cache_renamed}},
    {"item_inside_a_list_of_three", forms, {"myfs", "-o", "ro,cache=x,noatime"}, 0,
     {"myfs", "-o", "ro,dir_cache=x,noatime"}, {cache_renamed}},
    {"untouched_list_as_written", forms, {"myfs", "-o", "a\\x,,ro", "-o", ""}, 0,
     {"myfs", "-o", "a\\x,,ro", "-o", ""}, {}},
    {"changed_list_rewritten", forms, {"myfs", "-oa\\x,,cache=1,z\\"}, 0,
     {"myfs", "-oa\\x,,dir_cache=1,z\\"}, {cache_renamed}},
    // The renamed item keeps its value, and every other item stays, byte
    // for byte; a name written with an escape is still the name.
    {"value_and_neighbours_byte_for_byte", forms, {"myfs", "-o", "cache=1\\q,a\\qb"}, 0,
     {"myfs", "-o", "dir_cache=1\\q,a\\qb"}, {cache_renamed}},
    {"escaped_name", forms, {"myfs", "-oca\\che=x\\,y,ro"}, 0, {"myfs", "-odir_cache=x\\,y,ro"},
     {cache_renamed}},
    {"retired_between_escapes", forms, {"myfs", "-oa\\,b,nonempty,c\\\\"}, 0,
     {"myfs", "-oa\\,b,c\\\\"}, {warning("fuse: option '-o nonempty' is no longer used; ignored\n")}},
    {"retired_last", forms, {"myfs", "-o", "x\\q,nonempty"}, 0, {"myfs", "-o", "x\\q"},
     {warning("fuse: option '-o nonempty' is no longer used; ignored\n")}},
    {"retired_beside_empty_items", forms, {"myfs", "-o", ",nonempty,", "/mnt"}, 0, {"myfs", "/mnt"},
     {warning("fuse: option '-o nonempty' is no longer used; ignored\n")}},

    // Rows of one old name warn once for it.
    {"one_warning_per_name",
     {{"uid=%u", "owner=%u"}, {"uid", "owner"}, {"gone", nullptr}, {"gone=", nullptr},
      {"--old=%u", "--new=%u"}, {"--old", "--new"}},
     {"myfs", "-o", "uid=5,uid,gone,gone=1", "--old", "--old=2"}, 0,
     {"myfs", "-o", "owner=5,owner", "--new", "--new=2"},
     {warning("fuse: option '-o uid' is now '-o owner'\n"),
      warning("fuse: option '-o gone' is no longer used; ignored\n"),
      warning("fuse: option '--old' is now '--new'\n")}},
    // One warning per row and call, in the order first met.
    {"once_per_row", forms,
     {"myfs", "--blocksize=1", "-o", "cache=1,cache=2", "-ocache=3", "--blocksize=2"}, 0,
     {"myfs", "--block-size=1", "-o", "dir_cache=1,dir_cache=2", "-odir_cache=3", "--block-size=2"},
     {blocksize_renamed, cache_renamed}},
    {"first_row_wins_and_no_chain", chained, {"myfs", "-o", "a=1,b=2"}, 0, {"myfs", "-o", "b=1,c=2"},
     {warning("fuse: option '-o a' is now '-o b'\n"), warning("fuse: option '-o b' is now '-o c'\n")}},

    // What is not rewritten.
    {"after_separator", forms, {"myfs", "-v", "--", "--blocksize=1", "-ocache=1"}, 0,
     {"myfs", "-v", "--", "--blocksize=1", "-ocache=1"}, {}},
    {"non_options", forms, {"myfs", "cache=1", "-", "/mnt"}, 0, {"myfs", "cache=1", "-", "/mnt"}, {}},
    {"o_without_list", forms, {"myfs", "-v", "-o"}, 0, {"myfs", "-v", "-o"}, {}},
    {"no_rows", {}, {"myfs", "--blocksize=1", "-o", "cache=1"}, 0,
     {"myfs", "--blocksize=1", "-o", "cache=1"}, {}},
    {"null_argument", forms, {"myfs", nullptr, "--quiet"}, -1, {},
     {error("fuse: invalid argument list: argument 1 is null\n")}},
    {"null_value", forms, {"myfs", "-b", nullptr}, -1, {},
     {error("fuse: invalid argument list: argument 2 is null\n")}},

    // Rows whose two templates differ in form: each is named, and nothing
    // is changed, not even by the rows that are sound.
    {"forms_differ",
     {{"--blocksize=%u", "--block-size=%u"},
      {"cache=%s", "--cache=%s"},
      {"--quiet", "--level=%u"},
      {"-b %u", "--block=%u"},
      {"--bs=%u", "--bs%u"},
      {"direct", "direct="},
      {"-r %s", "root=%s"}},
     {"myfs", "--blocksize=1", "-o", "cache=1"}, -1, {},
     {error("fuse: cannot rename 'cache=%s' to '--cache=%s'\n"),
      error("fuse: cannot rename '--quiet' to '--level=%u'\n"),
      error("fuse: cannot rename '-b %u' to '--block=%u'\n"),
      error("fuse: cannot rename '--bs=%u' to '--bs%u'\n"),
      error("fuse: cannot rename 'direct' to 'direct='\n"),
      error("fuse: cannot rename '-r %s' to 'root=%s'\n")}},
};
// clang-format on

void PrintTo(const rename_case &c, std::ostream *os) {
    *os << c.name;
}

class RenameTable : public testing::TestWithParam<rename_case> {};

TEST_P(RenameTable, RewritesOldNames) {
    const rename_case &tc = GetParam();
    caller_args in(tc.argv);
    rows renames = tc.renames;
    renames.push_back({nullptr, nullptr});
    int rc = 0;
    log_lines lines = record_log([&] { rc = vantok_opt_rename(&in.args, renames.data()); });
    EXPECT_EQ(rc, tc.result);
    EXPECT_EQ(lines, tc.lines);
    in.expect_untouched();
    if (rc == 0) {
        EXPECT_EQ(list_of(in.args), tc.out);
        expect_terminated(in.args);
        EXPECT_EQ(in.args.allocated, 1);
    } else {
        EXPECT_EQ(in.args.argv, in.ptrs.data());
        EXPECT_EQ(in.args.argc, int(tc.argv.size()));
        EXPECT_EQ(in.args.allocated, 0);
    }
    fuse_opt_free_args(&in.args);
}

INSTANTIATE_TEST_SUITE_P(Rename, RenameTable, testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A value never reaches the log, whatever the form: only names do.
TEST(Rename, WarningsNameOptionsOnly) {
    rows renames = forms;
    renames.push_back({nullptr, nullptr});
    caller_args in({"myfs", "-o", "cache=hunter2,uid=hunter2,nonempty", "--blocksize=hunter2", "-b",
                    "hunter2", "-xhunter2"});
    log_lines lines;
    lines = record_log([&] { ASSERT_EQ(vantok_opt_rename(&in.args, renames.data()), 0); });
    EXPECT_EQ(lines.size(), 6u);
    for (const log_line &l : lines) {
        EXPECT_EQ(l.level, FUSE_LOG_WARNING) << l.text;
        EXPECT_EQ(l.text.find("hunter2"), std::string::npos) << l.text;
    }
    EXPECT_EQ(list_of(in.args), (strings{"myfs", "-o", "dir_cache=hunter2,owner=hunter2",
                                         "--block-size=hunter2", "-B", "hunter2"}));
    fuse_opt_free_args(&in.args);
}

// More rows than the call keeps its warnings for on the stack.
TEST(Rename, ManyRows) {
    std::vector<std::string> names;
    for (int i = 0; i < 100; i++)
        names.push_back("old" + std::to_string(i) + "=%s");
    rows renames;
    for (const std::string &n : names)
        renames.push_back({n.c_str(), "new=%s"});
    renames.push_back({nullptr, nullptr});
    caller_args in({"myfs", "-o", "old99=a,old7=b,old99=c"});
    log_lines lines =
        record_log([&] { ASSERT_EQ(vantok_opt_rename(&in.args, renames.data()), 0); });
    EXPECT_EQ(list_of(in.args), (strings{"myfs", "-o", "new=a,new=b,new=c"}));
    EXPECT_EQ(lines, (log_lines{warning("fuse: option '-o old99' is now '-o new'\n"),
                                warning("fuse: option '-o old7' is now '-o new'\n")}));
    fuse_opt_free_args(&in.args);
}

// Ten thousand rows: each argument meets only the rows of its name, and
// the first row in order still wins, for items and whole options alike.
TEST(Rename, TenThousandRows) {
    std::vector<std::string> texts;
    for (int i = 0; i < 5000; i++) {
        texts.push_back("opt" + std::to_string(i) + "=%s");
        texts.push_back("new" + std::to_string(i) + "=%s");
        texts.push_back("--long" + std::to_string(i) + "=%u");
        texts.push_back("--wide" + std::to_string(i) + "=%u");
    }
    rows renames;
    for (size_t i = 0; i < texts.size(); i += 2)
        renames.push_back({texts[i].c_str(), texts[i + 1].c_str()});
    renames.push_back({"opt3=", "late3="}); // never met: opt3=%s comes first
    renames.push_back({"last", nullptr});
    renames.push_back({nullptr, nullptr});
    caller_args in({"myfs", "-o", "opt4999=a,opt3=b,last,opt4x=c", "--long17=5", "--long", "/mnt"});
    log_lines lines =
        record_log([&] { ASSERT_EQ(vantok_opt_rename(&in.args, renames.data()), 0); });
    EXPECT_EQ(list_of(in.args),
              (strings{"myfs", "-o", "new4999=a,new3=b,opt4x=c", "--wide17=5", "--long", "/mnt"}));
    EXPECT_EQ(lines, (log_lines{warning("fuse: option '-o opt4999' is now '-o new4999'\n"),
                                warning("fuse: option '-o opt3' is now '-o new3'\n"),
                                warning("fuse: option '-o last' is no longer used; ignored\n"),
                                warning("fuse: option '--long17' is now '--wide17'\n")}));
    fuse_opt_free_args(&in.args);
}

// An item renamed in a list whose other items hold a hundred escaped
// commas: the list is written again exactly, and nothing outside it (the
// sanitizer builds of this suite see any write past the buffer).
TEST(Rename, EscapedCommasAroundTheRenamedItem) {
    std::string escaped;
    for (int i = 0; i < 100; i++)
        escaped += "a\\,";
    const std::string list = escaped + "b," + "cache=x\\,y," + escaped + "z";
    rows renames = forms;
    renames.push_back({nullptr, nullptr});
    for (bool joined : {false, true}) {
        const std::string arg = "-o" + list;
        caller_args in(joined ? std::vector<const char *>{"myfs", arg.c_str()}
                              : std::vector<const char *>{"myfs", "-o", list.c_str()});
        record_log([&] { ASSERT_EQ(vantok_opt_rename(&in.args, renames.data()), 0); });
        const std::string want = escaped + "b," + "dir_cache=x\\,y," + escaped + "z";
        const strings out = joined ? strings{"myfs", "-o" + want} : strings{"myfs", "-o", want};
        EXPECT_EQ(list_of(in.args), out);
        fuse_opt_free_args(&in.args);
    }
}

// A list that the library allocated is released when it is replaced, and
// left as it was when the call fails.
TEST(Rename, OwnershipOfTheList) {
    rows renames = forms;
    renames.push_back({nullptr, nullptr});
    fuse_args args = FUSE_ARGS_INIT(0, nullptr);
    ASSERT_EQ(fuse_opt_add_arg(&args, "myfs"), 0);
    ASSERT_EQ(fuse_opt_add_arg(&args, "--quiet"), 0);
    char **before = args.argv;
    record_log([&] { ASSERT_EQ(vantok_opt_rename(&args, renames.data()), 0); });
    EXPECT_NE(args.argv, before);
    EXPECT_EQ(list_of(args), (strings{"myfs", "--silent"}));

    const struct vantok_opt_rename bad[] = {
        {"--silent", "silent"},
        {nullptr,    nullptr }
    };
    before = args.argv;
    record_log([&] { EXPECT_EQ(vantok_opt_rename(&args, bad), -1); });
    EXPECT_EQ(args.argv, before);
    EXPECT_EQ(list_of(args), (strings{"myfs", "--silent"}));
    EXPECT_EQ(args.allocated, 1);

    ASSERT_EQ(vantok_opt_rename(&args, nullptr), 0);
    EXPECT_EQ(list_of(args), (strings{"myfs", "--silent"}));
    fuse_opt_free_args(&args);
    EXPECT_EQ(vantok_opt_rename(nullptr, renames.data()), -1);
}

} // namespace
