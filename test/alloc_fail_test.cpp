// alloc_fail_test.cpp - every allocation of a call fails in turn, and the
// call must still return -1 cleanly or succeed with the normal result.
//
// The hook replaces malloc, calloc, realloc and free in this executable.
// glibc sends its own allocations (strdup, asprintf, stdio) to such a
// replacement, so every allocation a call makes is seen, whoever makes
// it; --wrap would miss those made inside glibc, and an LD_PRELOAD
// interposer would not mix with the sanitizer builds. For the same reason
// this test is left out of sanitizer builds, whose runtime owns malloc.
// The real allocator underneath is glibc's, through its __libc_ entries.

#include "test_support.h"

#include <fuse_lowlevel.h>
#include <vantok.h>

#include "alloc_table.h"
#include "mirror_table.h"
#include "stage_support.h"

#include <cstdarg>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The hook's state: test-only, single-threaded.
struct hook_state {
    bool tracking;
    bool persistent;
    long fail_at; // the attempt that fails first; 0: none
    long attempts;
    long failed;
};
hook_state hook;
vantok_alloc::table<size_t(1) << 16> tracked;

bool should_fail() {
    if (!hook.tracking || !hook.fail_at) return false;
    long n = ++hook.attempts;
    bool fail = hook.persistent ? n >= hook.fail_at : n == hook.fail_at;
    hook.failed += fail;
    return fail;
}

} // namespace

extern "C" void *malloc(size_t n) {
    if (should_fail()) return nullptr;
    void *p = __libc_malloc(n);
    if (p && hook.tracking) tracked.add(p, n);
    return p;
}

extern "C" void *calloc(size_t n, size_t size) {
    if (should_fail()) return nullptr;
    void *p = __libc_calloc(n, size);
    if (p && hook.tracking) tracked.add(p, n * size);
    return p;
}

extern "C" void *realloc(void *old, size_t n) {
    if (should_fail()) return nullptr;
    void *p = __libc_realloc(old, n);
    if (p && hook.tracking) {
        if (old) tracked.remove(old);
        tracked.add(p, n);
    }
    return p;
}

extern "C" void free(void *p) {
    if (p && hook.tracking) tracked.remove(p);
    __libc_free(p);
}

using namespace vantok_test;

namespace {

void start_tracking(long fail_at, bool persistent) {
    tracked.clear();
    hook = {true, persistent, fail_at, 0, 0};
}

// Failures stop at once; tracking goes on until the caller has released
// what it owns, so that whatever is left is a leak.
void stop_failing() {
    hook.fail_at = 0;
}

// The test's own copies of a result are not the library's to release.
template <typename F> void untracked(F &&f) {
    bool was = hook.tracking;
    hook.tracking = false;
    f();
    hook.tracking = was;
}

size_t stop_tracking() {
    hook.tracking = false;
    return tracked.blocks;
}

const std::vector<std::vector<const char *>> command_lines = {
    {"/usr/sbin/myfs" },
    {         "myfs",           "/mnt"},
    {         "myfs",             "-d", "-o", "ro,debug,allow_other", "-oblksize=4096", "/mnt"},
    {     "my,fs", "-o", "a\\,b,c\\\\d,e\\", "-f"},
    {   "myfs",           "--", "-odd-dir"},
    {          "myfs",             "/mnt", "/second"},
    {                     "myfs",   "-o", "fsname=mine,ro", "-s", "/mnt"},
    { "myfs",            "-x", "-o"},
    {nullptr,                 "/mnt"},
};

struct outcome {
    int rc;
    strings out;
    std::string mountpoint;
    int flags[6];
};

outcome run_cmdline(caller_args &in, long fail_at, bool persistent, size_t *leaked, long *failed) {
    fuse_cmdline_opts opts;
    outcome o{};
    capture([&] {
        start_tracking(fail_at, persistent);
        o.rc = fuse_parse_cmdline(&in.args, &opts);
        stop_failing();
        *failed = hook.failed;
        untracked([&] {
            if (o.rc == 0) o.out = list_of(in.args);
            o.mountpoint = opts.mountpoint ? opts.mountpoint : "<null>";
        });
        int flags[6] = {opts.singlethread,     opts.foreground,   opts.debug,
                        opts.nodefault_fsname, opts.show_version, opts.show_help};
        std::memcpy(o.flags, flags, sizeof(flags));
        if (o.rc != 0) {
            EXPECT_EQ(in.args.argv, in.ptrs.data()) << "failure must leave args as given";
            EXPECT_EQ(in.args.argc, int(in.ptrs.size() - 1));
            EXPECT_EQ(in.args.allocated, 0);
        }
        std::free(opts.mountpoint);
        fuse_opt_free_args(&in.args);
        *leaked = stop_tracking();
    });
    return o;
}

class AllocFail : public testing::TestWithParam<bool> {};

TEST_P(AllocFail, ParseCmdlineSurvivesEveryAllocationFailure) {
    bool persistent = GetParam();
    for (const auto &argv : command_lines) {
        size_t leaked;
        long failed;
        caller_args base_in(argv);
        outcome base = run_cmdline(base_in, 0, persistent, &leaked, &failed);
        ASSERT_EQ(leaked, 0u);
        for (long n = 1;; n++) {
            caller_args in(argv);
            outcome o = run_cmdline(in, n, persistent, &leaked, &failed);
            std::string where = "command line starting " + in.texts[0] + " with " +
                                std::to_string(argv.size()) + " args, allocation " +
                                std::to_string(n);
            EXPECT_EQ(leaked, 0u) << where;
            in.expect_untouched();
            if (o.rc == 0) {
                EXPECT_EQ(o.out, base.out) << where;
                EXPECT_EQ(o.mountpoint, base.mountpoint) << where;
                EXPECT_EQ(std::memcmp(o.flags, base.flags, sizeof(o.flags)), 0) << where;
            } else {
                EXPECT_EQ(o.rc, -1) << where;
            }
            if (failed == 0) {
                EXPECT_EQ(o.rc, base.rc) << where;
                break;
            }
        }
    }
}

int keep_all(void *, const char *, int, fuse_args *) {
    return 1;
}

TEST_P(AllocFail, ParserFunctionsSurviveEveryAllocationFailure) {
    bool persistent = GetParam();
    const fuse_opt table[] = {FUSE_OPT_KEY("-k", FUSE_OPT_KEY_KEEP),
                              FUSE_OPT_KEY("drop", FUSE_OPT_KEY_DISCARD), FUSE_OPT_END};
    for (const auto &argv : command_lines) {
        strings base;
        for (long n = 0;; n++) {
            caller_args in(argv);
            int rc = 0;
            capture([&] {
                start_tracking(n, persistent);
                rc = fuse_opt_parse(&in.args, nullptr, table, keep_all);
                if (rc == 0) rc = fuse_opt_add_arg(&in.args, "-oadded");
                stop_failing();
            });
            long failed = hook.failed;
            strings out;
            untracked([&] { out = list_of(in.args); });
            fuse_opt_free_args(&in.args);
            EXPECT_EQ(stop_tracking(), 0u) << "allocation " << n;
            in.expect_untouched();
            if (n == 0) {
                base = out;
            } else if (rc == 0) {
                EXPECT_EQ(out, base) << "allocation " << n;
            }
            if (n > 0 && failed == 0) break;
        }
    }
}

// A file system's own table: %s copies, values joined for the processor,
// and a table long enough that the parser reads it onto the heap. After a
// failure, the only block left is the %s string the record holds, which
// the caller frees; a literal default is never touched.
TEST_P(AllocFail, ValueTablesSurviveEveryAllocationFailure) {
    bool persistent = GetParam();
    static const char literal_root[] = "/default";
    std::vector<std::string> names;
    for (int i = 0; i < 40; i++)
        names.push_back("extra" + std::to_string(i) + "=%u");
    std::vector<fuse_opt> long_table(std::begin(mirror_opts), std::end(mirror_opts) - 1);
    for (const std::string &n : names)
        long_table.push_back({n.c_str(), int(offsetof(mirror_cfg, gid)), 0});
    long_table.push_back(FUSE_OPT_END);

    const std::vector<std::vector<const char *>> lines = {
        {"prog",   "-o",               "uid=1,root=/a,ro", "-r", "/b",          "-u", "alice", "-l", "x", "-p", "22",
         "/mnt"},
        {"prog", "-r",               "/a",                              "-r",                              "/b",                                       "-o", "root=/c,exclude=*.o", "-q", "z", "-lname"},
        {"prog",        "-o",                     "extra39=7,root=/x",                                   "-t",                     "-3"},
        {"prog",    "-r", "/a",               "-p",                "bad"},
    };
    for (const fuse_opt *table : {mirror_opts, static_cast<const fuse_opt *>(long_table.data())}) {
        for (const auto &argv : lines) {
            std::string base_record;
            strings base_out;
            int base_rc = 0;
            for (long n = 0;; n++) {
                caller_args in(argv);
                mirror_cfg cfg{};
                cfg.root = const_cast<char *>(literal_root);
                int rc = 0;
                capture([&] {
                    start_tracking(n, persistent);
                    rc = fuse_opt_parse(&in.args, &cfg, table, mirror_proc);
                    stop_failing();
                });
                long failed = hook.failed;
                std::string record;
                strings out;
                untracked([&] {
                    record = describe(cfg);
                    if (rc == 0) out = list_of(in.args);
                });
                if (cfg.root != literal_root) std::free(cfg.root);
                fuse_opt_free_args(&in.args);
                size_t leaked = stop_tracking();
                std::string where = argv[1] + std::string(" ... allocation ") + std::to_string(n);
                EXPECT_EQ(leaked, 0u) << where;
                in.expect_untouched();
                if (n == 0) {
                    base_rc = rc;
                    base_record = record;
                    base_out = out;
                } else if (rc == 0) {
                    EXPECT_EQ(record, base_record) << where;
                    EXPECT_EQ(out, base_out) << where;
                } else {
                    EXPECT_EQ(rc, -1) << where;
                    EXPECT_EQ(in.args.argv, nullptr); // released above, having been the caller's
                }
                if (n > 0 && failed == 0) {
                    EXPECT_EQ(rc, base_rc) << where;
                    break;
                }
            }
        }
    }
}

// Floating rows: whatever the conversion allocates inside the C++
// runtime, a failure is a failed parse with nothing left behind, and a
// parse that succeeds stores exactly the values of the run without
// failures.
// Parses each line with `table` into a Record, every allocation failing in
// turn: nothing leaks, the caller's list is untouched, and a parse either
// fails with -1 or gives the record that no failure gave (same(a, b)).
// Returns the result of each line with no failure.
template <typename Record, typename Same>
std::vector<int> parse_survives(const fuse_opt *table,
                                const std::vector<std::vector<const char *>> &lines,
                                bool persistent, Same same) {
    std::vector<int> results;
    for (const auto &argv : lines) {
        Record base{};
        int base_rc = 0;
        for (long n = 0;; n++) {
            caller_args in(argv);
            Record cfg{};
            int rc = 0;
            capture([&] {
                start_tracking(n, persistent);
                rc = fuse_opt_parse(&in.args, &cfg, table, nullptr);
                stop_failing();
            });
            long failed = hook.failed;
            fuse_opt_free_args(&in.args);
            size_t leaked = stop_tracking();
            std::string where = argv[2] + std::string(" ... allocation ") + std::to_string(n);
            EXPECT_EQ(leaked, 0u) << where;
            in.expect_untouched();
            if (n == 0) {
                base_rc = rc;
                base = cfg;
            } else if (rc == 0) {
                EXPECT_TRUE(same(cfg, base)) << where;
            } else {
                EXPECT_EQ(rc, -1) << where;
            }
            if (n > 0 && failed == 0) {
                EXPECT_EQ(rc, base_rc) << where;
                break;
            }
        }
        results.push_back(base_rc);
    }
    return results;
}

TEST_P(AllocFail, FloatingRowsSurviveEveryAllocationFailure) {
    bool persistent = GetParam();
    struct audio {
        float gain;
        double timeout;
        long double drift;
    };
    const fuse_opt table[] = {
        {"gain=%f",       int(offsetof(audio, gain)),    0},
        {"--timeout=%lf", int(offsetof(audio, timeout)), 0},
        {"-w %lg",        int(offsetof(audio, timeout)), 0},
        {"drift=%Le",     int(offsetof(audio, drift)),   0},
        FUSE_OPT_END,
    };
    const std::vector<std::vector<const char *>> lines = {
        {"prog",  "-o", "gain=0.5,drift=1e-4000,ro", "--timeout=2.5", "/mnt"},
        {"prog", "-w",     "1e3",                           "-o", "drift=-3.25L"},
        {"prog",  "-o","drift=1.5,gain=1e39"},
    };
    parse_survives<audio>(table, lines, persistent, [](const audio &a, const audio &b) {
        return a.gain == b.gain && a.timeout == b.timeout && a.drift == b.drift;
    });
}

// A kind allocates only for a long text: a duration's digits beyond a
// stack buffer, and a message whose choice names are long.
TEST_P(AllocFail, KindRowsSurviveEveryAllocationFailure) {
    bool persistent = GetParam();
    struct cache {
        uint64_t size;
        int flush;
        double timeout;
        int mode;
    };
    const std::string names(120, 'n'),
        choice = "mode=%{" + names + "a|" + names + "b|" + names + "c}";
    const std::string long_wait = "timeout=0." + std::string(150, '5') + "ms";
    const fuse_opt table[] = {
        {"size=%{size:4K..}",       int(offsetof(cache, size)),    0},
        {"flush=%{bool}",           int(offsetof(cache, flush)),   0},
        {"timeout=%{seconds:..1d}", int(offsetof(cache, timeout)), 0},
        {"--wait=%{seconds}",       int(offsetof(cache, timeout)), 0},
        {choice.c_str(),            int(offsetof(cache, mode)),    0},
        FUSE_OPT_END,
    };
    const std::string pick = "mode=" + names + "b", typo = "mode=" + names + "x";
    const std::vector<std::vector<const char *>> lines = {
        {"prog",             "-o", "size=1G,flush", "-o", long_wait.c_str(), "-o", pick.c_str(), "/mnt"},
        {"prog", "--wait=1.5h", "-o",    typo.c_str()},
        {"prog",                  "-o",                 "size=16E"                  },
    };
    std::vector<int> results =
        parse_survives<cache>(table, lines, persistent, [](const cache &a, const cache &b) {
            return std::memcmp(&a, &b, sizeof a) == 0;
        });
    EXPECT_EQ(results, (std::vector<int>{0, -1, -1}));
}

TEST_P(AllocFail, AddArgAndAddOptLeaveTheirTargetOnFailure) {
    bool persistent = GetParam();
    for (long n = 1;; n++) {
        caller_args in({"prog", "-x", "--", "-y"});
        char *opts = strdup("ro");
        start_tracking(n, persistent);
        int rc_arg = fuse_opt_add_arg(&in.args, "-oz");
        int rc_opt = fuse_opt_add_opt(&opts, "rw");
        stop_failing();
        long failed = hook.failed;
        if (rc_arg == -1) {
            EXPECT_EQ(in.args.argv, in.ptrs.data());
            EXPECT_EQ(in.args.allocated, 0);
        } else {
            EXPECT_EQ(list_of(in.args), (strings{"prog", "-x", "--", "-y", "-oz"}));
        }
        EXPECT_STREQ(opts, rc_opt == 0 ? "ro,rw" : "ro");
        fuse_opt_free_args(&in.args);
        free(opts);
        EXPECT_EQ(stop_tracking(), 0u) << "allocation " << n;
        if (failed == 0) break;
    }
}

strings *check_lines;

void record_check_line(fuse_log_level, const char *fmt, va_list ap) {
    untracked([&] {
        char line[2048];
        std::vsnprintf(line, sizeof line, fmt, ap);
        check_lines->push_back(line);
    });
}

// What a vantok_ function logged when an allocation failed: the lines of
// the run without failures, cut short, and then "fuse: out of memory",
// once. Checks the last, and gives the others.
strings before_out_of_memory(strings got, const std::string &where) {
    EXPECT_FALSE(got.empty()) << where << ": no word of the failure";
    if (!got.empty()) {
        EXPECT_EQ(got.back(), "fuse: out of memory\n") << where;
        got.pop_back();
    }
    for (const std::string &line : got)
        EXPECT_NE(line, "fuse: out of memory\n") << where << ": said twice";
    return got;
}

// The check allocates only to unescape an item too long for its stack
// buffer; a failure there gives -1 after the lines logged so far.
TEST_P(AllocFail, CheckArgsSurvivesEveryAllocationFailure) {
    bool persistent = GetParam();
    const std::string long_item = "rooot=" + std::string(400, 'a');
    const std::string long_known = "root=" + std::string(300, 'b');
    const std::string long_bundle = "-" + std::string(100, 'f'); // "-f -f ..." is 299 bytes
    const fuse_opt *const tables[] = {mirror_opts, nullptr};
    const char *const pass[] = {VANTOK_MOUNT_OPTIONS, nullptr};
    struct line_case {
        std::vector<const char *> argv;
        bool allocates;
    };
    const line_case lines[] = {
        {{"myfs", "-o", "uidd=5,ro,allow_other", "--zzzzz", "-r", "/a", "/mnt"}, false},
        {{"myfs", "-o", "ro", "-o", long_item.c_str(), "-ouidd=1"},              true },
        {{"myfs", "-o", long_known.c_str(), "-o", long_item.c_str(), "-v"},      true },
        {{"myfs", "-fd", long_bundle.c_str(), "/mnt", "/mnt2"},                  true },
    };
    for (const line_case &c : lines) {
        strings base;
        int base_rc = 0;
        for (long n = 0;; n++) {
            caller_args in(c.argv);
            strings got;
            check_lines = &got;
            fuse_set_log_func(record_check_line);
            start_tracking(n, persistent);
            int rc = vantok_opt_check_args(&in.args, tables, pass);
            stop_failing();
            long failed = hook.failed;
            EXPECT_EQ(stop_tracking(), 0u) << "allocation " << n;
            fuse_set_log_func(nullptr);
            in.expect_untouched();
            std::string where = c.argv[2] + std::string(" ... allocation ") + std::to_string(n);
            if (n == 0) {
                base = got;
                base_rc = rc;
                EXPECT_FALSE(base.empty());
            } else if (failed) {
                EXPECT_EQ(rc, -1) << where;
                got = before_out_of_memory(got, where);
                ASSERT_LE(got.size(), base.size()) << where;
                EXPECT_EQ(got, strings(base.begin(), base.begin() + long(got.size()))) << where;
            } else {
                EXPECT_EQ(rc, base_rc) << where;
                EXPECT_EQ(got, base) << where;
            }
            if (n == 1) {
                EXPECT_EQ(failed > 0, c.allocates) << where;
            }
            if (n > 0 && failed == 0) break;
        }
    }
}

// More known templates than the check reads on its stack: it reads them
// into one block first, and a failure there is -1 before anything is
// said, with nothing left behind.
TEST_P(AllocFail, CheckArgsWithManyKnownTemplatesFailsCleanly) {
    bool persistent = GetParam();
    std::vector<std::string> names;
    for (int i = 0; i < 150; i++)
        names.push_back("opt" + std::to_string(i) + "=%u");
    std::vector<fuse_opt> big;
    for (const std::string &n : names)
        big.push_back({n.c_str(), int(offsetof(mirror_cfg, uid)), 0});
    big.push_back(FUSE_OPT_END);
    const fuse_opt *const tables[] = {big.data(), nullptr};
    for (long n = 0;; n++) {
        caller_args in({"myfs", "-o", "opt7=1,opt1499=2", "/mnt"});
        strings got;
        check_lines = &got;
        fuse_set_log_func(record_check_line);
        start_tracking(n, persistent);
        int rc = vantok_opt_check_args(&in.args, tables, nullptr);
        stop_failing();
        long failed = hook.failed;
        EXPECT_EQ(stop_tracking(), 0u) << "allocation " << n;
        fuse_set_log_func(nullptr);
        EXPECT_EQ(rc, -1) << "allocation " << n; // opt1499 is unknown either way
        if (failed) {
            EXPECT_EQ(got, strings{"fuse: out of memory\n"}) << "allocation " << n;
        } else {
            EXPECT_EQ(got, strings{"fuse: unknown option '-o opt1499'; did you mean "
                                   "'-o opt149=VALUE'?\n"})
                << "allocation " << n;
        }
        if (n == 1) {
            EXPECT_GT(failed, 0) << "the check read its rows without allocating";
        }
        if (n > 0 && failed == 0) break;
    }
}

// A stage before the parse, run on each command line with every
// allocation failing in turn: a failure is -1 with the caller's list as
// given, nothing left behind and at most the lines logged so far; a
// success gives the list and the lines of the run without failures.
template <typename Stage>
void survive_stage(bool persistent, const std::vector<std::vector<std::string>> &lines,
                   Stage stage) {
    for (const auto &line : lines) {
        std::vector<const char *> argv;
        for (const std::string &a : line)
            argv.push_back(a.c_str());
        strings base_out, base_log;
        int base_rc = 0;
        for (long n = 0;; n++) {
            caller_args in(argv);
            strings got;
            check_lines = &got;
            fuse_set_log_func(record_check_line);
            start_tracking(n, persistent);
            int rc = stage(&in.args);
            stop_failing();
            long failed = hook.failed;
            strings out;
            untracked([&] { out = list_of(in.args); });
            fuse_opt_free_args(&in.args);
            fuse_set_log_func(nullptr);
            size_t leaked = stop_tracking();
            std::string where = line[1] + " ... allocation " + std::to_string(n);
            EXPECT_EQ(leaked, 0u) << where;
            in.expect_untouched();
            if (n == 0) {
                base_rc = rc;
                base_out = out;
                base_log = got;
            } else if (failed) {
                EXPECT_EQ(rc, -1) << where;
                got = before_out_of_memory(got, where);
                ASSERT_LE(got.size(), base_log.size()) << where;
                EXPECT_EQ(got, strings(base_log.begin(), base_log.begin() + long(got.size())))
                    << where;
            } else {
                EXPECT_EQ(rc, base_rc) << where;
                EXPECT_EQ(out, base_out) << where;
                EXPECT_EQ(got, base_log) << where;
            }
            if (n == 1) {
                EXPECT_GT(failed, 0) << "the stage made no allocation: " << where;
            }
            if (n > 0 && failed == 0) break;
        }
    }
}

TEST_P(AllocFail, ReadFilesSurvivesEveryAllocationFailure) {
    const fixture_dir dir;
    dir.write("a.conf", "# nested\n-p 22\nuid=1,x\n-o ro,config=sub/b.conf\nname=v\n");
    dir.write("sub/b.conf", "-v\r\nroot=/srv/my dir\n");
    dir.write("bad.conf", "-f\n--config=missing.conf\n");
    const std::string a = dir.path + "/a.conf", long_list = std::string(300, 'l') + ",config=" + a;
    static const char *const templs[] = {"--config=%s", "-F %s", "config=%s", nullptr};
    survive_stage(GetParam(),
                  {
                      {"myfs",                                "-o", "ro,config=" + a + ",noatime", "-F",                               a, "/mnt"},
                      {"myfs",                               "-o",                                   long_list,                                                           "--config=" + dir.path + "/bad.conf"                                                          },
                      {"myfs", "-d",     "--","--config=" + a},
    },
                  [](fuse_args *args) { return vantok_opt_read_files(args, templs); });
}

TEST_P(AllocFail, ReadArgFilesSurvivesEveryAllocationFailure) {
    const fixture_dir dir;
    dir.write("m.args", "-p 22\nhost:/export\n-o ro\n--args=sub/n.args\n");
    dir.write("sub/n.args", "/mnt/from a file\n");
    const std::string list = "--args=" + dir.path + "/m.args";
    static const char *const templs[] = {"--args=%s", nullptr};
    survive_stage(GetParam(), {{"myfs", list, "-d"}, {"myfs", "-o", "x", list}},
                  [](fuse_args *args) { return vantok_opt_read_arg_files(args, templs); });
}

TEST_P(AllocFail, RenameSurvivesEveryAllocationFailure) {
    static const struct vantok_opt_rename renames[] = {
        {"cache=%s",       "dir_cache=%s"   },
        {"--blocksize=%u", "--block-size=%u"},
        {"-b %u",          "-B %u"          },
        {"nonempty",       nullptr          },
        {nullptr,          nullptr          },
    };
    std::vector<std::string> names;
    std::vector<struct vantok_opt_rename> many;
    for (int i = 0; i < 100; i++)
        names.push_back("old" + std::to_string(i) + "=%s");
    for (const std::string &n : names)
        many.push_back({n.c_str(), "new=%s"});
    many.push_back({nullptr, nullptr});
    const std::string long_list = std::string(300, 'l') + ",cache=a\\,b";
    const std::vector<std::vector<std::string>> lines = {
        {"myfs",  "-o", "ro,cache=x,nonempty", "--blocksize=1", "-b", "2", "-ocache=y", "/mnt"},
        {"myfs", "-o",     long_list,                     "-o",                                "nonempty",                       "-b3" },
    };
    survive_stage(GetParam(), lines,
                  [](fuse_args *args) { return vantok_opt_rename(args, renames); });
    survive_stage(GetParam(),
                  {
                      {"myfs", "-o", "old99=1,old3=2"}
    },
                  [&](fuse_args *args) { return vantok_opt_rename(args, many.data()); });
}

// A value's text allocates its copy, and a duration read against a bound
// too long for the stack reads the bound on the heap: a failure is -1
// with no text, a success the text of the run without failures, and
// nothing is left behind either way.
TEST_P(AllocFail, ValueTextSurvivesEveryAllocationFailure) {
    bool persistent = GetParam();
    const std::string long_bound = "--t=%{seconds:0." + std::string(900, '0') + "1..}";
    double seconds = 5400;
    unsigned number = 0x1f;
    char text_value[] = "a string";
    struct value_case {
        fuse_opt row;
        const void *data;
        const char *text;
    };
    const value_case cases[] = {
        {{"--u=%x", 0, 0},           &number,     "0x1f" },
        {{long_bound.c_str(), 0, 0}, &seconds,    "90m"  },
        {{"--t=%{seconds}", 0, 0},   &seconds,    "90m"  },
        {{"--s=%s", 0, 0},           &text_value, nullptr},
    };
    char *as_pointer = text_value;
    for (const value_case &c : cases) {
        const void *data = c.text ? c.data : static_cast<const void *>(&as_pointer);
        const char *want = c.text ? c.text : text_value;
        for (long n = 0;; n++) {
            char *text = reinterpret_cast<char *>(1);
            start_tracking(n, persistent);
            int rc = vantok_opt_value_text(&c.row, data, &text);
            stop_failing();
            long failed = hook.failed;
            std::string got;
            untracked([&] { got = text ? text : "<null>"; });
            std::free(text);
            size_t leaked = stop_tracking();
            std::string where = c.row.templ + std::string(" ... allocation ") + std::to_string(n);
            EXPECT_EQ(leaked, 0u) << where;
            if (rc == 0) {
                EXPECT_EQ(got, want) << where;
            } else {
                EXPECT_EQ(rc, -1) << where;
                EXPECT_EQ(got, "<null>") << where;
                EXPECT_GT(failed, 0) << where;
            }
            if (n == 1) {
                EXPECT_GT(failed, 0) << "no allocation to fail: " << where;
            }
            if (n > 0 && failed == 0) break;
        }
    }
}

// The dump reads a table of more rows than it finds on the stack, and
// makes a text longer than its stack buffer: a failure is -1 with nothing
// written, a success the text of the run without failures.
TEST_P(AllocFail, DumpSurvivesEveryAllocationFailure) {
    bool persistent = GetParam();
    constexpr int n_rows = 600;
    std::vector<std::string> templs;
    for (int i = 0; i < n_rows; i++)
        templs.push_back("--a-rather-long-option-name-" + std::to_string(i) + "=%u");
    std::vector<fuse_opt> opts;
    std::vector<vantok_opt_doc> docs;
    for (int i = 0; i < n_rows; i++) {
        opts.push_back({templs[size_t(i)].c_str(), int(i * sizeof(unsigned)), 0});
        docs.push_back({templs[size_t(i)].c_str(), nullptr, "an option"});
    }
    opts.push_back(FUSE_OPT_END);
    docs.push_back(VANTOK_OPT_DOC_END);
    std::vector<unsigned> data(n_rows), defaults(n_rows);
    for (int i = 0; i < n_rows; i++)
        data[size_t(i)] = unsigned(i % 3 ? i : 0);
    const vantok_record records[] = {
        {"myfs options:", opts.data(), docs.data(), data.data()},
        {nullptr,         nullptr,     nullptr,     nullptr    },
    };
    const void *const defs[] = {defaults.data()};
    static char text[1 << 17], buffer[BUFSIZ];
    for (int format : {VANTOK_DUMP_LINES, VANTOK_DUMP_OPTS, VANTOK_DUMP_JSON}) {
        std::string base;
        for (long n = 0;; n++) {
            std::memset(text, 0, sizeof text);
            FILE *out = fmemopen(text, sizeof text, "w");
            ASSERT_NE(out, nullptr);
            std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
            start_tracking(n, persistent);
            int rc = vantok_opt_dump(out, format, records, defs, 0);
            stop_failing();
            long failed = hook.failed;
            EXPECT_EQ(stop_tracking(), 0u) << "format " << format << ", allocation " << n;
            std::fflush(out);
            std::string got = text;
            std::fclose(out);
            std::string where =
                "format " + std::to_string(format) + ", allocation " + std::to_string(n);
            if (n == 0) {
                ASSERT_EQ(rc, 0) << where;
                ASSERT_GT(got.size(), 8192u) << where;
                base = got;
            } else if (rc == 0) {
                EXPECT_EQ(got, base) << where;
            } else {
                EXPECT_EQ(rc, -1) << where;
                EXPECT_EQ(got, "") << where;
            }
            if (n == 1) {
                EXPECT_GT(failed, 0) << "no allocation to fail: " << where;
            }
            if (n > 0 && failed == 0) break;
        }
    }
}

// The rules, the environment and the writers of a described program,
// each with every allocation failing in turn: a failure is -1 with
// "fuse: out of memory" after what the run without failures logs, if
// anything, and nothing is left behind.
TEST_P(AllocFail, RulesEnvAndProgramWritersSurviveEveryAllocationFailure) {
    bool persistent = GetParam();
    static const vantok_opt_rule rules[] = {{VANTOK_RULE_REQUIRED, "root=%s", nullptr},
                                            {VANTOK_RULE_EXCLUSIVE, "-p %u", "port=%u"},
                                            {VANTOK_RULE_REQUIRES, "sse_key=%s", "sse=kms"},
                                            {0, nullptr, nullptr}};
    static const vantok_opt_env env[] = {{"VANTOK_ALLOC_ROOT", "root=%s"},
                                         {"VANTOK_ALLOC_DEBUG", "-d"},
                                         {nullptr, nullptr}};
    static const fuse_opt opts[] = {{"root=%s", 0, 0}, {"-p %u", 8, 0}, FUSE_OPT_END};
    static const vantok_opt_doc docs[] = {{"root=%s", "DIR", "root"}, {"-p %u", "PORT", "port"},
                                          VANTOK_OPT_DOC_END};
    struct {
        char *root;
        unsigned port;
    } rec = {nullptr, 22};
    const vantok_stage stages[] = {{"myfs options:", opts, docs, &rec, nullptr},
                                   {nullptr, nullptr, nullptr, nullptr, nullptr}};
    vantok_program prog{};
    prog.size = sizeof prog;
    prog.name = "myfs";
    prog.stages = stages;
    prog.rules = rules;
    prog.env = env;
    setenv("VANTOK_ALLOC_ROOT", "/srv/from env", 1);
    setenv("VANTOK_ALLOC_DEBUG", "yes", 1);
    static char text[1 << 15], buffer[BUFSIZ];
    using call_fn = std::function<int(caller_args &, FILE *)>;
    const std::vector<std::pair<const char *, call_fn>> calls = {
        {"rules", [](caller_args &in, FILE *) { return vantok_opt_check_rules(&in.args, rules); }},
        {"env", [](caller_args &in, FILE *) { return vantok_opt_read_env(&in.args, env); }},
        {"help", [&](caller_args &, FILE *out) { return vantok_program_help(out, &prog); }},
        {"completion",
         [&](caller_args &, FILE *out) { return vantok_program_completion(out, "bash", &prog); }},
    };
    for (const auto &call : calls) {
        strings base_log;
        int base_rc = 0;
        for (long n = 0;; n++) {
            caller_args in({"myfs", "-o", "sse_key=k,port=1", "-p", "2", "/mnt"});
            strings got;
            check_lines = &got;
            fuse_set_log_func(record_check_line);
            // The stream is made before, and closed after, what is tracked.
            FILE *out = fmemopen(text, sizeof text, "w");
            ASSERT_NE(out, nullptr);
            std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
            start_tracking(n, persistent);
            int rc = call.second(in, out);
            stop_failing();
            long failed = hook.failed;
            std::fclose(out);
            fuse_opt_free_args(&in.args);
            fuse_set_log_func(nullptr);
            size_t leaked = stop_tracking();
            std::string where = std::string(call.first) + ", allocation " + std::to_string(n);
            EXPECT_EQ(leaked, 0u) << where;
            if (n == 0) {
                base_rc = rc;
                base_log = got;
            } else if (failed) {
                EXPECT_EQ(rc, -1) << where;
                got = before_out_of_memory(got, where);
                ASSERT_LE(got.size(), base_log.size()) << where;
                EXPECT_EQ(got, strings(base_log.begin(), base_log.begin() + long(got.size())))
                    << where;
            } else {
                EXPECT_EQ(rc, base_rc) << where;
                EXPECT_EQ(got, base_log) << where;
            }
            if (n == 1) {
                EXPECT_GT(failed, 0) << "no allocation to fail: " << where;
            }
            if (n > 0 && failed == 0) break;
        }
    }
    unsetenv("VANTOK_ALLOC_ROOT");
    unsetenv("VANTOK_ALLOC_DEBUG");
}

// The whole start-up, with every allocation failing in turn, on command
// lines that mount, ask for help or for the dump: a failure is -1, with
// at most the lines of the run without failures and "fuse: out of
// memory" after them; nothing is left behind once the caller has freed
// what the call hands over.
TEST_P(AllocFail, StartSurvivesEveryAllocationFailure) {
    struct cfg {
        unsigned port;
        char *root;
        int cache;
    };
    static const fuse_opt opts[] = {
        {"-p %u", offsetof(cfg, port), 0},
        {"root=%s", offsetof(cfg, root), 0},
        {"cache=%{none|auto}", offsetof(cfg, cache), 0},
        FUSE_OPT_KEY("--config=%s", FUSE_OPT_KEY_DISCARD),
        FUSE_OPT_END,
    };
    static const vantok_opt_doc docs[] = {
        {"-p %u", "PORT", "port"},
        {"root=%s", "DIR", "root"},
        {"cache=%{none|auto}", nullptr, "caching"},
        {"--config=%s", "FILE", "options from FILE"},
        VANTOK_OPT_DOC_END,
    };
    static const char *const files[] = {"--config=%s", nullptr};
    static const struct vantok_opt_rename renames[] = {{"dir=%s", "root=%s"}, {nullptr, nullptr}};
    static const vantok_opt_rule rules[] = {{VANTOK_RULE_EXCLUSIVE, "root=%s", "cache=%{none|auto}"},
                                            {0, nullptr, nullptr}};
    static const char *const arg_files[] = {"--args=%s", nullptr};
    static const vantok_opt_env env[] = {{"VANTOK_ALLOC_START_PORT", "-p %u"}, {nullptr, nullptr}};
    const fixture_dir dir;
    const std::string conf = "--config=" + dir.write("s.conf", "-p 22\nroot=/srv/x\n");
    const std::string args_file =
        "--args=" + dir.write("a.args", "-o ro\nsrc from a file\n/mnt/from a file\n");
    setenv("VANTOK_ALLOC_START_PORT", "2049", 1);
    const std::vector<std::vector<std::string>> lines = {
        {"myfs", conf.c_str(), "-o", "dir=/srv/y,ro", "src", "/mnt"},
        {"myfs", args_file.c_str(), "-o", "cache=none"},
        {"myfs", conf.c_str(), "--dump-config"},
        {"myfs", "--help"},
        {"myfs", "-o", "root=a,cache=auto", "src", "/mnt"},
    };
    bool persistent = GetParam();
    for (const auto &line : lines) {
        std::vector<const char *> argv;
        for (const std::string &a : line)
            argv.push_back(a.c_str());
        strings base_log;
        int base_rc = 0;
        for (long n = 0;; n++) {
            caller_args in(argv);
            cfg c = {8080, nullptr, 0};
            const vantok_stage stages[] = {{"myfs options:", opts, docs, &c, nullptr},
                                           {nullptr, nullptr, nullptr, nullptr, nullptr}};
            vantok_program prog{};
            prog.size = sizeof prog;
            prog.name = "myfs";
            prog.stages = stages;
            prog.files = files;
            prog.renames = renames;
            prog.dump = "--dump-config";
            prog.flags = VANTOK_START_SOURCE;
            prog.rules = rules;
            prog.env = env;
            prog.arg_files = arg_files;
            fuse_cmdline_opts o;
            char *source = nullptr;
            strings got;
            check_lines = &got;
            fuse_set_log_func(record_check_line);
            int rc = 0;
            untracked([&] { std::fflush(stdout); });
            FILE *saved = stdout;
            static char sink[1 << 14], sink_buffer[BUFSIZ];
            stdout = fmemopen(sink, sizeof sink, "w");
            std::setvbuf(stdout, sink_buffer, _IOFBF, sizeof sink_buffer);
            start_tracking(n, persistent);
            rc = vantok_start(&in.args, &prog, &o, &source);
            stop_failing();
            long failed = hook.failed;
            std::fclose(stdout);
            stdout = saved;
            std::free(c.root);
            std::free(source);
            std::free(o.mountpoint);
            fuse_opt_free_args(&in.args);
            fuse_set_log_func(nullptr);
            size_t leaked = stop_tracking();
            std::string where = line.back() + " ... allocation " + std::to_string(n);
            EXPECT_EQ(leaked, 0u) << where;
            in.expect_untouched();
            if (n == 0) {
                base_rc = rc;
                base_log = got;
            } else if (failed) {
                EXPECT_EQ(rc, -1) << where;
                got = before_out_of_memory(got, where);
                ASSERT_LE(got.size(), base_log.size()) << where;
                EXPECT_EQ(got, strings(base_log.begin(), base_log.begin() + long(got.size())))
                    << where;
            } else {
                EXPECT_EQ(rc, base_rc) << where;
                EXPECT_EQ(got, base_log) << where;
            }
            if (n > 0 && failed == 0) break;
        }
    }
    unsetenv("VANTOK_ALLOC_START_PORT");
}

INSTANTIATE_TEST_SUITE_P(Modes, AllocFail, testing::Bool(), [](const auto &info) {
    return std::string(info.param ? "persistent" : "transient");
});

// The documented tables' functions allocate nothing, so there is no
// failure to survive: with every allocation failing, they make no attempt
// and write what they write otherwise. The stream and the log handler
// are set up so that neither needs the heap either.
char logged[512];

void log_to_buffer(enum fuse_log_level, const char *fmt, va_list ap) {
    size_t used = std::strlen(logged);
    std::vsnprintf(logged + used, sizeof(logged) - used, fmt, ap);
}

std::string write_docs(bool failing) {
    static const fuse_opt opts[] = {
        {"-p %u",     0, 0},
        {"--port=%u", 0, 0},
        {"-v",        4, 1},
        VANTOK_OPT_MOUNT_HELPER, FUSE_OPT_END
    };
    static const vantok_opt_doc docs[] = {
        {"-p %u",     "PORT",  "port. Of the control socket"},
        {"--port=%u", nullptr, nullptr                      },
        {"--gone",    nullptr, "a row that the table lacks" },
        VANTOK_OPT_DOC_END
    };
    char text[2048] = {0}, buffer[BUFSIZ];
    FILE *out = fmemopen(text, sizeof(text), "w");
    EXPECT_NE(out, nullptr);
    std::setvbuf(out, buffer, _IOFBF, sizeof(buffer));
    logged[0] = '\0';
    fuse_set_log_func(log_to_buffer);
    start_tracking(failing ? 1 : 0, true);
    int rc_help = vantok_opt_help(out, "myfs options:", docs);
    int rc_mdoc = vantok_opt_mdoc(out, docs);
    int rc_check = vantok_opt_check_docs(opts, docs);
    stop_failing();
    EXPECT_EQ(hook.attempts, 0);
    stop_tracking();
    fuse_set_log_func(nullptr);
    std::fclose(out);
    return std::to_string(rc_help) + std::to_string(rc_mdoc) + std::to_string(rc_check) + "\n" +
           text + logged;
}

TEST(AllocFail, DocumentedTablesAllocateNothing) {
    std::string normal = write_docs(false);
    EXPECT_EQ(write_docs(true), normal);
    EXPECT_EQ(normal.substr(0, 5), "00-1\n"); // and the check found its faults
    EXPECT_NE(normal.find("fuse: option '-v' has no help\n"), std::string::npos);
    EXPECT_NE(normal.find(".It Fl p Ar PORT"), std::string::npos);
}

TEST(AllocHook, SeesAllocationsMadeInsideTheLibrary) {
    // Without this the test above could pass by seeing nothing.
    caller_args in({"myfs", "/mnt"});
    fuse_cmdline_opts opts;
    start_tracking(1, true);
    EXPECT_EQ(fuse_parse_cmdline(&in.args, &opts), -1);
    stop_failing();
    EXPECT_GE(hook.attempts, 1);
    stop_tracking();
    start_tracking(0, false);
    ASSERT_EQ(fuse_parse_cmdline(&in.args, &opts), 0);
    EXPECT_GE(tracked.blocks, 4u); // the vector, two strings and the mount point at least
    std::free(opts.mountpoint);
    fuse_opt_free_args(&in.args);
    EXPECT_EQ(stop_tracking(), 0u);
}

} // namespace
