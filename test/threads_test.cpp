// threads_test.cpp - the library keeps no state between or during calls,
// so parses on different threads cannot meet; the log handler, its one
// process-wide setting, may change while they run. The ThreadSanitizer
// build runs these tests to catch any race.

#include "mirror_table.h"
#include "stage_support.h"
#include "test_support.h"

#include <fuse_log.h>
#include <fuse_lowlevel.h>
#include <vantok.h>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace vantok_test;

namespace {

// One thread's start-up, done many times: the file system's own table
// first, then fuse_parse_cmdline on what is left, then the last check. Returns the number of
// runs whose result differed from what the thread's command line means.
int start_up_many_times(int t, const std::atomic<bool> &go) {
    std::string uid = "uid=" + std::to_string(t), root = "/srv/" + std::to_string(t);
    std::string port = std::to_string(1000 + t), mnt = "/mnt/" + std::to_string(t);
    std::string items = uid + ",root=/ignored,ro,allow_other";
    const std::vector<const char *> argv = {
        "/usr/bin/mirrorfs", "-o", items.c_str(), "-p",      port.c_str(), "-r",
        root.c_str(),        "-d", "-u",          "someone", mnt.c_str()};
    const strings expected_out = {"/usr/bin/mirrorfs", "-oro,allow_other",
                                  "-ofsname=vantok:mirrorfs"};
    const fuse_opt *const tables[] = {mirror_opts, nullptr};
    const char *const pass[] = {VANTOK_MOUNT_OPTIONS, nullptr};
    int wrong = 0;
    while (!go) // start together, so that the parses overlap
        std::this_thread::yield();
    for (int run = 0; run < 1000; run++) {
        caller_args in(argv);
        mirror_cfg cfg{};
        fuse_cmdline_opts opts;
        bool ok = fuse_opt_parse(&in.args, &cfg, mirror_opts, mirror_proc) == 0 &&
                  fuse_parse_cmdline(&in.args, &opts) == 0 &&
                  vantok_opt_check_args(&in.args, tables, pass) == 0;
        ok = ok && cfg.uid == unsigned(t) && cfg.port == unsigned(1000 + t) && cfg.ro == 1 &&
             cfg.root && root == cfg.root && opts.debug == 1 && opts.mountpoint &&
             mnt == opts.mountpoint && list_of(in.args) == expected_out;
        wrong += !ok;
        if (ok) std::free(opts.mountpoint);
        std::free(cfg.root);
        fuse_opt_free_args(&in.args);
    }
    return wrong;
}

TEST(Threads, SixteenStartUpsAtOnceEachGetTheirOwnResult) {
    constexpr int n = 16;
    int wrong[n] = {};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < n; t++)
        threads.emplace_back([t, &wrong, &go] { wrong[t] = start_up_many_times(t, go); });
    go = true;
    for (std::thread &th : threads)
        th.join();
    for (int t = 0; t < n; t++)
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

std::atomic<int> warnings{0};

void count_warnings(enum fuse_log_level level, const char *, va_list) {
    if (level == FUSE_LOG_WARNING) warnings++;
}

// The start-up with the stages before the parse: each thread's options
// come from a file of its own, and an old name is renamed with a warning.
int start_up_from_file_many_times(int t, const std::string &config, const std::atomic<bool> &go) {
    const std::string arg = "--config=" + config, mnt = "/mnt/" + std::to_string(t);
    const std::vector<const char *> argv = {"/usr/bin/mirrorfs", arg.c_str(), "-o", "cache=64,ro",
                                            mnt.c_str()};
    static const char *const templs[] = {"--config=%s", nullptr};
    static const struct vantok_opt_rename renames[] = {
        {"cache=%s", "cache_mb=%s"},
        {nullptr,    nullptr      }
    };
    const fuse_opt *const tables[] = {mirror_opts, nullptr};
    const char *const pass[] = {VANTOK_MOUNT_OPTIONS, nullptr};
    const strings expected_out = {"/usr/bin/mirrorfs", "-oro", "-ofsname=vantok:mirrorfs"};
    const std::string expected_cfg = "uid=" + std::to_string(100 + t) + " root=/srv/" +
                                     std::to_string(t) + " port=" + std::to_string(1000 + t) +
                                     " cache_mb=64 ro=1";
    int wrong = 0;
    while (!go)
        std::this_thread::yield();
    for (int run = 0; run < 1000; run++) {
        caller_args in(argv);
        mirror_cfg cfg{};
        fuse_cmdline_opts opts{};
        bool ok = vantok_opt_read_files(&in.args, templs) == 0 &&
                  vantok_opt_rename(&in.args, renames) == 0 &&
                  fuse_opt_parse(&in.args, &cfg, mirror_opts, mirror_proc) == 0 &&
                  vantok_opt_check_args(&in.args, tables, pass) == 0 &&
                  fuse_parse_cmdline(&in.args, &opts) == 0;
        ok = ok && describe(cfg) == expected_cfg && opts.mountpoint && mnt == opts.mountpoint &&
             list_of(in.args) == expected_out;
        wrong += !ok;
        std::free(opts.mountpoint);
        std::free(cfg.root);
        fuse_opt_free_args(&in.args);
    }
    return wrong;
}

TEST(Threads, SixteenStartUpsFromFilesAtOnce) {
    constexpr int n = 16;
    const fixture_dir dir;
    std::vector<std::string> configs;
    for (int t = 0; t < n; t++)
        configs.push_back(
            dir.write(std::to_string(t) + ".conf", "uid=" + std::to_string(100 + t) + "\n-p " +
                                                       std::to_string(1000 + t) + "\n-r /srv/" +
                                                       std::to_string(t) + "\n"));
    int wrong[n] = {};
    std::atomic<bool> go{false};
    warnings = 0;
    fuse_set_log_func(count_warnings);
    std::vector<std::thread> threads;
    for (int t = 0; t < n; t++)
        threads.emplace_back([t, &wrong, &go, &configs] {
            wrong[t] = start_up_from_file_many_times(t, configs[t], go);
        });
    go = true;
    for (std::thread &th : threads)
        th.join();
    fuse_set_log_func(nullptr);
    for (int t = 0; t < n; t++)
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
    EXPECT_EQ(warnings, n * 1000); // one rename a run
}

// Sixteen threads, each running the whole start-up of its own described
// program 500 times, with a config file of its own, a source and renames:
// the call keeps no state, so each gets its own result every time.
TEST(Threads, SixteenDescribedStartUpsAtOnce) {
    constexpr int n = 16, runs = 500;
    struct rec {
        unsigned port;
        char *root;
    };
    static const fuse_opt opts[] = {
        {"-p %u",   offsetof(rec, port), 0},
        {"root=%s", offsetof(rec, root), 0},
        FUSE_OPT_KEY("--config=%s", FUSE_OPT_KEY_DISCARD),
        FUSE_OPT_END
    };
    static const vantok_opt_doc docs[] = {
        {"-p %u",       "PORT", "port"             },
        {"root=%s",     "DIR",  "root"             },
        {"--config=%s", "FILE", "options from FILE"},
        VANTOK_OPT_DOC_END
    };
    static const char *const files[] = {"--config=%s", nullptr};
    static const struct vantok_opt_rename renames[] = {
        {"dir=%s", "root=%s"},
        {nullptr,  nullptr  }
    };
    const fixture_dir dir;
    std::vector<std::string> configs;
    for (int t = 0; t < n; t++)
        configs.push_back(
            dir.write("s" + std::to_string(t) + ".conf",
                      "-p " + std::to_string(2000 + t) + "\ndir=/srv/" + std::to_string(t) + "\n"));
    int wrong[n] = {};
    std::atomic<bool> go{false};
    fuse_set_log_func(count_warnings);
    std::vector<std::thread> threads;
    for (int t = 0; t < n; t++)
        threads.emplace_back([t, &wrong, &go, &configs] {
            while (!go)
                std::this_thread::yield();
            std::string conf = "--config=" + configs[t], src = "src" + std::to_string(t),
                        mnt = "/mnt/" + std::to_string(t);
            for (int r = 0; r < runs; r++) {
                rec c = {0, nullptr};
                const vantok_stage stages[] = {
                    {"opts:", opts,    docs,    &c,      nullptr},
                    {nullptr, nullptr, nullptr, nullptr, nullptr}
                };
                vantok_program prog{};
                prog.size = sizeof prog;
                prog.name = "threadfs";
                prog.stages = stages;
                prog.files = files;
                prog.renames = renames;
                prog.flags = VANTOK_START_SOURCE;
                caller_args in({"threadfs", conf.c_str(), src.c_str(), mnt.c_str()});
                fuse_cmdline_opts o;
                char *source = nullptr;
                bool ok = vantok_start(&in.args, &prog, &o, &source) == 0 &&
                          c.port == unsigned(2000 + t) && c.root &&
                          std::string(c.root) == "/srv/" + std::to_string(t) && source &&
                          src == source && o.mountpoint && mnt == o.mountpoint;
                wrong[t] += !ok;
                std::free(c.root);
                std::free(source);
                std::free(o.mountpoint);
                fuse_opt_free_args(&in.args);
            }
        });
    warnings = 0;
    go = true;
    for (std::thread &th : threads)
        th.join();
    fuse_set_log_func(nullptr);
    for (int t = 0; t < n; t++)
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
    EXPECT_EQ(warnings, n * runs); // one rename a run
}

std::atomic<int> logged_a{0}, logged_b{0};

void count_a(enum fuse_log_level, const char *, va_list) {
    logged_a++;
}
void count_b(enum fuse_log_level, const char *, va_list) {
    logged_b++;
}

// Threads whose command lines fail, while another switches the handler:
// each message reaches one handler or the other, none is lost.
TEST(Threads, HandlerChangesWhileOthersParse) {
    constexpr int n = 8, runs = 500;
    std::atomic<bool> go{false}, done{false};
    fuse_set_log_func(count_a);
    std::vector<std::thread> threads;
    for (int t = 0; t < n; t++)
        threads.emplace_back([&go] {
            while (!go)
                std::this_thread::yield();
            for (int run = 0; run < runs; run++) {
                caller_args in({"/usr/bin/mirrorfs", "/mnt/a", "/mnt/b"});
                fuse_cmdline_opts opts;
                EXPECT_EQ(fuse_parse_cmdline(&in.args, &opts), -1);
                std::free(opts.mountpoint);
            }
        });
    std::thread switcher([&] {
        for (bool a = false; !done; a = !a)
            fuse_set_log_func(a ? count_a : count_b);
    });
    go = true;
    for (std::thread &th : threads)
        th.join();
    done = true;
    switcher.join();
    fuse_set_log_func(nullptr);
    EXPECT_EQ(logged_a + logged_b, n * runs);
}

// Where each message of the test below went: to the handler, or to stderr.
constexpr int loggers = 4, messages_each = 20000;
std::atomic<int> handled[loggers * messages_each];
constexpr const char *logged_message = "logger %d message %d\n";

int message_number(int t, int m) {
    return t >= 0 && t < loggers && m >= 0 && m < messages_each ? t * messages_each + m : -1;
}

// Reads the message's numbers straight from its arguments, so that the
// loggers spend little time outside fuse_log.
void count_handled(enum fuse_log_level, const char *fmt, va_list ap) {
    if (fmt != logged_message) return;
    int t = va_arg(ap, int);
    int n = message_number(t, va_arg(ap, int));
    if (n >= 0) handled[n]++;
}

// One thread takes the handler away and puts it back, as fast as it can,
// while four threads log: nothing crashes, and every message reaches
// exactly one place, the handler or stderr. A handler read twice for one
// message would sooner or later be gone at the second reading.
TEST(Threads, HandlerResetWhileOthersLog) {
    for (std::atomic<int> &h : handled)
        h = 0;
    std::atomic<bool> go{false}, done{false};
    streams io = capture([&] {
        std::thread switcher([&] {
            go = true;
            while (!done.load(std::memory_order_relaxed)) {
                fuse_set_log_func(nullptr);
                fuse_set_log_func(count_handled);
            }
        });
        std::vector<std::thread> threads;
        for (int t = 0; t < loggers; t++)
            threads.emplace_back([t, &go] {
                while (!go)
                    std::this_thread::yield();
                for (int m = 0; m < messages_each; m++)
                    fuse_log(FUSE_LOG_ERR, logged_message, t, m);
            });
        for (std::thread &th : threads)
            th.join();
        done = true;
        switcher.join();
        fuse_set_log_func(nullptr);
    });
    std::vector<int> on_stderr(loggers * messages_each);
    int stray = 0;
    size_t start = 0;
    for (size_t end; (end = io.err.find('\n', start)) != std::string::npos; start = end + 1) {
        int t, m, n = -1;
        std::string line = io.err.substr(start, end - start);
        if (std::sscanf(line.c_str(), "logger %d message %d", &t, &m) == 2)
            n = message_number(t, m);
        if (n < 0)
            stray++;
        else
            on_stderr[size_t(n)]++;
    }
    EXPECT_EQ(stray, 0) << "lines on stderr that are no whole message";
    EXPECT_EQ(start, io.err.size()) << "stderr ends inside a line";
    int to_handler = 0, wrong = 0;
    for (int n = 0; n < loggers * messages_each; n++) {
        to_handler += handled[n];
        if (handled[n] + on_stderr[size_t(n)] != 1 && wrong++ == 0)
            ADD_FAILURE() << "message " << n << ": " << handled[n] << " to the handler, "
                          << on_stderr[size_t(n)] << " to stderr";
    }
    EXPECT_EQ(wrong, 0) << "of " << loggers * messages_each << " messages, " << to_handler
                        << " went to the handler";
}

} // namespace
