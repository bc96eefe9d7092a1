// bench_start.cpp - a file system's whole start-up. start_vs_stages: the
// example's description (a table of its kinds, a config file, renames, a
// rule, a variable of the environment, a source) run by vantok_start,
// against the same stages called one by one as a program would chain
// them, side by side, on the same command line; both must leave the same
// record, list, source and mount point before anything is timed.

#include "bench_floor.h"

#include <vantok.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace vantok_bench;

namespace {

// The record both runs fill through the offsets in demo_opts. The strings in root and password
// belong to the record and are freed by release(), except while root still points at default_root.
struct demo_config {
    unsigned uid;
    char *root;
    unsigned port;
    int verbose;
    int cache;
    uint64_t cache_size;
    int direct_io;
    char *password;
};

// A writable array, since demo_config holds a plain char pointer. Its address also serves as a
// mark: release() compares root with it to tell the default from an allocated string.
char default_root[] = "/srv/demo";

// Two spellings may share a field: "-p" and "--port" both write port, "-v" and "--verbose" both
// set verbose. The rows with FUSE_OPT_KEY_DISCARD store nothing and only take their option out of
// the list.
const fuse_opt demo_opts[] = {
    VANTOK_OPT(demo_config, "uid=%u", uid),
    VANTOK_OPT(demo_config, "root=%s", root),
    VANTOK_OPT(demo_config, "-p %u", port),
    VANTOK_OPT(demo_config, "--port=%u", port),
    VANTOK_OPT_SET(demo_config, "-v", verbose, 1),
    VANTOK_OPT_SET(demo_config, "--verbose", verbose, 1),
    VANTOK_OPT(demo_config, "cache=%{none|auto|always}", cache),
    VANTOK_OPT(demo_config, "cache_size=%{size:1M..}", cache_size),
    VANTOK_OPT(demo_config, "direct_io=%{bool}", direct_io),
    VANTOK_OPT(demo_config, "password=%{secret}", password),
    FUSE_OPT_KEY("--config=%s", FUSE_OPT_KEY_DISCARD),
    FUSE_OPT_KEY("--dump-config", FUSE_OPT_KEY_DISCARD),
    VANTOK_OPT_MOUNT_HELPER,
    FUSE_OPT_END,
};
const vantok_opt_doc demo_docs[] = {
    {"uid=%u",                    "N",     "owner of every file"                   },
    {"root=%s",                   "DIR",   "directory to serve"                    },
    {"-p %u",                     "PORT",  "port of the control socket"            },
    {"--port=%u",                 "PORT",  nullptr                                 },
    {"cache=%{none|auto|always}", nullptr, "caching of file contents"              },
    {"cache_size=%{size:1M..}",   nullptr, "memory for cached blocks"              },
    {"direct_io=%{bool}",         nullptr, "bypass the page cache"                 },
    {"password=%{secret}",        nullptr, "the source's password"                 },
    {"-v",                        nullptr, "say more"                              },
    {"--verbose",                 nullptr, nullptr                                 },
    {"--config=%s",               "FILE",  "read options from FILE, one a line"    },
    {"--dump-config",             nullptr, "write the options in effect, then exit"},
    VANTOK_OPT_DOC_END,
};
const char *const demo_files[] = {"--config=%s", nullptr};
const struct vantok_opt_rename demo_renames[] = {
    {"directory=%s", "root=%s"},
    {"big_writes",   nullptr  },
    {nullptr,        nullptr  },
};
const char *const demo_pass[] = {VANTOK_MOUNT_OPTIONS, "--dump-config", nullptr};
// The command line's file sets cache, but nothing there sets direct_io, so this rule holds and
// neither run stops at it.
const vantok_opt_rule demo_rules[] = {
    {VANTOK_RULE_EXCLUSIVE, "direct_io=%{bool}", "cache=%{none|auto|always}"},
    {0,                     nullptr,             nullptr                    },
};
const vantok_opt_env demo_env[] = {
    {"VANTOK_BENCH_DEMO_PASSWORD", "password=%{secret}"},
    {nullptr,                      nullptr             },
};
const fuse_opt *const demo_tables[] = {demo_opts, nullptr};
const vantok_opt_doc *const demo_doc_lists[] = {demo_docs, nullptr};

// Values stand in the order of demo_config's members, so a new member needs its value at the same
// place here. 64 << 20 is 67108864 bytes, above the 1M minimum in the cache_size row.
const demo_config defaults = {0, default_root, 8080, 0, 1, 64 << 20, 0, nullptr};

// The config file of the command line, written once.
const std::string &config_path() {
    static const std::string path = [] {
        char p[] = "/tmp/vantok_bench_start_XXXXXX";
        int fd = mkstemp(p);
        // port and cache are set only here, while uid and the root directory are also given on the
        // command line, so the outcome depends on which source wins as well as on the file being
        // read.
        const char text[] = "-p 2222\nroot=/srv/photos\nuid=1000\ncache=always\nallow_other\n";
        if (fd < 0 || write(fd, text, sizeof text - 1) != ssize_t(sizeof text - 1)) std::abort();
        close(fd);
        std::atexit([] { unlink(config_path().c_str()); });
        return std::string(p);
    }();
    return path;
}

workload command_line(size_t) {
    workload w;
    w.args = {"vantok_example",
              "--config=" + config_path(),
              "-o",
              "directory=/srv/b,ro,big_writes",
              "-v",
              "-o",
              "cache_size=128M,uid=1001",
              "-d",
              "sftp:photos",
              "/mnt/demo"};
    // The program name is not counted: ten words give a count of 9.
    w.finish(w.args.size() - 1);
    return w;
}

// Everything one run leaves behind, owned by the caller until release(). Callers start from a
// zeroed result, so that a run which stops early leaves null pointers, which free() accepts.
struct result {
    int rc;
    demo_config cfg;
    fuse_args args;
    fuse_cmdline_opts opts;
    char *source;
};

void release(result &r) {
    if (r.cfg.root != default_root) std::free(r.cfg.root);
    std::free(r.cfg.password);
    std::free(r.opts.mountpoint);
    std::free(r.source);
    fuse_opt_free_args(&r.args);
}

// The stage table is built on each call because it points at this result's cfg; the other tables
// are shared constants. Resetting cfg first keeps one run's values out of the next.
void run_start(workload &w, result &r) {
    r.cfg = defaults;
    const vantok_stage stages[] = {
        {"demo options:", demo_opts, demo_docs, &r.cfg,  nullptr},
        {nullptr,         nullptr,   nullptr,   nullptr, nullptr},
    };
    const vantok_program prog = {
        sizeof prog,     "vantok_example",    "1.0",        "[options] <source> <mountpoint>",
        stages,          demo_files,          demo_renames, demo_pass,
        "--dump-config", VANTOK_START_SOURCE, demo_rules,   demo_env,
        nullptr};
    // The final 0 marks argv as not allocated by the library, so fuse_opt_free_args leaves the
    // workload's own pointers alone and the workload can be run again.
    r.args = {int(w.args.size()), w.ptrs.data(), 0};
    r.rc = vantok_start(&r.args, &prog, &r.opts, &r.source);
}

// A non-option's index as the module reads the list: not an option, an
// "-o" list, nor a "-p" row's value.
int non_option(const fuse_args &a, int nth) {
    bool done = false;
    for (int i = 1; i < a.argc; i++) {
        const char *s = a.argv[i];
        // A lone "-" counts as a non-option, and so does everything after "--".
        if (done || s[0] != '-' || !s[1]) {
            if (nth-- == 0) return i;
        } else if (std::strcmp(s, "--") == 0) {
            done = true;
        } else if (std::strcmp(s, "-o") == 0 || std::strcmp(s, "-p") == 0) {
            // Skips the value in the next word. For {"prog", "-o", "ro", "src", "/mnt"} index 2 is
            // passed over and the first non-option is 3. A joined form such as "-oro" is a single
            // word and skips nothing.
            i++;
        }
    }
    return -1;
}

// Rebuilds the list without one index. fuse_opt_add_arg copies each string, so the old list can be
// freed once the new one is complete; pointers into the old list are invalid after that.
bool drop(fuse_args *a, int skip) {
    fuse_args out = {0, nullptr, 0};
    for (int i = 0; i < a->argc; i++)
        if (i != skip && fuse_opt_add_arg(&out, a->argv[i]) != 0) return false;
    fuse_opt_free_args(a);
    *a = out;
    return true;
}

// The stages one by one, as a program chains them by hand.
void run_stages(workload &w, result &r) {
    r.cfg = defaults;
    r.source = nullptr;
    // Clears mountpoint, which release() frees even when a stage fails before fuse_parse_cmdline
    // fills it.
    std::memset(&r.opts, 0, sizeof r.opts);
    r.args = {int(w.args.size()), w.ptrs.data(), 0};
    // Stands for failure at every early return below; only the last line sets 0.
    r.rc = -1;
    // The order matters, and the first failure ends the chain. Files are read before renaming so
    // that old names in them are renamed too, and the rules are judged before fuse_opt_parse,
    // which takes the options it matches out of the list.
    if (vantok_opt_check_lists(demo_tables, demo_pass, demo_renames, demo_rules, demo_env) != 0 ||
        vantok_opt_read_env(&r.args, demo_env) != 0 ||
        vantok_opt_read_files(&r.args, demo_files) != 0 ||
        vantok_opt_rename(&r.args, demo_renames) != 0 ||
        vantok_opt_check_rules(&r.args, demo_rules) != 0 ||
        fuse_opt_parse(&r.args, &r.cfg, demo_opts, nullptr) != 0)
        return;
    int at = non_option(r.args, 0);
    // The source is copied before drop() frees the list it sits in. It has to leave the list
    // because fuse_parse_cmdline takes the first non-option as the mount point: "sftp:photos"
    // would be taken for it, and "/mnt/demo" would be one too many.
    if (at < 0 || !(r.source = strdup(r.args.argv[at])) || !drop(&r.args, at)) return;
    if (vantok_opt_check_args_with_docs(&r.args, demo_tables, demo_doc_lists, demo_pass) != 0 ||
        fuse_parse_cmdline(&r.args, &r.opts) != 0)
        return;
    r.rc = 0;
}

// Timed as a whole, so the cost of freeing the result is part of the figure, as it is in
// stages_side().
int start_side(workload &w) {
    result r{};
    run_start(w, r);
    benchmark::DoNotOptimize(r.cfg.port);
    int rc = r.rc;
    release(r);
    return rc;
}

int stages_side(workload &w) {
    result r{};
    run_stages(w, r);
    benchmark::DoNotOptimize(r.cfg.port);
    int rc = r.rc;
    release(r);
    return rc;
}

// Runs one side untimed and turns its result into strings, all copied before release() frees what
// they came from. A missing source becomes "(none)", since a std::string cannot be built from a
// null pointer.
outcome observe(void (*run)(workload &, result &), workload &w) {
    result r{};
    run(w, r);
    outcome o;
    o.rc = r.rc;
    o.list = list_words(r.args);
    add_cmdline_fields(o, r.opts);
    o.fields = {std::to_string(r.cfg.uid),     r.cfg.root,
                std::to_string(r.cfg.port),    std::to_string(r.cfg.verbose),
                std::to_string(r.cfg.cache),   std::to_string(r.cfg.cache_size),
                r.source ? r.source : "(none)"};
    release(r);
    return o;
}

outcome observe_start(workload &w) {
    return observe(run_start, w);
}

outcome observe_stages(workload &w) {
    return observe(run_stages, w);
}

// The initializer runs for its side effect, registering the benchmark during static
// initialization. The first two sides are the ones compared, so both need an observe function.
// With 50 parses a round and the default 31 rounds, each side is timed over 1550 runs.
const int registered = [] {
    register_side_by_side("start_vs_stages", command_line, 1,
                          {
                              {"stages", stages_side, observe_stages},
                              {"start",  start_side,  observe_start },
    },
                          50);
    return 0;
}();

} // namespace
