// start_test.cpp - vantok_start over a table of command lines for one
// described program of two stages, with a config file that names
// another, renames and a source: what it returns, what it writes to
// stdout, and every line it logs; then the description's own faults, the
// ownership of the source and the mount point, and the writers of help,
// manual and completion from the description.

#include "stage_support.h"

#include <fuse_lowlevel.h>
#include <vantok.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

using namespace vantok_test;

namespace {

// A block-cache file system: the cache's options, then the store's.
struct cache_cfg {
    // A %{size} value is stored in bytes with its suffix worked out, hence 64 bits: 1G on the
    // command line arrives here as 1 << 30.
    uint64_t cache_size;
    uint64_t block_size;
    int writeback;
    // A string option leaves a heap string here that the record owns and ~records frees. Null
    // means not given, and the help then prints no default for it.
    char *password;
    // Both the -p and the --port rows of the table write this one field.
    unsigned port;
};

// The second stage's record. It has the same ownership rule as the first: its three strings start
// null and are freed by ~records once a parse has filled them.
struct store_cfg {
    char *region;
    int retries;
    char *host;
    char *bucket;
};

// clang-format off
const fuse_opt cache_opts[] = {
    VANTOK_OPT(cache_cfg, "cache_size=%{size}",         cache_size),
    VANTOK_OPT(cache_cfg, "block_size=%{size:4K..1M}",  block_size),
    VANTOK_OPT(cache_cfg, "writeback=%{bool}",          writeback),
    VANTOK_OPT(cache_cfg, "password=%{secret}",         password),
    VANTOK_OPT(cache_cfg, "-p %u",                      port),
    VANTOK_OPT(cache_cfg, "--port=%u",                  port),
    FUSE_OPT_KEY("--config=%s", FUSE_OPT_KEY_DISCARD),
    FUSE_OPT_END,
};
// Each row repeats a template of cache_opts. Where the placeholder is null, the help derives it
// from the template: %{size:4K..1M} becomes SIZE (4K..1M), %{bool} becomes [no]writeback[=BOOL].
// The --port row has neither placeholder nor text, so the help joins it to the row above as "-p
// PORT, --port=PORT".
const vantok_opt_doc cache_docs[] = {
    {"cache_size=%{size}",        nullptr, "memory for cached blocks"},
    {"block_size=%{size:4K..1M}", nullptr, "size of one block"},
    {"writeback=%{bool}",         nullptr, "write back, not through"},
    {"password=%{secret}",        nullptr, "the store's password"},
    {"-p %u",                     "PORT",  "port of the control socket"},
    {"--port=%u",                 nullptr, nullptr},
    {"--config=%s",               "FILE",  "read options from FILE"},
    VANTOK_OPT_DOC_END,
};
// The -h row takes over the letter that otherwise asks for help: in "-h s3.example" the word goes
// to host, while --help still prints the help. The bucket entry accepts both --bucket=b and -o
// bucket=b and stores them in the same field.
const fuse_opt store_opts[] = {
    VANTOK_OPT(store_cfg, "--region=%s",             region),
    VANTOK_OPT(store_cfg, "retries=%{int:0..10}",    retries),
    VANTOK_OPT(store_cfg, "-h %s",                   host),
    VANTOK_OPT_BOTH(store_cfg, "bucket=%s",          bucket),
    FUSE_OPT_END,
};
const vantok_opt_doc store_docs[] = {
    {"--region=%s",          "NAME", "the store's region"},
    {"retries=%{int:0..10}", nullptr, "tries of a failed request"},
    {"-h %s",                "HOST", "the store's host"},
    VANTOK_OPT_DOC_BOTH("bucket=%s", "NAME", "the store's bucket"),
    VANTOK_OPT_DOC_END,
};
// Templates of the options that name a config file, ended by null. The same template stands in
// cache_opts with the discard key, so the parse accepts the argument and drops it instead of
// calling it unknown.
const char *const files[] = {"--config=%s", nullptr};
// Old spelling first, new spelling second. A null second part retires the option: big_writes is
// dropped with a warning, whereas cachesize=2G goes on as cache_size=2G. The row of two nulls ends
// the list.
const struct vantok_opt_rename renames[] = {
    {"cachesize=%{size}", "cache_size=%{size}"},
    {"big_writes",   nullptr},
    {nullptr,        nullptr},
};
// Options that no stage claims but that may stay in the list for the mount, such as the ro that
// comes back as -oro.
const char *const pass[] = {VANTOK_MOUNT_OPTIONS, nullptr};
// REQUIRES is one-way: retries needs --region, but --region may stand alone. EXCLUSIVE works both
// ways, so the help notes it on both options. The bucket rule is written with the -o spelling, yet
// --bucket=b breaks it too.
const vantok_opt_rule rules[] = {
    {VANTOK_RULE_REQUIRES,  "retries=%{int:0..10}", "--region=%s"},
    {VANTOK_RULE_EXCLUSIVE, "bucket=%s",            "-h %s"},
    {0, nullptr, nullptr},
};
// Ties a variable to the template its value is read with: BLK_CACHE_SIZE=2G acts like
// cache_size=2G given ahead of the command line.
const vantok_opt_env env[] = {
    {"BLK_CACHE_SIZE", "cache_size=%{size}"},
    {nullptr, nullptr},
};
// clang-format on

// Fresh records for each run, holding the defaults.
struct records {
    // These values are also what the help and the dump print as defaults: 64 << 20 shows as 64M,
    // 4096 as 4K, 0 as no. Changing one here means changing help_text as well.
    cache_cfg cache{64 << 20, 4096, 0, nullptr, 8080};
    store_cfg store{nullptr, 3, nullptr, nullptr};
    vantok_stage stages[4];
    // Zeroed first, so that a field the constructor does not set reads as null or 0.
    vantok_program prog{};
    // Wires the object to itself: the stages point at this object's cache and store, and prog
    // points at its stages. A test may change prog afterwards, before it starts the program.
    records() {
        stages[0] = {"cache options:", cache_opts, cache_docs, &cache, nullptr};
        stages[1] = {"store options:", store_opts, store_docs, &store, nullptr};
        // The all-null row ends the list of stages.
        stages[2] = {nullptr, nullptr, nullptr, nullptr, nullptr};
        // Tells the library how much of the struct the caller was built with.
        // TheDescriptionIsJudgedFirst changes it to pose as an older or a newer program.
        prog.size = sizeof prog;
        prog.name = "blkcachefs";
        prog.version = "2.1";
        prog.stages = stages;
        prog.files = files;
        prog.renames = renames;
        prog.pass = pass;
        prog.dump = "--dump-config";
        // With this flag the first non-option is the source and the second the mount point;
        // without it the first would be the mount point.
        prog.flags = VANTOK_START_SOURCE;
        prog.rules = rules;
        prog.env = env;
    }
    // A copy would still point into the original's records, and both destructors would free the
    // same strings.
    records(const records &) = delete;
    // The string defaults must stay null or heap strings; a literal as a default would be passed
    // to free here.
    ~records() {
        std::free(cache.password);
        std::free(store.region);
        std::free(store.host);
        std::free(store.bucket);
    }
};

// Holds copies of everything the call handed out, so a test can look at the result after run has
// freed the originals.
struct run_result {
    int rc;
    std::string out;
    log_lines lines;
    strings args;
    std::string source, mountpoint; // "(null)" for NULL
};

// Keeps a null pointer apart from an empty string: an_empty_source expects the source "" but the
// mount point "(null)".
std::string or_null(const char *s) {
    return s ? s : "(null)";
}

// Runs one start on the caller's records, which stay readable afterwards, and collects the rest in
// a run_result. The source, the mount point and the argument list are copied first and freed last.
run_result run(records &r, const std::vector<const char *> &argv) {
    caller_args in(argv);
    // Left unset on purpose of the check: opts.mountpoint is read and freed below whatever the
    // call returns, so vantok_start has to set it on failure too.
    fuse_cmdline_opts opts;
    char *source = reinterpret_cast<char *>(1); // cleared by the call
    run_result res{};
    streams io;
    // The capture runs inside the log recorder, so one call yields both the log lines and the text
    // on stdout. What went to stderr is captured but not kept.
    res.lines = record_log(
        [&] { io = capture([&] { res.rc = vantok_start(&in.args, &r.prog, &opts, &source); }); });
    res.out = io.out;
    res.args = list_of(in.args);
    res.source = or_null(source);
    res.mountpoint = or_null(opts.mountpoint);
    std::free(source);
    std::free(opts.mountpoint);
    fuse_opt_free_args(&in.args);
    return res;
}

// The whole help, compared byte for byte. Descriptions start 29 columns in. A label of up to 23
// characters, like "-o [no]writeback[=BOOL]", shares its line with the text; "-o block_size=SIZE
// (4K..1M)" has 27 and pushes it to the next. Defaults come from the records, the notes in
// brackets from rules and env. The dump option is not listed.
const char help_text[] =
    "usage: blkcachefs [options] <source> <mountpoint>\n"
    "\n"
    "cache options:\n"
    "    -o cache_size=SIZE       memory for cached blocks (default: 64M)\n"
    "                             [env: BLK_CACHE_SIZE]\n"
    "    -o block_size=SIZE (4K..1M)\n"
    "                             size of one block (default: 4K)\n"
    "    -o [no]writeback[=BOOL]  write back, not through (default: no)\n"
    "    -o password=SECRET       the store's password\n"
    "    -p PORT, --port=PORT     port of the control socket (default: 8080)\n"
    "    --config=FILE            read options from FILE\n"
    "store options:\n"
    "    --region=NAME            the store's region\n"
    "    -o retries=N (0..10)     tries of a failed request (default: 3)\n"
    "                             (needs --region)\n"
    "    -h HOST                  the store's host (not with -o bucket)\n"
    "    --bucket=NAME, -o bucket=NAME\n"
    "                             the store's bucket (not with -h)\n"
    "vantok options:\n"
    "    -h, --help               print help\n"
    "    -V, --version            print version\n"
    "    -d, -o debug             enable debug output, implies -f\n"
    "    -f                       foreground mode\n"
    "    -s                       single threaded mode (always enabled for now)\n"
    "    -o fsname=NAME           explicitly set the name of the file system\n";

// One command line with everything it should lead to. A return of 0 means go on and mount, 1 means
// the call has printed what was asked for, -1 means an error was logged.
struct start_case {
    const char *name;
    std::vector<const char *> argv;
    int rc;
    // The text "@version" stands for version_text; any other string is compared as it is.
    const char *out; // NULL: the help text
    log_lines lines;
    // Written as or_null gives them, so "(null)" means the pointer was null.
    const char *source, *mountpoint;
};

// The second line takes its number from the library at run time, so a new release needs no change
// here.
const std::string version_text =
    std::string("blkcachefs 2.1\nvantok version ") + fuse_pkgversion() + "\n";

// clang-format off
const start_case start_cases[] = {
    {"mounts", {"blkcachefs", "-o", "cache_size=1G,ro", "store", "/mnt/blk"}, 0, "", {},
     "store", "/mnt/blk"},
    {"help_wins_over_a_bad_value", {"blkcachefs", "--help", "-o", "cache_size=abc"}, 1, nullptr, {},
     "(null)", "(null)"},
    {"help_wins_over_an_unknown_option", {"blkcachefs", "--bogus", "--help"}, 1, nullptr, {},
     "(null)", "(null)"},
    {"help_needs_no_file", {"blkcachefs", "--config=/nonexistent/blk.conf", "--help"}, 1, nullptr, {},
     "(null)", "(null)"},
    {"the_first_of_help_and_version_wins", {"blkcachefs", "-V", "--help"}, 1, "@version", {},
     "(null)", "(null)"},
    {"version", {"blkcachefs", "--version", "store"}, 1, "@version", {}, "(null)", "(null)"},
    // A stage's own -h HOST is not the help, and the word after -p is its value.
    {"a_stage_row_of_its_own", {"blkcachefs", "-h", "s3.example", "store", "/mnt/blk"}, 0, "", {},
     "store", "/mnt/blk"},
    {"a_value_that_looks_like_help", {"blkcachefs", "-p", "-h", "store", "/mnt/blk"}, -1, "",
     {{FUSE_LOG_ERR, "fuse: invalid value in option '-p -h': not a number\n"}}, "(null)", "(null)"},
    {"help_after_dashes_is_a_non_option", {"blkcachefs", "store", "--", "--help"}, 0, "", {},
     "store", "--help"},
    {"no_mount_point", {"blkcachefs"}, -1, "", {{FUSE_LOG_ERR, "fuse: no mount point given\n"}},
     "(null)", "(null)"},
    {"only_the_source", {"blkcachefs", "-o", "ro", "store"}, -1, "",
     {{FUSE_LOG_ERR, "fuse: no mount point given after the source\n"}}, "store", "(null)"},
    {"an_empty_source", {"blkcachefs", "", "/mnt/blk"}, -1, "",
     {{FUSE_LOG_ERR, "fuse: the source is an empty string\n"}}, "", "(null)"},
    {"an_empty_mount_point", {"blkcachefs", "user:pw@store", ""}, -1, "",
     {{FUSE_LOG_ERR, "fuse: the mount point is an empty string\n"}}, "user:pw@store", "(null)"},
    {"extra_arguments_never_name_the_source", {"blkcachefs", "user:pw@store", "/mnt/blk", "/a", "/b"}, -1, "",
     {{FUSE_LOG_ERR, "fuse: extra argument '/a' after '/mnt/blk': only one mount point is taken\n"},
      {FUSE_LOG_ERR, "fuse: extra argument '/b' after '/mnt/blk': only one mount point is taken\n"}},
     "user:pw@store", "(null)"},
    {"a_rule_broken", {"blkcachefs", "-o", "retries=5", "store", "/mnt/blk"}, -1, "",
     {{FUSE_LOG_ERR, "fuse: option '-o retries' needs '--region'\n"}}, "(null)", "(null)"},
    // A rule on an entry of both spellings is broken by either.
    {"a_rule_on_the_other_spelling", {"blkcachefs", "--bucket=b", "-h", "h.example", "store", "/mnt"},
     -1, "", {{FUSE_LOG_ERR, "fuse: options '-o bucket' and '-h' cannot be given together\n"}},
     "(null)", "(null)"},
    {"both_spellings_parse", {"blkcachefs", "--bucket=b", "-obucket=c", "store", "/mnt"}, 0, "", {},
     "store", "/mnt"},
    {"renamed_then_parsed", {"blkcachefs", "-o", "cachesize=2G,big_writes", "store", "/mnt/blk"}, 0, "",
     {{FUSE_LOG_WARNING, "fuse: option '-o cachesize' is now '-o cache_size'\n"},
      {FUSE_LOG_WARNING, "fuse: option '-o big_writes' is no longer used; ignored\n"}},
     "store", "/mnt/blk"},
};
// clang-format on

TEST(Start, TableOfCommandLines) {
    for (const start_case &c : start_cases) {
        // Fresh records for each case, since values and strings stored by one command line would
        // otherwise show up in the next.
        records r;
        run_result got = run(r, c.argv);
        // The null test has to come first, because strcmp may not be given a null pointer.
        std::string want_out = !c.out                                ? help_text
                               : std::strcmp(c.out, "@version") == 0 ? version_text
                                                                     : c.out;
        EXPECT_EQ(got.rc, c.rc) << c.name;
        EXPECT_EQ(got.out, want_out) << c.name;
        EXPECT_EQ(got.lines, c.lines) << c.name;
        EXPECT_EQ(got.source, c.source) << c.name;
        EXPECT_EQ(got.mountpoint, c.mountpoint) << c.name;
    }
}

// What the stages stored, and what is left for the mount.
TEST(Start, StagesFillTheirRecords) {
    records r;
    run_result got =
        run(r, {"blkcachefs", "-o", "cache_size=1G,block_size=64K,writeback,retries=5,ro",
                "--region=eu-west-1", "-p", "2222", "-d", "store", "/mnt/blk"});
    ASSERT_EQ(got.rc, 0) << got.lines.size();
    EXPECT_EQ(r.cache.cache_size, uint64_t(1) << 30);
    EXPECT_EQ(r.cache.block_size, 65536u);
    // A bare writeback, without =BOOL, means yes.
    EXPECT_EQ(r.cache.writeback, 1);
    EXPECT_EQ(r.cache.port, 2222u);
    EXPECT_STREQ(r.store.region, "eu-west-1");
    EXPECT_EQ(r.store.retries, 5);
    // The stages' options, -d, the source and the mount point have all been taken out. What stays
    // is ro and an fsname made from the program's name, not from the source.
    EXPECT_EQ(got.args, (strings{"blkcachefs", "-oro", "-ofsname=vantok:blkcachefs"}));
}

// The source is the caller's own copy: it outlives every list of the
// call, and the caller's vector, which the call never writes.
TEST(Start, TheSourceOutlivesTheList) {
    records r;
    std::string source_arg = "host:/export";
    // A writable copy of the source argument, so that the test can spoil it after the call.
    std::vector<char> writable(source_arg.begin(), source_arg.end());
    writable.push_back('\0');
    char *argv[] = {const_cast<char *>("blkcachefs"),    const_cast<char *>("-o"),
                    const_cast<char *>("cache_size=1G"), writable.data(),
                    const_cast<char *>("/mnt/blk"),      nullptr};
    fuse_args args = FUSE_ARGS_INIT(5, argv);
    fuse_cmdline_opts opts;
    char *source = nullptr;
    ASSERT_EQ(vantok_start(&args, &r.prog, &opts, &source), 0);
    // The list goes before the source is looked at; a source that pointed into it would now
    // dangle.
    fuse_opt_free_args(&args);
    // Overwrites the 12 characters but not the ending NUL. A source that still shared this buffer
    // would read as twelve x's instead of "host:/export".
    std::memset(writable.data(), 'x', source_arg.size());
    EXPECT_STREQ(source, "host:/export");
    EXPECT_STREQ(opts.mountpoint, "/mnt/blk");
    EXPECT_NE(source, writable.data());
    std::free(source);
    std::free(opts.mountpoint);
}

// The description is judged before anything else, help included.
TEST(Start, TheDescriptionIsJudgedFirst) {
    // A way to spoil the description or the call, with the outcome it should have. `size` goes
    // into prog.size, and the two flags replace an argument with null.
    struct fault {
        const char *name;
        size_t size;
        bool null_prog, null_source;
        int rc;
        log_lines lines;
    };
    // clang-format off
    const fault faults[] = {
        {"no_description", sizeof(vantok_program), true, false, -1,
         {{FUSE_LOG_ERR, "fuse: no program description\n"}}},
        {"newer", sizeof(vantok_program) + 8, false, false, -1,
         {{FUSE_LOG_ERR, "fuse: this program was built for a newer vantok\n"}}},
        {"no_place_for_the_source", sizeof(vantok_program), false, true, -1,
         {{FUSE_LOG_ERR, "fuse: no place for the source\n"}}},
        // Built before `flags`: the source flag and the dump are not read,
        // so the first non-option is the mount point.
        {"older", offsetof(vantok_program, dump), false, true, 0, {}},
    };
    // clang-format on
    for (const fault &f : faults) {
        records r;
        r.prog.size = f.size;
        // Help would win over anything but a fault of the description.
        caller_args in(f.rc == 0 ? std::vector<const char *>{"blkcachefs", "/mnt/blk"}
                                 : std::vector<const char *>{"blkcachefs", "--help"});
        fuse_cmdline_opts opts;
        // A mark that is neither null nor a real string. The call must replace it even when it
        // rejects the description, or the check and the free below would meet address 1.
        opts.mountpoint = reinterpret_cast<char *>(1);
        char *source = reinterpret_cast<char *>(1);
        int rc = 0;
        log_lines lines = record_log([&] {
            rc = vantok_start(&in.args, f.null_prog ? nullptr : &r.prog, &opts,
                              f.null_source ? nullptr : &source);
        });
        EXPECT_EQ(rc, f.rc) << f.name;
        EXPECT_EQ(lines, f.lines) << f.name;
        if (f.rc == 0) {
            EXPECT_STREQ(opts.mountpoint, "/mnt/blk") << f.name;
        } else {
            EXPECT_EQ(opts.mountpoint, nullptr) << f.name;
        }
        // The "older" case passes no address for the source, so the local still holds its mark
        // there and is neither checked nor freed.
        if (!f.null_source) {
            EXPECT_EQ(source, nullptr) << f.name;
        }
        std::free(opts.mountpoint);
        fuse_opt_free_args(&in.args);
    }
}

// The dump writes the stages' records as a config file, with where each
// value that stands came from, and needs no mount point.
TEST(Start, DumpsTheConfigurationInEffect) {
    records r;
    run_result got = run(r, {"blkcachefs", "-o", "cache_size=1G,retries=3", "--dump-config", "-p",
                             "2222", "-o", "password=hunter2,block_size=8K", "--region=eu"});
    // As with help and version, 1 tells the caller to stop without an error.
    EXPECT_EQ(got.rc, 1);
    EXPECT_EQ(got.lines, log_lines{});
    // The order is that of the tables, not of the command line: retries was given early but comes
    // last. A value equal to its default is commented out even when given, as retries=3 is, and
    // the password is hidden. The store's host and bucket, neither given nor defaulted, are left
    // out.
    EXPECT_EQ(got.out, "# from the command line\n"
                       "cache_size=1G\n"
                       "# from the command line\n"
                       "block_size=8K\n"
                       "# writeback=no (default)\n"
                       "# from the command line\n"
                       "# password=(secret)\n"
                       "# from the command line\n"
                       "-p 2222\n"
                       "# from the command line\n"
                       "--region=eu\n"
                       "# from the command line\n"
                       "# retries=3 (default)\n");
}

// The lists of the description are checked against its tables before
// anything else, help included.
TEST(Start, ListsThatNameNoOptionStopTheStart) {
    records r;
    const struct vantok_opt_rename bad_renames[] = {
        {"cachesize=%{size}", "cache_sise=%{size}"},
        {nullptr,             nullptr             },
    };
    const vantok_opt_rule bad_rules[] = {
        {VANTOK_RULE_REQUIRED, "endpont=%s", nullptr},
        {0,                    nullptr,      nullptr},
    };
    // Only the pointers are stored, so both arrays have to live until run returns.
    r.prog.renames = bad_renames;
    r.prog.rules = bad_rules;
    run_result got = run(r, {"blkcachefs", "--help"});
    // Both lists are checked before the call fails, so one start reports the bad rename and the
    // bad rule together, and the help is not printed.
    EXPECT_EQ(got.rc, -1);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(
        got.lines,
        (log_lines{
            {FUSE_LOG_ERR, "fuse: rename to 'cache_sise=%{size}' names no option of the table\n"},
            {FUSE_LOG_ERR, "fuse: rule names 'endpont=%s', which is not in the table\n"         }
    }));
}

// The environment's arguments come first, so the command line wins; run
// in a child, which alone sees the variable.
TEST(Start, TheEnvironmentComesBeforeTheCommandLine) {
    // The child's setenv cannot reach the other tests of this process. A failed EXPECT in the
    // child would not count in the parent either, so the verdict travels as the exit status.
    pid_t pid = fork();
    if (pid == 0) {
        setenv("BLK_CACHE_SIZE", "2G", 1);
        records a, b;
        run_result from_env = run(a, {"blkcachefs", "store", "/mnt"});
        run_result overridden = run(b, {"blkcachefs", "-o", "cache_size=1G", "store", "/mnt"});
        // Run a has just the variable and gets 2G. In run b the same 2G is read first and the
        // later cache_size=1G replaces it.
        bool ok = from_env.rc == 0 && a.cache.cache_size == uint64_t(2) << 30 &&
                  overridden.rc == 0 && b.cache.cache_size == uint64_t(1) << 30;
        // _exit skips the exit handlers and the flushing of stdio buffers inherited from the
        // parent, whose pending output could otherwise appear twice.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The exit status has a meaning only after a normal exit, so a child killed by a signal fails
    // here too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(Start, HelpFromTheDescription) {
    records r;
    char *buf = nullptr;
    size_t len = 0;
    FILE *m = open_memstream(&buf, &len);
    ASSERT_EQ(vantok_program_help(m, &r.prog), 0);
    // Closing the memory stream brings buf and len up to date, so it must come before they are
    // read. The buffer then belongs to the test, which frees it.
    std::fclose(m);
    EXPECT_EQ(std::string(buf, len), help_text);
    std::free(buf);
    // Every write to this device fails for lack of space. The short help text could sit unnoticed
    // in the stream's buffer, so the expected -1 also shows that the writer flushes before it
    // returns.
    FILE *full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    int rc = 0;
    log_lines lines = record_log([&] { rc = vantok_program_help(full, &r.prog); });
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(lines, (log_lines{
                         {FUSE_LOG_ERR, "fuse: cannot write: No space left on device\n"}
    }));
    std::fclose(full);
}

TEST(Start, ManualAndCompletionFromTheDescription) {
    records r;
    char *buf = nullptr;
    size_t len = 0;
    FILE *m = open_memstream(&buf, &len);
    ASSERT_EQ(vantok_program_mdoc(m, &r.prog), 0);
    std::fclose(m);
    std::string mdoc(buf, len);
    std::free(buf);
    // rfind with position 0 tries just the start of the text, which makes this a "begins with"
    // test. The heading is the stage's title without its colon.
    EXPECT_EQ(mdoc.rfind(".Ss cache options\n", 0), 0u) << mdoc;
    EXPECT_NE(mdoc.find(".Ss store options\n"), std::string::npos) << mdoc;
    // This section comes from the library itself; no stage has that title.
    EXPECT_NE(mdoc.find(".Ss vantok options\n"), std::string::npos) << mdoc;

    // The stream sets buf and len anew; the manual's buffer was already freed above.
    m = open_memstream(&buf, &len);
    ASSERT_EQ(vantok_program_completion(m, "bash", &r.prog), 0);
    std::fclose(m);
    std::string script(buf, len);
    std::free(buf);
    // It offers the dump option, which no stage documents, and the file's.
    EXPECT_NE(script.find("'--dump-config' ''"), std::string::npos);
    EXPECT_NE(script.find("'--config=' 'f'"), std::string::npos);
    // The shell function's name is built from prog.name, so it changes with the program's name.
    EXPECT_NE(script.find("complete -F _vantok_complete_blkcachefs blkcachefs"), std::string::npos);
}

} // namespace
