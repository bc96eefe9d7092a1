// vantok_lowlevel.cpp - the command line of a file-system program: its
// option table, the processor that takes the mount point, the default
// file-system name, and the help and version entries.

#include "fuse_lowlevel.h"
#include "vantok_cmdline_docs.h"
#include "vantok_opt_internal.h"
#include "vantok_start.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

static_assert(sizeof(int) == 4, "the interface's records hold 32-bit ints");

#define VANTOK_CMDLINE_OPT(templ, field, value)                                                    \
    { templ, static_cast<int>(offsetof(fuse_cmdline_opts, field)), value }

// "-d" and "debug" each stand in two rows: every matching row takes
// effect, so one option sets both debug and foreground. "fsname=" both
// records that a name was given and keeps the item, which names the file
// system in place of the default.
// clang-format off
constexpr fuse_opt vantok_impl::fuse_lowlevel_opts[] = {
    VANTOK_CMDLINE_OPT("-h",        show_help,        1),
    VANTOK_CMDLINE_OPT("--help",    show_help,        1),
    VANTOK_CMDLINE_OPT("-V",        show_version,     1),
    VANTOK_CMDLINE_OPT("--version", show_version,     1),
    VANTOK_CMDLINE_OPT("-d",        debug,            1),
    VANTOK_CMDLINE_OPT("debug",     debug,            1),
    VANTOK_CMDLINE_OPT("-d",        foreground,       1),
    VANTOK_CMDLINE_OPT("debug",     foreground,       1),
    VANTOK_CMDLINE_OPT("-f",        foreground,       1),
    VANTOK_CMDLINE_OPT("-s",        singlethread,     1),
    VANTOK_CMDLINE_OPT("fsname=",   nodefault_fsname, 1),
    FUSE_OPT_KEY("fsname=", FUSE_OPT_KEY_KEEP),
    FUSE_OPT_END,
};
// clang-format on
using vantok_impl::fuse_lowlevel_opts;

// The module's templates that <vantok.h> lists for the compile-time
// check of a program's lists are exactly this table's.
constexpr bool module_templates_listed() {
    for (const fuse_opt *o = fuse_lowlevel_opts; o->templ; o++) {
        bool listed = false;
        for (const char *m : vantok_check::module_templates)
            listed = listed || vantok_check::equal(m, o->templ);
        if (!listed) return false;
    }
    for (const char *m : vantok_check::module_templates) {
        bool found = false;
        for (const fuse_opt *o = fuse_lowlevel_opts; o->templ; o++)
            found = found || vantok_check::equal(m, o->templ);
        if (!found) return false;
    }
    return true;
}
static_assert(module_templates_listed(), "vantok_check::module_templates lists the module's table");

// vantok_cmdline_docs documents exactly this table.
static_assert(vantok::documented(fuse_lowlevel_opts, vantok_impl::cmdline_docs),
              "every option of the start-up table has its help");

// The table as the parser reads it, read when vantok is compiled, so that
// a start-up pays nothing for it.
constexpr size_t lowlevel_rows = sizeof(fuse_lowlevel_opts) / sizeof(fuse_lowlevel_opts[0]) - 1;
static_assert(lowlevel_rows <= vantok_impl::stack_rows, "the start-up table is scanned by groups");

template <size_t... I>
constexpr std::array<vantok_impl::row, sizeof...(I)> read_rows(std::index_sequence<I...>) {
    return {vantok_impl::read_row(fuse_lowlevel_opts[I])...};
}
static constexpr std::array<vantok_impl::row, lowlevel_rows> lowlevel_read =
    read_rows(std::make_index_sequence<lowlevel_rows>{});

constexpr bool has_conversions() {
    for (const vantok_impl::row &r : lowlevel_read)
        if (vantok_impl::has_conversion(r)) return true;
    return false;
}
// So the parse needs neither to check the rows nor to keep %s copies.
static_assert(!has_conversions(), "the start-up table stores only ints");
constexpr vantok_impl::table_view view_of_lowlevel(bool *crowded) {
    vantok_impl::table_view t{};
    *crowded = vantok_impl::small_view(t, lowlevel_read.data(), lowlevel_read.size(), nullptr);
    return t;
}
constexpr bool lowlevel_crowded() {
    bool crowded = false;
    view_of_lowlevel(&crowded);
    return crowded;
}
static_assert(!lowlevel_crowded(), "the start-up table needs no index");
static constexpr vantok_impl::table_view lowlevel_view = [] {
    bool crowded = false;
    return view_of_lowlevel(&crowded);
}();

static int vantok_lowlevel_opt_proc(void *data, const char *arg, int key, fuse_args *outargs) {
    (void)outargs;
    auto opts = static_cast<fuse_cmdline_opts *>(data);
    if (key != FUSE_OPT_KEY_NONOPT) return 1;
    if (!opts->mountpoint) return fuse_opt_add_opt(&opts->mountpoint, arg);
    fuse_log(FUSE_LOG_ERR, "fuse: invalid argument: %s\n", arg);
    return -1;
}

namespace {
struct free_deleter {
    void operator()(char *p) const {
        std::free(p);
    }
};
} // namespace

static int add_default_fsname(fuse_args *args) {
    const char *arg0 = args->argv && args->argc > 0 ? args->argv[0] : nullptr;
    if (!arg0 || !*arg0) return fuse_opt_add_arg(args, "-ofsname=vantok") == -1 ? -1 : 0;

    const char *slash = std::strrchr(arg0, '/');
    const char *base = slash ? slash + 1 : arg0;
    // A ',' would split the default name into two items and a '\\' would
    // escape what follows it, so both are escaped; the name then stays one
    // item however the program is called.
    std::unique_ptr<char, free_deleter> escaped;
    if (std::strpbrk(base, ",\\")) {
        char *e = nullptr;
        if (fuse_opt_add_opt_escaped(&e, base) == -1) return -1;
        escaped.reset(e);
        base = e;
    }
    char *arg;
    if (asprintf(&arg, "-ofsname=vantok:%s", base) == -1) return -1;
    int rv = fuse_opt_add_arg(args, arg);
    std::free(arg);
    return rv == -1 ? -1 : 0;
}

static int keep_non_options(void *, const char *, int, fuse_args *) {
    return 1;
}

static int parse_cmdline(fuse_args *args, fuse_cmdline_opts *opts, fuse_opt_proc_t proc) {
    std::memset(opts, 0, sizeof(*opts));
    opts->mountpoint = nullptr;
    opts->singlethread = 1;
    // Parse into a record that does not own the input, so that the input
    // survives until the default name is in place too: a failure at any
    // step then leaves the caller's list exactly as it was.
    fuse_args out = {args->argc, args->argv, 0};
    if (vantok_impl::parse(&out, opts, lowlevel_view, proc) == -1) return -1;
    if (!opts->nodefault_fsname && add_default_fsname(&out) == -1) {
        fuse_opt_free_args(&out);
        return -1;
    }
    fuse_opt_free_args(args);
    *args = out;
    return 0;
}

extern "C" int fuse_parse_cmdline(fuse_args *args, fuse_cmdline_opts *opts) {
    if (!args || !opts) return -1;
    return parse_cmdline(args, opts, vantok_lowlevel_opt_proc);
}

int vantok_impl::parse_cmdline_kept(fuse_args *args, fuse_cmdline_opts *opts) {
    return parse_cmdline(args, opts, keep_non_options);
}

extern "C" void fuse_cmdline_help(void) {
    std::puts("vantok options:\n"
              "    -d, -o debug    enable debug output, implies -f\n"
              "    -f              foreground mode\n"
              "    -s              single threaded mode (always enabled for now)\n"
              "    -o fsname=NAME  explicitly set the name of the file system");
}

extern "C" void fuse_lowlevel_version(void) {}
