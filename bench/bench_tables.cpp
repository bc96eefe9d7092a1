// bench_tables.cpp - a file system's own table. fs_table: 100 rows, half
// "--optN=%u" on whole options and half "itemN=%s" on "-o" items, against
// getopt_long over the same 50 long options with a checked strtoul, and
// getsubopt over the 50 item names with strdup into the same fields.
// table_rows: the start-up's consumed flags parsed with fuse_opt_parse,
// once with the start-up's 12 rows, once with 88 more rows of a file
// system's and once with 988 more, so that the cost of a larger table
// shows. values: "--n=%lf" and "--n=%{size}" against "--n=%u", on the
// same numbers, and choices of three and eight names against "--n=%u" on
// texts that are both.
// check_args: vantok_opt_check_args on fs_table's command line and table;
// check_vs_parse: the check against fuse_opt_parse, side by side, on a
// table of the kind of fs_table with 100 rows and with 1,000.

#include "bench_floor.h"

#include <fuse_lowlevel.h>
#include <vantok.h>

#include <getopt.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

using namespace vantok_bench;

namespace {

constexpr int names = 50;

struct fs_record {
    unsigned num[names];
    char *text[names];
};

// ---- fs_table ----

workload fs_table(size_t n) {
    workload w;
    w.args.push_back("prog");
    for (size_t i = 0; i < n; i++) {
        std::string k = std::to_string(i / 2 % names);
        w.args.push_back(i % 2 ? "-oitem" + k + "=v" + std::to_string(i) : "--opt" + k + "=123");
    }
    w.finish(n);
    return w;
}

struct fs_names {
    std::vector<std::string> opt, item, templ;
    std::vector<fuse_opt> table;
    std::vector<option> longopts;
    std::vector<char *> tokens;
    fs_names() {
        for (int k = 0; k < names; k++) {
            opt.push_back("opt" + std::to_string(k));
            item.push_back("item" + std::to_string(k));
        }
        for (int k = 0; k < names; k++) {
            templ.push_back("--" + opt[k] + "=%u");
            templ.push_back(item[k] + "=%s");
        }
        for (int k = 0; k < names; k++) {
            table.push_back(
                {templ[2 * k].c_str(), int(offsetof(fs_record, num) + k * sizeof(unsigned)), 0});
            table.push_back(
                {templ[2 * k + 1].c_str(), int(offsetof(fs_record, text) + k * sizeof(char *)), 0});
            longopts.push_back({opt[k].c_str(), required_argument, nullptr, 1000 + k});
            tokens.push_back(&item[k][0]);
        }
        table.push_back(FUSE_OPT_END);
        longopts.push_back({nullptr, 0, nullptr, 0});
        tokens.push_back(nullptr);
    }
};

const fs_names &fs() {
    static const fs_names n;
    return n;
}

void release(fs_record &r) {
    for (char *s : r.text)
        std::free(s);
}

int parse_fs_vantok(workload &w) {
    fuse_args args = {int(w.args.size()), w.ptrs.data(), 0};
    fs_record r{};
    int rc = fuse_opt_parse(&args, &r, fs().table.data(), nullptr);
    benchmark::DoNotOptimize(r.num[0]);
    release(r);
    fuse_opt_free_args(&args);
    return rc;
}

int parse_fs_getopt(workload &w) {
    std::vector<char *> argv(w.ptrs);
    int argc = int(w.args.size());
    fs_record r{};
    std::vector<char *> copies;
    int rc = 0, c;
    optind = 0;
    opterr = 0;
    while (rc == 0 &&
           (c = getopt_long(argc, argv.data(), "-o:", fs().longopts.data(), nullptr)) != -1) {
        if (c >= 1000) {
            char *end;
            errno = 0;
            unsigned long v = std::strtoul(optarg, &end, 10);
            if (errno || *end || end == optarg || v > UINT_MAX)
                rc = -1;
            else
                r.num[c - 1000] = unsigned(v);
        } else if (c == 'o') {
            char *copy = copies.emplace_back(strdup(optarg));
            char *p = copy, *value;
            while (*p) {
                int k = getsubopt(&p, fs().tokens.data(), &value);
                if (k < 0 || !value) continue;
                std::free(r.text[k]);
                r.text[k] = strdup(value);
            }
        }
    }
    benchmark::DoNotOptimize(r.num[0]);
    release(r);
    for (char *copy : copies)
        std::free(copy);
    return rc;
}

// The floor of fs_table: the number of a name by hand, "K=" after the
// name's text, with no leading zeros, as the rows spell it.
const char *name_number(const char *s, int *k) {
    if (*s < '0' || *s > '9') return nullptr;
    int n = *s++ - '0';
    if (n && *s >= '0' && *s <= '9') n = n * 10 + (*s++ - '0');
    if (*s != '=' || n >= names) return nullptr;
    *k = n;
    return s + 1;
}

// Only what fs_table's command line holds: "--optK=N" and "-oitemK=V"
// with one item and no escapes; anything else fails, so that the check
// against vantok would show it.
int floor_fs_table(fuse_args *args, fs_record *r) {
    int argc = args->argc;
    auto v = static_cast<char **>(std::malloc(size_t(argc + 1) * sizeof(char *)));
    if (!v) return -1;
    int n = 0;
    char *mine[names] = {};
    size_t len = std::strlen(args->argv[0]);
    v[n] = static_cast<char *>(std::malloc(len + 1));
    if (!v[n]) goto fail;
    std::memcpy(v[n++], args->argv[0], len + 1);
    for (int i = 1; i < argc; i++) {
        const char *a = args->argv[i], *value;
        int k;
        if (std::strncmp(a, "--opt", 5) == 0) {
            if (!(value = name_number(a + 5, &k)) || !floor_unsigned(value, 10, &r->num[k]))
                goto fail;
        } else if (std::strncmp(a, "-oitem", 6) == 0 && !std::strpbrk(a, ",\\")) {
            if (!(value = name_number(a + 6, &k))) goto fail;
            size_t vl = std::strlen(value);
            auto s = static_cast<char *>(std::malloc(vl + 1));
            if (!s) goto fail;
            std::memcpy(s, value, vl + 1);
            if (r->text[k] && r->text[k] == mine[k]) std::free(r->text[k]);
            r->text[k] = mine[k] = s;
        } else {
            goto fail;
        }
    }
    v[n] = nullptr;
    *args = {n, v, 1};
    return 0;
fail:
    for (int i = 0; i < n; i++)
        std::free(v[i]);
    std::free(v);
    return -1;
}

template <bool Floor> int fs_table_run(workload &w, outcome *o) {
    fuse_args args = {int(w.args.size()), w.ptrs.data(), 0};
    fs_record r{};
    int rc =
        Floor ? floor_fs_table(&args, &r) : fuse_opt_parse(&args, &r, fs().table.data(), nullptr);
    benchmark::DoNotOptimize(r.num[0]);
    if (o) {
        o->rc = rc;
        o->list = list_words(args);
        for (int k = 0; k < names; k++) {
            o->fields.push_back(std::to_string(r.num[k]));
            o->fields.push_back(r.text[k] ? r.text[k] : "<null>");
        }
    }
    release(r);
    fuse_opt_free_args(&args);
    return rc;
}

template <bool Floor> int fs_table_time(workload &w) {
    return fs_table_run<Floor>(w, nullptr);
}

template <bool Floor> outcome fs_table_observe(workload &w) {
    outcome o;
    fs_table_run<Floor>(w, &o);
    return o;
}

// ---- table_rows ----

struct flags_record {
    fuse_cmdline_opts opts;
    fs_record fs;
};

#define FLAG(templ, field)                                                                         \
    { templ, int(offsetof(fuse_cmdline_opts, field)), 1 }

// The start-up's rows, as fuse_parse_cmdline has them.
const fuse_opt startup_rows[] = {
    FLAG("-h", show_help),
    FLAG("--help", show_help),
    FLAG("-V", show_version),
    FLAG("--version", show_version),
    FLAG("-d", debug),
    FLAG("debug", debug),
    FLAG("-d", foreground),
    FLAG("debug", foreground),
    FLAG("-f", foreground),
    FLAG("-s", singlethread),
    FLAG("fsname=", nodefault_fsname),
    FUSE_OPT_KEY("fsname=", FUSE_OPT_KEY_KEEP),
};

// Past fs_table's 100 rows, flags "--wideK" into one field, for a table of
// a thousand rows.
const std::vector<std::string> &wide_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (int k = 0; k < 1000; k++)
            v.push_back("--wide" + std::to_string(k));
        return v;
    }();
    return names;
}

std::vector<fuse_opt> table_of(size_t extra) {
    std::vector<fuse_opt> t(std::begin(startup_rows), std::end(startup_rows));
    const std::vector<fuse_opt> &more = fs().table;
    for (size_t i = 0; i < extra; i++) {
        fuse_opt o = i < more.size() - 1
                         ? more[i]
                         : fuse_opt{wide_names()[i].c_str(), int(offsetof(fs_record, num)), 1};
        o.offset += int(offsetof(flags_record, fs));
        t.push_back(o);
    }
    t.push_back(FUSE_OPT_END);
    return t;
}

int take_mountpoint(void *data, const char *arg, int key, fuse_args *) {
    auto r = static_cast<flags_record *>(data);
    if (key != FUSE_OPT_KEY_NONOPT) return 1;
    if (r->opts.mountpoint) return -1;
    return fuse_opt_add_opt(&r->opts.mountpoint, arg);
}

template <size_t Extra> int parse_rows(workload &w) {
    static const std::vector<fuse_opt> table = table_of(Extra);
    fuse_args args = {int(w.args.size()), w.ptrs.data(), 0};
    flags_record r{};
    int rc = fuse_opt_parse(&args, &r, table.data(), take_mountpoint);
    benchmark::DoNotOptimize(r.opts.debug);
    std::free(r.opts.mountpoint);
    release(r.fs);
    fuse_opt_free_args(&args);
    return rc;
}

// ---- the last-stage check against the parse, on 100 rows and 1,000 ----

// A table of fs_table's kind with `Names` names: "--optK=%u" and
// "itemK=%s" rows, each into a field of its own, and a command line that
// alternates "--optK=123" and "-oitemK=vI" over all of them.
template <int Names> struct wide {
    struct record {
        unsigned num[Names];
        char *text[Names];
    };
    std::vector<std::string> templ;
    std::vector<fuse_opt> table;
    wide() {
        for (int k = 0; k < Names; k++) {
            templ.push_back("--opt" + std::to_string(k) + "=%u");
            templ.push_back("item" + std::to_string(k) + "=%s");
        }
        for (int k = 0; k < Names; k++) {
            table.push_back(
                {templ[2 * k].c_str(), int(offsetof(record, num) + k * sizeof(unsigned)), 0});
            table.push_back(
                {templ[2 * k + 1].c_str(), int(offsetof(record, text) + k * sizeof(char *)), 0});
        }
        table.push_back(FUSE_OPT_END);
    }
    static const wide &get() {
        static const wide w;
        return w;
    }
    static workload line(size_t n) {
        workload w;
        w.args.push_back("prog");
        for (size_t i = 0; i < n; i++) {
            std::string k = std::to_string(i / 2 % Names);
            w.args.push_back(i % 2 ? "-oitem" + k + "=v" + std::to_string(i)
                                   : "--opt" + k + "=123");
        }
        w.finish(n);
        return w;
    }
    static int parse(workload &w) {
        fuse_args args = {int(w.args.size()), w.ptrs.data(), 0};
        auto r = static_cast<record *>(std::calloc(1, sizeof(record)));
        int rc = fuse_opt_parse(&args, r, get().table.data(), nullptr);
        benchmark::DoNotOptimize(r->num[0]);
        for (char *t : r->text)
            std::free(t);
        std::free(r);
        fuse_opt_free_args(&args);
        return rc;
    }
    static int check(workload &w) {
        fuse_args args = {int(w.args.size()), w.ptrs.data(), 0};
        const fuse_opt *const tables[] = {get().table.data(), nullptr};
        return vantok_opt_check_args(&args, tables, nullptr);
    }
    // Both take the whole line: the parse stores every option, and the
    // check knows every one.
    static outcome observe_parse(workload &w) {
        outcome o;
        o.rc = parse(w);
        return o;
    }
    static outcome observe_check(workload &w) {
        outcome o;
        o.rc = check(w);
        return o;
    }
};

// ---- values: a floating value against an integer one ----

struct value_record {
    unsigned u;
    double d;
    uint64_t size;
    int choice;
};

const fuse_opt int_rows[] = {
    {"--n=%u", int(offsetof(value_record, u)), 0},
    FUSE_OPT_END,
};
const fuse_opt float_rows[] = {
    {"--n=%lf", int(offsetof(value_record, d)), 0},
    FUSE_OPT_END,
};
const fuse_opt size_rows[] = {
    {"--n=%{size}", int(offsetof(value_record, size)), 0},
    FUSE_OPT_END,
};
// Names that are the numbers %u reads from the same texts, so that the
// two store the same values and are checked against each other: three
// names, as a choice such as "cache=%{none|auto|always}" has, and eight.
const fuse_opt choice_rows[] = {
    {"--n=%{0|1|2}", int(offsetof(value_record, choice)), 0},
    FUSE_OPT_END,
};
const fuse_opt choice8_rows[] = {
    {"--n=%{0|1|2|3|4|5|6|7}", int(offsetof(value_record, choice)), 0},
    FUSE_OPT_END,
};

template <size_t Modulus> workload values(size_t n) {
    workload w;
    w.args.push_back("prog");
    for (size_t i = 0; i < n; i++)
        w.args.push_back("--n=" + std::to_string(Modulus > 100000 ? i % 100000 + 1 : i % Modulus));
    w.finish(n);
    return w;
}

enum class value_kind { uint, dbl, size, choice, choice8 };

template <value_kind K> outcome parse_value(workload &w, bool observe) {
    fuse_args args = {int(w.args.size()), w.ptrs.data(), 0};
    value_record r{};
    outcome o;
    const fuse_opt *rows = K == value_kind::uint     ? int_rows
                           : K == value_kind::dbl    ? float_rows
                           : K == value_kind::size   ? size_rows
                           : K == value_kind::choice ? choice_rows
                                                     : choice8_rows;
    o.rc = fuse_opt_parse(&args, &r, rows, nullptr);
    benchmark::DoNotOptimize(r);
    if (observe) {
        o.list = list_words(args);
        unsigned long v = K == value_kind::uint   ? r.u
                          : K == value_kind::dbl  ? static_cast<unsigned long>(r.d)
                          : K == value_kind::size ? static_cast<unsigned long>(r.size)
                                                  : static_cast<unsigned long>(r.choice);
        o.fields.push_back(std::to_string(v));
    }
    fuse_opt_free_args(&args);
    return o;
}

template <value_kind K> int time_value(workload &w) {
    return parse_value<K>(w, false).rc;
}
template <value_kind K> outcome observe_value(workload &w) {
    return parse_value<K>(w, true);
}

// ---- the last-stage check, on fs_table's command line and table ----

int check_fs_table(workload &w) {
    fuse_args args = {int(w.args.size()), w.ptrs.data(), 0};
    const fuse_opt *const tables[] = {fs().table.data(), nullptr};
    return vantok_opt_check_args(&args, tables, nullptr);
}

const int registered = [] {
    register_workload("fs_table", fs_table,
                      {
                          {"vantok", parse_fs_vantok},
                          {"owning", parse_fs_getopt}
    },
                      {1000, 10000, 100000}, 100000);
    register_workload(
        "table_rows", consumed_flags,
        {
            {"rows1000", parse_rows<988>},
            {"rows100",  parse_rows<88> },
            {"rows12",   parse_rows<0>  }
    },
        {1000, 100000}, 100000);
    register_side_by_side("floor/fs_table", fs_table, 100000,
                          {
                              {"vantok", fs_table_time<false>, fs_table_observe<false>},
                              {"floor",  fs_table_time<true>,  fs_table_observe<true> },
                              {"owning", parse_fs_getopt,      nullptr                },
    },
                          1);
    register_workload("check_args", fs_table,
                      {
                          {"check", check_fs_table}
    },
                      {1000, 10000, 100000}, 100000);
    register_side_by_side("check_vs_parse/100", wide<50>::line, 10000,
                          {
                              {"parse", wide<50>::parse, wide<50>::observe_parse},
                              {"check", wide<50>::check, wide<50>::observe_check},
    },
                          1);
    register_side_by_side("check_vs_parse/1000", wide<500>::line, 10000,
                          {
                              {"parse", wide<500>::parse, wide<500>::observe_parse},
                              {"check", wide<500>::check, wide<500>::observe_check},
    },
                          1);
    using vk = value_kind;
    register_side_by_side("values/float_vs_int", values<1000000>, 100000,
                          {
                              {"int",   time_value<vk::uint>, observe_value<vk::uint>},
                              {"float", time_value<vk::dbl>,  observe_value<vk::dbl> },
    },
                          1);
    register_side_by_side("values/size_vs_int", values<1000000>, 100000,
                          {
                              {"int",  time_value<vk::uint>, observe_value<vk::uint>},
                              {"size", time_value<vk::size>, observe_value<vk::size>},
    },
                          1);
    register_side_by_side("values/choice_vs_int", values<3>, 100000,
                          {
                              {"int",    time_value<vk::uint>,   observe_value<vk::uint>  },
                              {"choice", time_value<vk::choice>, observe_value<vk::choice>},
    },
                          1);
    register_side_by_side("values/choice8_vs_int", values<8>, 100000,
                          {
                              {"int",     time_value<vk::uint>,    observe_value<vk::uint>   },
                              {"choice8", time_value<vk::choice8>, observe_value<vk::choice8>},
    },
                          1);
    return 0;
}();

} // namespace
