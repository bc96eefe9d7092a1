// files_test.cpp - vantok_opt_read_files over a table of command lines and
// the files they name: the line format, lists cut around an item, nesting,
// cycles and limits, the messages (which never quote what a line holds),
// and ownership; then the whole start-up, from a config file to the last
// check. vantok_opt_read_arg_files runs through the same table, over files
// whose other lines are non-options.

#include "mirror_table.h"
#include "stage_support.h"

#include <fuse_lowlevel.h>
#include <vantok.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantok_test;

namespace {

// Every file below holds this, in a value, where it can: no message may.
const char secret[] = "hunter2";

const fixture_dir &fixture() {
    static const fixture_dir dir;
    static bool made = false;
    if (made) return dir;
    made = true;
    dir.write("basic.conf", "# myfs options, one a line\n"
                            "   # an indented comment\n"
                            "\n"
                            "-p 22\n"
                            "--root=/srv/my dir\n"
                            "name=a,b\n"
                            "  ro  \n"
                            "-p\t \t2222\n"
                            "\tpassword=hunter2\t\n"
                            "label=my disk\n"
                            "-x=1 2\n"
                            "--secret hunter2\n"
                            "back\\slash\n"
                            "-v");
    dir.write("crlf.conf", "# written on another system\r\n-p 22\r\n\r\nuid=5\r\n  -f  \r\n");
    dir.write("items.conf", "uid=5\n-v\n");
    dir.write("empty.conf", "");
    dir.write("comments.conf", "# nothing\n\n \t \n#-v\n");
    // Three deep, by relative paths inside the nested files.
    dir.write("top.conf", "-a\n--config=sub/mid.conf\n-z\n");
    dir.write("sub/mid.conf", "-b\n-o ro,config=deep.conf,noatime\n");
    dir.write("sub/deep.conf", "-c\npassword=hunter2\n");
    dir.write("sub/lost.conf", "password=hunter2\nconfig=gone.conf\n");
    dir.write("abs.conf", dir.at("-F @/items.conf\n"));
    dir.write("cycle_a.conf", "password=hunter2\n--config=cycle_b.conf\n");
    dir.write("cycle_b.conf", "# b\n-F ./cycle_a.conf\n");
    dir.write("self.conf", "config=self.conf\n");
    for (int i = 1; i <= 9; i++)
        dir.write("d" + std::to_string(i) + ".conf",
                  i < 9 ? "--config=d" + std::to_string(i + 1) + ".conf\n" : "-v\n");
    dir.make_dir("dir.d");
    // Exactly 1 MiB, and one byte more.
    std::string mib = "-v\npassword=hunter2\n";
    while (mib.size() + 1024 <= (1u << 20))
        mib += "#" + std::string(1022, 'x') + "\n";
    mib += "#" + std::string((1u << 20) - mib.size() - 2, 'x') + "\n";
    dir.write("mib.conf", mib);
    dir.write("over.conf", mib + "\n");
    // A line of exactly 64 KiB, and one of a byte more (the '\r' counts).
    const std::string line(1u << 16, 'x');
    dir.write("long.conf", "-v\n" + line + "\n-f\n");
    dir.write("toolong.conf", "password=hunter2\n\n" + line + "x\n");
    dir.write("long_crlf.conf", line + "\r\n-f\r\n");
    dir.write("toolong_cr.conf", line + "\r\r\n");
    dir.write("nul.conf", std::string("-v\npassword=hunter2\0\n", 21));
    dir.write("dangling.conf", "password=hunter2\n-F\n");
    dir.write("dangling_o.conf", "uid=1\n-o\n");
    dir.write("separator.conf", "-a\n--\n-F items.conf\nname=x\n");
    // All the files of one call hold 1 MiB together, every reading
    // counted: a file named twice by another fills it exactly, and one
    // byte more crosses it.
    const std::string pair = "config=half.conf\n--config=half.conf\n";
    std::string half = "-v\n";
    const size_t half_size = ((1u << 20) - pair.size()) / 2;
    while (half.size() + 1024 <= half_size)
        half += "#" + std::string(1022, 'h') + "\n";
    half += "#" + std::string(half_size - half.size() - 2, 'h') + "\n";
    dir.write("half.conf", half);
    dir.write("pair.conf", pair);
    dir.write("byte.conf", "\n");
    // A byte-order mark, only at the very start; a '#' after a blank.
    dir.write("bom.conf", "\xef\xbb\xbf-v\n\xef\xbb\xbfx\n");
    dir.write("hash.conf", "-p 22 # the port\nname=a\t#b\nlabel=a#b\n#-v\n  # -v\n-x #\n");
    // A file named through a symlink names others beside the link, not
    // beside its target.
    dir.write("real/top.conf", "config=inc.conf\n");
    dir.write("real/inc.conf", "-r\n");
    dir.write("link/inc.conf", "-l\n");
    std::filesystem::create_symlink("../real/top.conf", dir.path + "/link/top.conf");
    std::filesystem::create_symlink("/dev/null", dir.path + "/null.conf");
    if (mkfifo((dir.path + "/fifo.conf").c_str(), 0600) != 0) ADD_FAILURE() << "no FIFO";
    // Files of arguments: a line that is no option is one non-option.
    dir.write("mount.args", "# the photo share\n"
                            "-o ro,uid=5\n"
                            "  photos.example:/srv/my photos  \r\n"
                            "\n"
                            "-p 22\n"
                            "password=hunter2\n"
                            "/mnt/photos\n");
    dir.write("nest.args", "first\n-A sub/more.args\n-oro,args=sub/more.args\nlast\n");
    dir.write("sub/more.args", "middle\n-v\n");
    dir.write("loop.args", "password=hunter2\n-oargs=loop.args\n");
    dir.write("dangling.args", "password=hunter2\n-A\n");
    dir.write("separator.args", "--\n-A nest.args\nx\n");
    return dir;
}

using templ_list = std::vector<const char *>;
const templ_list config_templs = {"--config=%s", "-F %s", "config=%s"};
const templ_list arg_templs = {"--args=%s", "-A %s", "args=%s"};

// The five items of basic.conf end up in one -o where name=a,b stood, right after --root, though
// options lie between them in the file. Escaping keeps them whole: the comma in a,b gets a
// backslash so that it does not split the item, and the backslash in back\slash is doubled. "-x=1
// 2" stays one argument, while "--secret hunter2" becomes two.
const char *const basic[] = {"-p",
                             "22",
                             "--root=/srv/my dir",
                             "-oname=a\\,b,ro,password=hunter2,label=my disk,back\\\\slash",
                             "-p",
                             "2222",
                             "-x=1 2",
                             "--secret",
                             "hunter2",
                             "-v"};

strings with_basic(strings before, const strings &after) {
    before.insert(before.end(), std::begin(basic), std::end(basic));
    before.insert(before.end(), after.begin(), after.end());
    return before;
}

struct files_case {
    const char *name;
    std::vector<const char *> argv; // '@' is the fixture directory
    int result;
    strings out; // on success
    log_lines lines;
    templ_list templs = config_templs;
    bool arg_files = false; // vantok_opt_read_arg_files, not vantok_opt_read_files
};

const log_line err(const char *text) {
    return {FUSE_LOG_ERR, text};
}
const log_line warn(const char *text) {
    return {FUSE_LOG_WARNING, text};
}

// clang-format off
const files_case cases[] = {
    // The line format: comments, blanks, options split at their first
    // blank unless a '=' comes first, items escaped and joined where the
    // first item line stands.
    {"line_format", {"myfs", "--config=@/basic.conf", "/mnt"}, 0, with_basic({"myfs"}, {"/mnt"}), {}},
    {"crlf", {"myfs", "--config=@/crlf.conf"}, 0, {"myfs", "-p", "22", "-ouid=5", "-f"}, {}},
    {"empty_file", {"myfs", "-v", "--config=@/empty.conf", "-f"}, 0, {"myfs", "-v", "-f"}, {}},
    {"comments_only", {"myfs", "--config=@/comments.conf"}, 0, {"myfs"}, {}},

    // Each form of match, in its place; a later option stays later.
    {"option_value", {"myfs", "-f", "--config=@/items.conf", "-p", "99"}, 0,
     {"myfs", "-f", "-ouid=5", "-v", "-p", "99"}, {}},
    {"next_argument", {"myfs", "-F", "@/items.conf", "-d"}, 0, {"myfs", "-ouid=5", "-v", "-d"}, {}},
    {"joined_value", {"myfs", "-F@/items.conf"}, 0, {"myfs", "-ouid=5", "-v"}, {}},
    {"read_even_as_a_value", {"myfs", "-p", "-F", "@/items.conf"}, 0,
     {"myfs", "-p", "-ouid=5", "-v"}, {}},
    {"item_cuts_its_list", {"myfs", "-o", "ro,config=@/items.conf,noatime"}, 0,
     {"myfs", "-oro", "-ouid=5", "-v", "-onoatime"}, {}},
    {"items_kept_as_written", {"myfs", "-oa\\,b,,config=@/items.conf,c\\\\d,"}, 0,
     {"myfs", "-oa\\,b", "-ouid=5", "-v", "-oc\\\\d"}, {}},
    {"only_item", {"myfs", "-oconfig=@/items.conf"}, 0, {"myfs", "-ouid=5", "-v"}, {}},
    {"two_items_one_list", {"myfs", "-o", "config=@/items.conf,x,config=@/empty.conf"}, 0,
     {"myfs", "-ouid=5", "-v", "-ox"}, {}},
    {"nothing_matches", {"myfs", "-o", "ro,noatime", "-oallow_other", "--config", "x", "-", "/mnt"},
     0, {"myfs", "-o", "ro,noatime", "-oallow_other", "--config", "x", "-", "/mnt"}, {}},
    {"after_separator", {"myfs", "-v", "--", "--config=@/items.conf", "-oconfig=x"}, 0,
     {"myfs", "-v", "--", "--config=@/items.conf", "-oconfig=x"}, {}},
    {"o_at_end_for_the_parser", {"myfs", "--config=@/items.conf", "-o"}, 0,
     {"myfs", "-ouid=5", "-v", "-o"}, {}},
    {"no_templates", {"myfs", "--config=@/items.conf"}, 0, {"myfs", "--config=@/items.conf"}, {},
     {}},

    // Nesting: relative paths inside a file are relative to its directory.
    {"three_deep", {"myfs", "--config=@/top.conf"}, 0,
     {"myfs", "-a", "-b", "-oro", "-c", "-opassword=hunter2", "-onoatime", "-z"}, {}},
    {"absolute_inside", {"myfs", "config=x", "-o", "config=@/abs.conf"}, 0,
     {"myfs", "config=x", "-ouid=5", "-v"}, {}},
    {"eight_deep", {"myfs", "--config=@/d2.conf"}, 0, {"myfs", "-v"}, {}},
    {"nine_deep", {"myfs", "--config=@/d1.conf"}, -1, {},
     {err("fuse: @/d8.conf:1: files nest more than 8 deep\n")}},
    {"cycle", {"myfs", "--config=@/cycle_a.conf"}, -1, {},
     {err("fuse: @/cycle_b.conf:2: './cycle_a.conf' is already being read\n")}},
    {"names_itself", {"myfs", "-o", "ro,config=@/self.conf"}, -1, {},
     {err("fuse: @/self.conf:1: 'self.conf' is already being read\n")}},
    {"read_twice_in_turn", {"myfs", "--config=@/items.conf", "-F", "@/items.conf"}, 0,
     {"myfs", "-ouid=5", "-v", "-ouid=5", "-v"}, {}},
    {"separator_inside", {"myfs", "--config=@/separator.conf", "--config=@/items.conf"}, 0,
     {"myfs", "-a", "--", "-F", "items.conf", "-oname=x", "--config=@/items.conf"}, {}},

    // A mark of the byte order starts a file, and is skipped there only;
    // a '#' after a blank is read as the value it is part of, with a warning.
    {"byte_order_mark", {"myfs", "--config=@/bom.conf"}, 0, {"myfs", "-v", "-o\xef\xbb\xbfx"}, {}},
    {"hash_after_a_blank", {"myfs", "--config=@/hash.conf"}, 0,
     {"myfs", "-p", "22 # the port", "-oname=a\t#b,label=a#b", "-x", "#"},
     {warn("fuse: @/hash.conf:1: '#' after a blank is part of the value\n"),
      warn("fuse: @/hash.conf:2: '#' after a blank is part of the value\n"),
      warn("fuse: @/hash.conf:6: '#' after a blank is part of the value\n")}},
    {"relative_to_the_link", {"myfs", "--config=@/link/top.conf"}, 0, {"myfs", "-l"}, {}},

    // Limits.
    {"exactly_1_mib", {"myfs", "--config=@/mib.conf"}, 0, {"myfs", "-v", "-opassword=hunter2"}, {}},
    {"a_diamond_fills_it", {"myfs", "--config=@/pair.conf"}, 0, {"myfs", "-v", "-v"}, {}},
    {"crossed_in_a_file", {"myfs", "-F", "@/byte.conf", "--config=@/pair.conf"}, -1, {},
     {err("fuse: @/pair.conf:2: the files hold more than 1 MiB in all\n")}},
    {"crossed_on_the_command_line", {"myfs", "--config=@/pair.conf", "-oconfig=@/byte.conf"}, -1, {},
     {err("fuse: '@/byte.conf': the files hold more than 1 MiB in all\n")}},
    {"one_file_over_it_says_so", {"myfs", "--config=@/half.conf", "--config=@/over.conf"}, -1, {},
     {err("fuse: '@/over.conf' is larger than 1 MiB\n")}},
    {"over_1_mib", {"myfs", "--config=@/over.conf"}, -1, {},
     {err("fuse: '@/over.conf' is larger than 1 MiB\n")}},
    {"line_of_64_kib", {"myfs", "--config=@/long.conf"}, 0,
     {"myfs", "-v", "-o" + std::string(1u << 16, 'x'), "-f"}, {}},
    {"line_too_long", {"myfs", "--config=@/toolong.conf"}, -1, {},
     {err("fuse: @/toolong.conf:3: line too long\n")}},
    {"carriage_return_of_crlf_does_not_count", {"myfs", "--config=@/long_crlf.conf"}, 0,
     {"myfs", "-o" + std::string(1u << 16, 'x'), "-f"}, {}},
    {"carriage_return_inside_counts", {"myfs", "--config=@/toolong_cr.conf"}, -1, {},
     {err("fuse: @/toolong_cr.conf:1: line too long\n")}},
    {"nul_byte", {"myfs", "--config=@/nul.conf"}, -1, {},
     {err("fuse: '@/nul.conf' holds a NUL byte\n")}},

    // Files that cannot be read, named from the command line and from a file.
    {"missing", {"myfs", "--config=@/missing.conf"}, -1, {},
     {err("fuse: cannot read '@/missing.conf': No such file or directory\n")}},
    {"missing_inside", {"myfs", "-F", "@/sub/lost.conf"}, -1, {},
     {err("fuse: cannot read '@/sub/gone.conf': No such file or directory\n")}},
    // Only a regular file is read, and /dev/null, as an empty one; any
    // other is refused before it is opened, so that none blocks.
    {"directory", {"myfs", "--config=@/dir.d"}, -1, {},
     {err("fuse: '@/dir.d' is not a regular file\n")}},
    {"fifo", {"myfs", "-F", "@/fifo.conf"}, -1, {}, {err("fuse: '@/fifo.conf' is not a regular file\n")}},
    {"device", {"myfs", "--config=/dev/zero"}, -1, {}, {err("fuse: '/dev/zero' is not a regular file\n")}},
    {"dev_null_is_empty", {"myfs", "-v", "--config=/dev/null", "-oconfig=@/null.conf", "-f"}, 0,
     {"myfs", "-v", "-f"}, {}},
    {"empty_path", {"myfs", "--config="}, -1, {},
     {err("fuse: cannot read '': No such file or directory\n")}},

    // What is missing, and a fault in the templates.
    {"value_missing", {"myfs", "-v", "-F"}, -1, {}, {err("fuse: missing argument after '-F'\n")}},
    {"value_missing_inside", {"myfs", "--config=@/dangling.conf"}, -1, {},
     {err("fuse: @/dangling.conf:2: missing argument after '-F'\n")}},
    {"list_missing_inside", {"myfs", "--config=@/dangling_o.conf", "ro"}, -1, {},
     {err("fuse: @/dangling_o.conf:2: missing argument after '-o'\n")}},
    {"null_argument", {"myfs", "-v", nullptr, "--config=@/items.conf"}, -1, {},
     {err("fuse: invalid argument list: argument 2 is null\n")}},
    {"null_value", {"myfs", "-F", nullptr}, -1, {},
     {err("fuse: invalid argument list: argument 2 is null\n")}},
    {"template_without_value", {"myfs"}, -1, {},
     {err("fuse: invalid option template '--config=': a file's template ends in %s\n")},
     {"-F %s", "--config="}},
    {"template_of_a_number", {"myfs"}, -1, {},
     {err("fuse: invalid option template '-F %u': a file's template ends in %s\n")}, {"-F %u"}},

    // Files of arguments.
    {"arg_lines_are_non_options", {"myfs", "--args=@/mount.args", "-f"}, 0,
     {"myfs", "-o", "ro,uid=5", "photos.example:/srv/my photos", "-p", "22", "password=hunter2",
      "/mnt/photos", "-f"}, {}, arg_templs, true},
    {"arg_files_nest_and_cut_lists", {"myfs", "-o", "rw,args=@/nest.args,noatime"}, 0,
     {"myfs", "-orw", "first", "middle", "-v", "-oro", "middle", "-v", "last", "-onoatime"}, {},
     arg_templs, true},
    {"an_arg_file_after_the_separator", {"myfs", "-A", "@/separator.args", "--", "-A", "x"}, 0,
     {"myfs", "--", "-A", "nest.args", "x", "--", "-A", "x"}, {}, arg_templs, true},
    {"an_arg_file_in_a_cycle", {"myfs", "-A", "@/loop.args"}, -1, {},
     {err("fuse: @/loop.args:2: 'loop.args' is already being read\n")}, arg_templs, true},
    {"an_arg_file_missing_a_value", {"myfs", "--args=@/dangling.args"}, -1, {},
     {err("fuse: @/dangling.args:2: missing argument after '-A'\n")}, arg_templs, true},
    {"an_arg_file_cannot_be_read", {"myfs", "--args=@/none.args"}, -1, {},
     {err("fuse: cannot read '@/none.args': No such file or directory\n")}, arg_templs, true},
    {"an_arg_template_of_a_number", {"myfs"}, -1, {},
     {err("fuse: invalid option template '-A %u': a file's template ends in %s\n")}, {"-A %u"},
     true},
    // The templates of one kind name no file of the other.
    {"option_templates_read_no_arg_file", {"myfs", "--args=@/mount.args"}, 0,
     {"myfs", "--args=@/mount.args"}, {}},
};
// clang-format on

void PrintTo(const files_case &c, std::ostream *os) {
    *os << c.name;
}

class ReadFilesTable : public testing::TestWithParam<files_case> {};

TEST_P(ReadFilesTable, ReplacesWhatNamesAFile) {
    const files_case &tc = GetParam();
    const fixture_dir &dir = fixture();
    std::vector<std::string> texts;
    for (const char *a : tc.argv)
        texts.push_back(a ? dir.at(a) : "");
    std::vector<const char *> argv;
    for (size_t i = 0; i < texts.size(); i++)
        argv.push_back(tc.argv[i] ? texts[i].c_str() : nullptr);
    caller_args in(argv);
    templ_list templs = tc.templs;
    templs.push_back(nullptr);
    int rc = 0;
    log_lines lines = record_log([&] {
        rc = tc.arg_files ? vantok_opt_read_arg_files(&in.args, templs.data())
                          : vantok_opt_read_files(&in.args, templs.data());
    });
    EXPECT_EQ(rc, tc.result);
    log_lines expected;
    for (const log_line &l : tc.lines)
        expected.push_back({l.level, dir.at(l.text)});
    EXPECT_EQ(lines, expected);
    for (const log_line &l : lines)
        EXPECT_EQ(l.text.find(secret), std::string::npos) << "a value reached the log: " << l.text;
    in.expect_untouched();
    if (rc == 0) {
        strings out;
        for (const std::string &s : tc.out)
            out.push_back(dir.at(s));
        EXPECT_EQ(list_of(in.args), out);
        expect_terminated(in.args);
        EXPECT_EQ(in.args.allocated, 1);
    } else {
        EXPECT_EQ(in.args.argv, in.ptrs.data());
        EXPECT_EQ(in.args.argc, int(argv.size()));
        EXPECT_EQ(in.args.allocated, 0);
    }
    fuse_opt_free_args(&in.args);
}

// gtest makes the test's name from the case's name, which must therefore be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(ReadFiles, ReadFilesTable, testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

const char *const default_templs[] = {"--config=%s", "-F %s", "config=%s", nullptr};

// A FIFO that no one writes to is refused before it is opened: the call
// returns at once. Should it block, a writer is opened to release it.
TEST(ReadFiles, AFifoWithNoWriterReturnsAtOnce) {
    const fixture_dir &dir = fixture();
    const std::string fifo = dir.path + "/fifo.conf", config = "--config=" + fifo;
    caller_args in({"myfs", config.c_str()});
    auto call = std::async(std::launch::async, [&] {
        return record_log([&] { EXPECT_EQ(vantok_opt_read_files(&in.args, default_templs), -1); });
    });
    if (call.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the call blocked on a FIFO";
        int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
    }
    EXPECT_EQ(call.get(),
              (log_lines{err(("fuse: '" + fifo + "' is not a regular file\n").c_str())}));
}

// A relative path on the command line is relative to the current
// directory; the messages then write it as it was given.
TEST(ReadFiles, CommandLinePathsAreRelativeToTheCurrentDirectory) {
    const fixture_dir &dir = fixture();
    // The current directory belongs to the whole process, so it is put back as soon as both calls
    // are done and before their results are checked.
    std::string was = std::filesystem::current_path();
    ASSERT_EQ(chdir((dir.path + "/sub").c_str()), 0);
    caller_args in({"myfs", "--config=mid.conf"});
    caller_args lost({"myfs", "-F", "lost.conf"});
    int rc = 0, rc_lost = 0;
    log_lines lines = record_log([&] {
        rc = vantok_opt_read_files(&in.args, default_templs);
        rc_lost = vantok_opt_read_files(&lost.args, default_templs);
    });
    ASSERT_EQ(chdir(was.c_str()), 0);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(list_of(in.args),
              (strings{"myfs", "-b", "-oro", "-c", "-opassword=hunter2", "-onoatime"}));
    EXPECT_EQ(rc_lost, -1);
    // lost.conf was given without a directory, so the file it names is looked up under '.', and
    // the message shows the joined path.
    EXPECT_EQ(lines,
              (log_lines{err("fuse: cannot read './gone.conf': No such file or directory\n")}));
    // Only this list is freed. The call on `lost` failed, so that list is still the caller's.
    fuse_opt_free_args(&in.args);
}

// A list that the library allocated is released when it is replaced, and
// left as it was when the call fails; a program name or a list that is
// missing reads as the parser reads it.
TEST(ReadFiles, OwnershipOfTheList) {
    const fixture_dir &dir = fixture();
    const std::string items = "--config=" + dir.path + "/items.conf";
    // fuse_opt_add_arg turns this empty list into one that the library allocated, which the call
    // below then has to release.
    fuse_args args = FUSE_ARGS_INIT(0, nullptr);
    ASSERT_EQ(fuse_opt_add_arg(&args, "myfs"), 0);
    ASSERT_EQ(fuse_opt_add_arg(&args, items.c_str()), 0);
    char **before = args.argv;
    ASSERT_EQ(vantok_opt_read_files(&args, default_templs), 0);
    EXPECT_NE(args.argv, before); // the old list is released: a leak check sees it
    EXPECT_EQ(list_of(args), (strings{"myfs", "-ouid=5", "-v"}));

    ASSERT_EQ(fuse_opt_add_arg(&args, "--config=/nonexistent/x"), 0);
    // Taken again because adding an argument may have moved the array.
    before = args.argv;
    record_log([&] { EXPECT_EQ(vantok_opt_read_files(&args, default_templs), -1); });
    EXPECT_EQ(args.argv, before);
    EXPECT_EQ(list_of(args), (strings{"myfs", "-ouid=5", "-v", "--config=/nonexistent/x"}));
    EXPECT_EQ(args.allocated, 1);
    fuse_opt_free_args(&args);

    EXPECT_EQ(vantok_opt_read_files(nullptr, default_templs), -1);
    // No arguments and no templates are valid input: the result is an allocated list that holds
    // one empty program name.
    fuse_args none = FUSE_ARGS_INIT(0, nullptr);
    ASSERT_EQ(vantok_opt_read_files(&none, nullptr), 0);
    EXPECT_EQ(list_of(none), strings{""});
    fuse_opt_free_args(&none);
    // A null is accepted in the program's place and reads as an empty name. Further along it is an
    // error, as the null_argument case shows.
    caller_args unnamed({nullptr, items.c_str()});
    ASSERT_EQ(vantok_opt_read_files(&unnamed.args, default_templs), 0);
    EXPECT_EQ(list_of(unnamed.args), (strings{"", "-ouid=5", "-v"}));
    fuse_opt_free_args(&unnamed.args);
}

// The whole start-up: options from a file, renames, the program's own
// stage, the last check, then fuse_parse_cmdline. The check sees only
// the new names, and a typo is named before anything is said about the
// mount point.
TEST(StartUp, FromAConfigFileToTheLastCheck) {
    const fixture_dir &dir = fixture();
    dir.write("myfs.conf", "# myfs.conf\n-p 2222\ncache=64\nroot=/srv/data\n");
    std::vector<fuse_opt> table(std::begin(mirror_opts), std::end(mirror_opts) - 1);
    const fuse_opt tail[] = {FUSE_OPT_KEY("--config=%s", FUSE_OPT_KEY_DISCARD),
                             VANTOK_OPT_MOUNT_HELPER, FUSE_OPT_END};
    table.insert(table.end(), std::begin(tail), std::end(tail));
    const fuse_opt *const tables[] = {table.data(), nullptr};
    const char *const pass[] = {VANTOK_MOUNT_OPTIONS, nullptr};
    const char *const templs[] = {"--config=%s", nullptr};
    const struct vantok_opt_rename renames[] = {
        {"cache=%s",   "cache_mb=%s"},
        {"big_writes", nullptr      },
        {nullptr,      nullptr      },
    };
    const std::string config = "--config=" + dir.path + "/myfs.conf";
    struct run_case {
        const char *items;
        int check;
        log_lines lines;
        unsigned uid;
    };
    const log_line renamed = {FUSE_LOG_WARNING, "fuse: option '-o cache' is now '-o cache_mb'\n"};
    const log_line retired = {FUSE_LOG_WARNING,
                              "fuse: option '-o big_writes' is no longer used; ignored\n"};
    const run_case runs[] = {
        {"uidd=5,nofail,big_writes",
         -1,
         {renamed, retired, err("fuse: unknown option '-o uidd'; did you mean '-o uid=VALUE'?\n")},
         0                                                                                           },
        {"uid=5,nofail,big_writes",  0, {renamed, retired},                                         5},
    };
    for (const run_case &r : runs) {
        caller_args in({"myfs", config.c_str(), "-o", r.items, "/mnt"});
        mirror_cfg cfg{};
        fuse_cmdline_opts opts{};
        int check = 1;
        log_lines lines = record_log([&] {
            ASSERT_EQ(vantok_opt_read_files(&in.args, templs), 0);
            ASSERT_EQ(vantok_opt_rename(&in.args, renames), 0);
            ASSERT_EQ(fuse_opt_parse(&in.args, &cfg, table.data(), mirror_proc), 0);
            check = vantok_opt_check_args(&in.args, tables, pass);
            if (check == 0) {
                ASSERT_EQ(fuse_parse_cmdline(&in.args, &opts), 0);
            }
        });
        EXPECT_EQ(check, r.check) << r.items;
        EXPECT_EQ(lines, r.lines) << r.items;
        EXPECT_EQ(describe(cfg), (r.uid ? "uid=5 " : "") + std::string("root=/srv/data port=2222 "
                                                                       "cache_mb=64"));
        if (check == 0) {
            EXPECT_STREQ(opts.mountpoint, "/mnt");
            EXPECT_EQ(list_of(in.args), (strings{"myfs", "-ofsname=vantok:myfs"}));
        }
        std::free(cfg.root);
        std::free(opts.mountpoint);
        fuse_opt_free_args(&in.args);
    }
}

} // namespace
