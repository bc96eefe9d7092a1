// start_places_test.cpp - where vantok_start's messages say an argument
// came from: a table of command lines through one described program of
// two stages, with config files that name others, files of arguments,
// renames, a source and the environment.
// Each row holds what the call returns, what it writes to stdout, every
// line it logs (a file's place written as the file stage writes its own),
// and the source and mount point it hands back.

#include "stage_support.h"

#include <algorithm>
#include <fuse_lowlevel.h>
#include <vantok.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

using namespace vantok_test;

namespace {

struct cache_cfg {
    uint64_t cache_size;
    char *password;
    unsigned port;
    int writeback;
};

struct store_cfg {
    char *region;
    int retries;
    char *host;
};

enum { KEY_MARK = 1, KEY_MARK_END };

// "--mark" puts "-oro" in front of the list, as a processor that calls
// fuse_opt_insert_arg does: every argument after it moves, and keeps its
// place. "--mark-end" adds "-oretries=99" after the list so far, which
// stands where "--mark-end" stood.
int cache_proc(void *, const char *, int key, fuse_args *outargs) {
    if (key == KEY_MARK) return fuse_opt_insert_arg(outargs, 1, "-oro") == 0 ? 0 : -1;
    if (key == KEY_MARK_END) return fuse_opt_add_arg(outargs, "-oretries=99") == 0 ? 0 : -1;
    return 1;
}

// clang-format off
const fuse_opt cache_opts[] = {
    VANTOK_OPT(cache_cfg, "cache_size=%{size}", cache_size),
    VANTOK_OPT(cache_cfg, "password=%{secret}", password),
    VANTOK_OPT(cache_cfg, "writeback=%{bool}",  writeback),
    VANTOK_OPT(cache_cfg, "-p %u",              port),
    VANTOK_OPT(cache_cfg, "--port=%u",          port),
    FUSE_OPT_KEY("--mark",                      KEY_MARK),
    FUSE_OPT_KEY("--mark-end",                  KEY_MARK_END),
    FUSE_OPT_KEY("--config=%s",                 FUSE_OPT_KEY_DISCARD),
    FUSE_OPT_END,
};
const vantok_opt_doc cache_docs[] = {
    {"cache_size=%{size}", nullptr, "memory for cached blocks"},
    {"password=%{secret}", nullptr, "the store's password"},
    {"writeback=%{bool}",  nullptr, "write back, not through"},
    {"-p %u",              "PORT",  "port of the control socket"},
    {"--port=%u",          nullptr, nullptr},
    {"--mark",             nullptr, ""},
    {"--mark-end",         nullptr, ""},
    {"--config=%s",        "FILE",  "read options from FILE"},
    VANTOK_OPT_DOC_END,
};
const fuse_opt store_opts[] = {
    VANTOK_OPT(store_cfg, "--region=%s",          region),
    VANTOK_OPT(store_cfg, "retries=%{int:0..10}", retries),
    VANTOK_OPT(store_cfg, "-h %s",                host),
    FUSE_OPT_END,
};
const vantok_opt_doc store_docs[] = {
    {"--region=%s",          "NAME",  "the store's region"},
    {"retries=%{int:0..10}", nullptr, "tries of a failed request"},
    {"-h %s",                "HOST",  "the store's host"},
    VANTOK_OPT_DOC_END,
};
const char *const files[] = {"--config=%s", "config=%s", nullptr};
const char *const arg_files[] = {"--args=%s", nullptr};
// Two rows of one old name: one warning.
const struct vantok_opt_rename renames[] = {
    {"cachesize=%{size}", "cache_size=%{size}"},
    {"wb",                "writeback"},
    {"wb=%{bool}",        "writeback=%{bool}"},
    {"big_writes",   nullptr},
    {nullptr,        nullptr},
};
const char *const pass[] = {VANTOK_MOUNT_OPTIONS, nullptr};
// clang-format on

struct records {
    cache_cfg cache{64 << 20, nullptr, 8080, 0};
    store_cfg store{nullptr, 3, nullptr};
    vantok_stage stages[3];
    vantok_program prog{};
    records() {
        stages[0] = {"cache options:", cache_opts, cache_docs, &cache, cache_proc};
        stages[1] = {"store options:", store_opts, store_docs, &store, nullptr};
        stages[2] = {nullptr, nullptr, nullptr, nullptr, nullptr};
        prog.size = sizeof prog;
        prog.name = "blkcachefs";
        prog.version = "2.1";
        prog.stages = stages;
        prog.files = files;
        prog.arg_files = arg_files;
        prog.renames = renames;
        prog.pass = pass;
        prog.flags = VANTOK_START_SOURCE;
    }
    records(const records &) = delete;
    ~records() {
        std::free(cache.password);
        std::free(store.region);
        std::free(store.host);
    }
};

// Every file below holds this where it can: no message may.
const char secret[] = "hunter2";

const fixture_dir &fixture() {
    static const fixture_dir dir;
    static bool made = false;
    if (made) return dir;
    made = true;
    dir.write("main.conf", "# blkcachefs\n"
                           "cache_size=1G\n"
                           "config=sub/more.conf\n"
                           "-p 2222\n");
    dir.write("sub/more.conf", "retries=5\npassword=hunter2\n");
    dir.write("typo.conf", "# a misspelt password\nconfig=sub/typo.conf\n");
    dir.write("sub/typo.conf", "writeback\npasword=hunter2\n");
    dir.write("whole.conf", "-p 1\n--pasword hunter2\n--verbos\n-fd\n");
    dir.write("not_a_name.conf", "pass word=hunter2\n");
    dir.write("bad.conf", "cache_size=abc\n");
    dir.write("bad_apart.conf", "-p abc\n");
    dir.write("later_stage.conf", "cache_size=1G\n--mark\nretries=50\n");
    dir.write("later_stage_end.conf", "-p 1\n--mark-end\n");
    dir.write("items.conf", "uid=hunter2\nretries=abc\n");
    dir.write("port_last.conf", "writeback\n-p\n");
    dir.write("port_alone.conf", "-p\n-d\n");
    dir.write("host_last.conf", "-h\n");
    dir.write("host.conf", "-h s3.example\n");
    dir.write("list_last.conf", "-o\n");
    dir.write("renamed.conf", "wb\nbig_writes\n");
    dir.write("help.conf", "-p 1\n--help\n");
    dir.write("version.conf", "-V\n");
    dir.write("extra.conf", "-f hunter2\n");
    dir.write("region.conf", "--region eu-west-1\n");
    dir.write("region_last.conf", "--region\n");
    dir.write("mount.args", "# where it mounts\nstore\n-p 2222\n--config=main.conf\n/mnt/blk\n");
    dir.write("extra.args", "store\n/mnt/blk\n/mnt/two\n");
    dir.write("bad.args", "store\n-p abc\n/mnt/blk\n");
    dir.write("names_args.conf", "writeback\n--args=sub/typo.args\n");
    dir.write("sub/typo.args", "store\n--pasword hunter2\n");
    return dir;
}

struct places_case {
    const char *name;
    std::vector<const char *> argv; // '@' is the fixture directory
    int rc;
    log_lines lines; // '@' too
    const char *source, *mountpoint;
};

log_line err(const char *text) {
    return {FUSE_LOG_ERR, text};
}
log_line warning(const char *text) {
    return {FUSE_LOG_WARNING, text};
}

// clang-format off
const places_case cases[] = {
    // Files in files, and each stage's share of them.
    {"nested_files_mount", {"blkcachefs", "--config=@/main.conf", "store", "/mnt/blk"}, 0, {},
     "store", "/mnt/blk"},

    // An unknown from a file is named by its place alone, with its
    // suggestion; one from the command line as the check names it.
    {"unknown_item_of_a_nested_file", {"blkcachefs", "-o", "config=@/typo.conf", "store", "/mnt/blk"}, -1,
     {err("fuse: @/sub/typo.conf:2: unknown option; did you mean '-o password=VALUE'?\n")},
     "store", "(null)"},
    {"unknown_whole_options_of_a_file", {"blkcachefs", "--config=@/whole.conf", "-o", "pasword=x", "store", "/mnt/blk"}, -1,
     {err("fuse: @/whole.conf:2: unknown option; did you mean '-o password=VALUE'?\n"),
      err("fuse: @/whole.conf:3: unknown option\n"),
      err("fuse: @/whole.conf:4: unknown option; did you mean '-f -d'?\n"),
      err("fuse: unknown option '-o pasword'; did you mean '-o password=VALUE'?\n"),
      err("fuse: extra argument '/mnt/blk' after 'store': only one mount point is taken\n")},
     "hunter2", "(null)"},
    {"not_a_name_in_a_file", {"blkcachefs", "--config=@/not_a_name.conf", "store", "/mnt/blk"}, -1,
     {err("fuse: @/not_a_name.conf:1: unknown option\n")}, "store", "(null)"},

    // A bad value from a file, from a stage after the first, and from a
    // list cut around the item that named its file.
    {"bad_value_in_a_file", {"blkcachefs", "--config=@/bad.conf", "store", "/mnt/blk"}, -1,
     {err("fuse: @/bad.conf:1: invalid value in option 'cache_size=abc': not a size\n")},
     "(null)", "(null)"},
    {"bad_value_apart_in_a_file", {"blkcachefs", "--config=@/bad_apart.conf", "store", "/mnt/blk"}, -1,
     {err("fuse: @/bad_apart.conf:1: invalid value in option '-p abc': not a number\n")},
     "(null)", "(null)"},
    {"bad_value_for_the_second_stage", {"blkcachefs", "-p", "1", "--config=@/later_stage.conf", "store", "/mnt/blk"}, -1,
     {err("fuse: @/later_stage.conf:3: invalid value in option 'retries=50': out of range 0..10\n")},
     "(null)", "(null)"},
    {"an_argument_added_by_a_processor", {"blkcachefs", "--config=@/later_stage_end.conf", "s", "/m"}, -1,
     {err("fuse: @/later_stage_end.conf:2: invalid value in option 'retries=99': out of range 0..10\n")},
     "(null)", "(null)"},
    {"bad_item_of_a_cut_list", {"blkcachefs", "-o", "ro,config=@/items.conf,noatime", "store", "/mnt/blk"}, -1,
     {err("fuse: @/items.conf:2: invalid value in option 'retries=abc': not a number\n")},
     "(null)", "(null)"},
    {"bad_value_on_the_command_line", {"blkcachefs", "--config=@/main.conf", "-o", "retries=11", "s", "/m"}, -1,
     {err("fuse: invalid value in option 'retries=11': out of range 0..10\n")}, "(null)", "(null)"},

    // An option whose row takes the next argument holds its value on its
    // own line: never the command line's next argument, nor a later line.
    {"missing_value_last_in_a_file", {"blkcachefs", "--config=@/port_last.conf", "store", "/mnt/blk"}, -1,
     {err("fuse: @/port_last.conf:2: missing argument after '-p'\n")}, "(null)", "(null)"},
    {"missing_value_before_another_line", {"blkcachefs", "--config=@/port_alone.conf", "store", "/mnt/blk"}, -1,
     {err("fuse: @/port_alone.conf:1: missing argument after '-p'\n")}, "(null)", "(null)"},
    {"missing_value_of_the_second_stage", {"blkcachefs", "--config=@/host_last.conf", "store", "/mnt/blk"}, -1,
     {err("fuse: @/host_last.conf:1: missing argument after '-h'\n")}, "(null)", "(null)"},
    {"list_missing_in_a_file", {"blkcachefs", "--config=@/list_last.conf", "ro", "/mnt/blk"}, -1,
     {err("fuse: @/list_last.conf:1: missing argument after '-o'\n")}, "(null)", "(null)"},
    {"value_on_its_line", {"blkcachefs", "--config=@/host.conf", "store", "/mnt/blk"}, 0, {},
     "store", "/mnt/blk"},

    // A rename's warning, once per name, at the place first met.
    {"renamed_in_a_file", {"blkcachefs", "--config=@/renamed.conf", "-o", "wb=no,cachesize=1G", "s", "/m"}, 0,
     {warning("fuse: @/renamed.conf:1: option '-o wb' is now '-o writeback'\n"),
      warning("fuse: @/renamed.conf:2: option '-o big_writes' is no longer used; ignored\n"),
      warning("fuse: option '-o cachesize' is now '-o cache_size'\n")},
     "s", "/m"},

    // The help and the version are the command line's.
    {"help_in_a_file", {"blkcachefs", "--config=@/help.conf", "store", "/mnt/blk"}, -1,
     {err("fuse: @/help.conf:2: '--help' belongs on the command line\n")}, "store", "(null)"},
    {"version_in_a_file", {"blkcachefs", "-o", "config=@/version.conf", "store", "/mnt/blk"}, -1,
     {err("fuse: @/version.conf:1: '-V' belongs on the command line\n")}, "store", "(null)"},

    // An extra argument from a file is named by its place; the one from
    // the command line is named, never the source.
    {"extra_argument_from_a_file", {"blkcachefs", "host:/export", "/mnt/blk", "--config=@/extra.conf"}, -1,
     {err("fuse: @/extra.conf:1: extra argument after '/mnt/blk': only one mount point is taken\n")},
     "host:/export", "(null)"},
    {"extra_argument_on_the_command_line", {"blkcachefs", "host:/export", "/mnt/blk", "/b"}, -1,
     {err("fuse: extra argument '/b' after '/mnt/blk': only one mount point is taken\n")},
     "host:/export", "(null)"},

    // A whole option known only as NAME=VALUE, given apart from its value:
    // one message for the pair, on the command line and on a file's line;
    // a word of another line, or of the command line after a file, is
    // not its value.
    {"cascade_on_the_command_line", {"blkcachefs", "--region", "eu-west-1", "store", "/mnt/blk"}, -1,
     {err("fuse: unknown option '--region'; did you mean '--region=VALUE'?\n")}, "store", "(null)"},
    {"cascade_on_a_line", {"blkcachefs", "--config=@/region.conf", "store", "/mnt/blk"}, -1,
     {err("fuse: @/region.conf:1: unknown option; did you mean '--region=VALUE'?\n")},
     "store", "(null)"},
    {"no_cascade_past_the_file", {"blkcachefs", "--config=@/region_last.conf", "store", "/mnt/blk"}, -1,
     {err("fuse: @/region_last.conf:1: unknown option; did you mean '--region=VALUE'?\n")},
     "store", "(null)"},

    // A file of arguments holds the source and the mount point, and names
    // a file of options, or is named by one; its lines are places too, and
    // a mount point from a file is not quoted.
    {"source_and_mount_point_from_a_file", {"blkcachefs", "--args=@/mount.args"}, 0, {},
     "store", "/mnt/blk"},
    {"extra_argument_from_an_arg_file", {"blkcachefs", "--args=@/extra.args"}, -1,
     {err("fuse: @/extra.args:3: extra argument: only one mount point is taken\n")},
     "store", "(null)"},
    {"bad_value_in_an_arg_file", {"blkcachefs", "--args=@/bad.args"}, -1,
     {err("fuse: @/bad.args:2: invalid value in option '-p abc': not a number\n")},
     "(null)", "(null)"},
    {"an_arg_file_named_by_a_config_file", {"blkcachefs", "--config=@/names_args.conf"}, -1,
     {err("fuse: @/sub/typo.args:2: unknown option; did you mean '-o password=VALUE'?\n")},
     "store", "(null)"},
};
// clang-format on

void PrintTo(const places_case &c, std::ostream *os) {
    *os << c.name;
}

std::string or_null(const char *s) {
    return s ? s : "(null)";
}

class StartPlaces : public testing::TestWithParam<places_case> {};

TEST_P(StartPlaces, EachMessageSaysWhere) {
    const places_case &c = GetParam();
    const fixture_dir &dir = fixture();
    std::vector<std::string> texts;
    for (const char *a : c.argv)
        texts.push_back(dir.at(a));
    std::vector<const char *> argv;
    for (const std::string &t : texts)
        argv.push_back(t.c_str());
    records r;
    caller_args in(argv);
    fuse_cmdline_opts opts;
    char *source = nullptr;
    int rc = 0;
    streams io;
    log_lines lines = record_log(
        [&] { io = capture([&] { rc = vantok_start(&in.args, &r.prog, &opts, &source); }); });
    log_lines expected;
    for (const log_line &l : c.lines)
        expected.push_back({l.level, dir.at(l.text)});
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(io.out, "");
    EXPECT_EQ(lines, expected);
    for (const log_line &l : lines)
        EXPECT_EQ(l.text.find(secret), std::string::npos) << "a value reached the log: " << l.text;
    EXPECT_EQ(or_null(source), c.source);
    EXPECT_EQ(or_null(opts.mountpoint), c.mountpoint);
    in.expect_untouched();
    std::free(source);
    std::free(opts.mountpoint);
    fuse_opt_free_args(&in.args);
}

INSTANTIATE_TEST_SUITE_P(Start, StartPlaces, testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

// What the files gave reaches each stage's record, through a processor
// that moves every argument after it.
TEST(StartPlaces, FilesFillTheRecords) {
    const fixture_dir &dir = fixture();
    const std::string config = "--config=" + dir.path + "/main.conf";
    const std::string later = "--config=" + dir.path + "/host.conf";
    records r;
    caller_args in({"blkcachefs", config.c_str(), "--mark", later.c_str(), "store", "/mnt/blk"});
    fuse_cmdline_opts opts;
    char *source = nullptr;
    log_lines lines =
        record_log([&] { EXPECT_EQ(vantok_start(&in.args, &r.prog, &opts, &source), 0); });
    EXPECT_EQ(lines, log_lines{});
    EXPECT_EQ(r.cache.cache_size, uint64_t(1) << 30);
    EXPECT_EQ(r.cache.port, 2222u);
    EXPECT_STREQ(r.cache.password, "hunter2");
    EXPECT_EQ(r.store.retries, 5);
    EXPECT_STREQ(r.store.host, "s3.example");
    EXPECT_EQ(list_of(in.args), (strings{"blkcachefs", "-oro", "-ofsname=vantok:blkcachefs"}));
    EXPECT_STREQ(source, "store");
    std::free(source);
    std::free(opts.mountpoint);
    fuse_opt_free_args(&in.args);
}

// The environment's arguments stand at their variables: a message names
// the variable, a secret from it is never quoted, and the dump says where
// a value came from. Each case runs in a child of its own, which sets its
// variables and writes back what the call returned, logged and printed.
// clang-format off
const vantok_opt_env blk_env[] = {
    {"BLK_CACHE_SIZE", "cache_size=%{size}"},
    {"BLK_PASSWORD",   "password=%{secret}"},
    {"BLK_PORT",       "-p %u"},
    {"BLK_RETRIES",    "retries=%{int:0..10}"},
    {"BLK_WRITEBACK",  "writeback"},
    {nullptr,          nullptr},
};
// clang-format on

struct env_case {
    const char *name;
    std::vector<std::pair<const char *, const char *>> vars;
    std::vector<const char *> argv;
    int rc;
    std::string result; // every line logged, then what stdout got
};

// clang-format off
const env_case env_cases[] = {
    {"a_bad_size_names_its_variable", {{"BLK_CACHE_SIZE", "abc"}}, {"blkcachefs", "s", "/m"}, -1,
     "fuse: BLK_CACHE_SIZE: invalid value in option 'cache_size=abc': not a size\n"},
    {"a_value_apart", {{"BLK_PORT", "x"}}, {"blkcachefs", "s", "/m"}, -1,
     "fuse: BLK_PORT: invalid value in option '-p x': not a number\n"},
    {"the_second_stage", {{"BLK_RETRIES", "11"}, {"BLK_PASSWORD", "hunter2"}},
     {"blkcachefs", "s", "/m"}, -1,
     "fuse: BLK_RETRIES: invalid value in option 'retries=11': out of range 0..10\n"},
    {"the_command_line_is_its_own", {{"BLK_RETRIES", "1"}}, {"blkcachefs", "-o", "retries=12", "s", "/m"}, -1,
     "fuse: invalid value in option 'retries=12': out of range 0..10\n"},
    {"a_bad_bool", {{"BLK_WRITEBACK", "hunter2"}}, {"blkcachefs", "s", "/m"}, -1,
     "fuse: BLK_WRITEBACK: invalid value: not a boolean\n"},
    {"the_dump_names_the_variable",
     {{"BLK_CACHE_SIZE", "2G"}, {"BLK_PASSWORD", "hunter2"}, {"BLK_WRITEBACK", "yes"}, {"BLK_PORT", "22"}},
     {"blkcachefs", "--dump-config", "-p", "2222"}, 1,
     "# from BLK_CACHE_SIZE\n"
     "cache_size=2G\n"
     "# from BLK_PASSWORD\n"
     "# password=(secret)\n"
     "# from BLK_WRITEBACK\n"
     "writeback=yes\n"
     "# from the command line\n"
     "-p 2222\n"
     "# retries=3 (default)\n"},
};
// clang-format on

std::string run_env_case(const env_case &c, int *rc) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        for (const vantok_opt_env *e = blk_env; e->var; e++)
            unsetenv(e->var);
        for (const auto &v : c.vars)
            setenv(v.first, v.second, 1);
        records r;
        r.prog.env = blk_env;
        r.prog.dump = "--dump-config";
        caller_args in(c.argv);
        fuse_cmdline_opts opts;
        char *source = nullptr;
        int got = 0;
        streams io;
        log_lines lines = record_log(
            [&] { io = capture([&] { got = vantok_start(&in.args, &r.prog, &opts, &source); }); });
        std::string out = std::to_string(got) + ":";
        for (const log_line &l : lines)
            out += l.text;
        out += io.out;
        if (got == 0) std::free(opts.mountpoint);
        std::free(source);
        fuse_opt_free_args(&in.args);
        ssize_t w = write(fds[1], out.data(), out.size());
        _exit(w == ssize_t(out.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string got;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        got.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
    size_t colon = got.find(':');
    *rc = colon == std::string::npos ? 99 : std::stoi(got.substr(0, colon));
    return colon == std::string::npos ? got : got.substr(colon + 1);
}

TEST(StartPlaces, TheEnvironmentIsNamedAsThePlace) {
    for (const env_case &c : env_cases) {
        int rc = 0;
        std::string got = run_env_case(c, &rc);
        EXPECT_EQ(rc, c.rc) << c.name;
        EXPECT_EQ(got, c.result) << c.name;
        EXPECT_EQ(got.find(secret), std::string::npos) << c.name;
    }
}

// A "noNAME" that the pass list holds stays the mount's: a stage's bool
// row NAME=%{bool} does not take it, while one no list holds is the row's.
TEST(StartPlaces, PassListKeepsItsNegatedNames) {
    struct flags {
        int atime = 1, sync = 1;
    } f;
    const fuse_opt opts_rows[] = {
        {"atime=%{bool}", int(offsetof(flags, atime)), 0},
        {"sync=%{bool}",  int(offsetof(flags, sync)),  0},
        FUSE_OPT_END
    };
    const char *const pass_list[] = {"noatime", nullptr};
    vantok_stage st[2] = {
        {"flags:", opts_rows, nullptr, &f,      nullptr},
        {nullptr,  nullptr,   nullptr, nullptr, nullptr}
    };
    vantok_program prog{};
    prog.size = sizeof prog;
    prog.name = "negfs";
    prog.stages = st;
    prog.pass = pass_list;
    caller_args in({"negfs", "-o", "noatime,nosync", "/mnt/n"});
    fuse_cmdline_opts opts;
    char *source = nullptr;
    log_lines lines =
        record_log([&] { EXPECT_EQ(vantok_start(&in.args, &prog, &opts, &source), 0); });
    EXPECT_EQ(lines, log_lines{});
    EXPECT_EQ(f.atime, 1);
    EXPECT_EQ(f.sync, 0);
    strings got = list_of(in.args);
    EXPECT_NE(std::find(got.begin(), got.end(), "-onoatime"), got.end());
    EXPECT_EQ(std::find(got.begin(), got.end(), "-onosync"), got.end());
    std::free(opts.mountpoint);
    fuse_opt_free_args(&in.args);
}

} // namespace
