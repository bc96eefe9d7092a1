// bench_threshold.cpp - where the index of a table starts to pay. The
// parser is built twice more, as modules loaded here, once scanning every
// table of up to 64 rows by groups and once indexing every table; the
// same command lines then run through both, checked to give the same
// outcome, side by side. Three kinds of table, of 4 to 64 rows: short
// flags ("-a", one row in each group), long options ("--optK=%u") and
// "-o" items ("itemK=%u"), whose rows all crowd into one group; each with
// a command line that meets every row in turn, of start-up size (10
// arguments) and of 1,000. Cost per argument, the table's reading
// included.

#include "bench_floor.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace vantok_bench;

namespace {

struct build {
    int (*parse)(fuse_args *, void *, const fuse_opt *, fuse_opt_proc_t);
    void (*free_args)(fuse_args *);
};

build load(const char *path) {
    void *h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    build b{};
    if (h) {
        b.parse = reinterpret_cast<decltype(b.parse)>(dlsym(h, "fuse_opt_parse"));
        b.free_args = reinterpret_cast<decltype(b.free_args)>(dlsym(h, "fuse_opt_free_args"));
    }
    if (!b.parse || !b.free_args) {
        std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        std::exit(1);
    }
    return b;
}

enum kind { flags, longs, items };
constexpr size_t most_rows = 64;

struct record {
    unsigned v[most_rows];
};

const char flag_names[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+_";
static_assert(sizeof flag_names - 1 >= most_rows, "a short flag for every row");

// The template of row k, and an argument it takes.
std::string templ(kind k, size_t i) {
    switch (k) {
    case flags:
        return std::string("-") + flag_names[i];
    case longs:
        return "--opt" + std::to_string(i) + "=%u";
    default:
        return "item" + std::to_string(i) + "=%u";
    }
}
std::string argument(kind k, size_t i) {
    switch (k) {
    case flags:
        return std::string("-") + flag_names[i];
    case longs:
        return "--opt" + std::to_string(i) + "=" + std::to_string(i + 1);
    default:
        return "-oitem" + std::to_string(i) + "=" + std::to_string(i + 1);
    }
}

template <kind K, size_t N> const std::vector<fuse_opt> &table() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> t;
        for (size_t i = 0; i < N; i++)
            t.push_back(templ(K, i));
        return t;
    }();
    static const std::vector<fuse_opt> rows = [] {
        std::vector<fuse_opt> t;
        for (size_t i = 0; i < N; i++)
            t.push_back({names[i].c_str(), int(i * sizeof(unsigned)), 1});
        t.push_back(FUSE_OPT_END);
        return t;
    }();
    return rows;
}

template <kind K, size_t N> workload command_line(size_t n) {
    workload w;
    w.args.push_back("prog");
    for (size_t i = 0; i < n; i++)
        w.args.push_back(argument(K, i * 7 % N)); // every row in turn, not in table order
    w.finish(n);
    return w;
}

template <kind K, size_t N, bool Indexed> outcome run(workload &w, bool observe) {
    static const build b = load(Indexed ? VANTOK_INDEXED_MODULE : VANTOK_SCANNED_MODULE);
    fuse_args args = {int(w.args.size()), w.ptrs.data(), 0};
    record r{};
    outcome o;
    o.rc = b.parse(&args, &r, table<K, N>().data(), nullptr);
    benchmark::DoNotOptimize(r.v[0]);
    if (observe) {
        o.list = list_words(args);
        for (unsigned v : r.v)
            o.fields.push_back(std::to_string(v));
    }
    b.free_args(&args);
    return o;
}

template <kind K, size_t N, bool Indexed> int time_it(workload &w) {
    return run<K, N, Indexed>(w, false).rc;
}
template <kind K, size_t N, bool Indexed> outcome observe(workload &w) {
    return run<K, N, Indexed>(w, true);
}

template <kind K, size_t N> void add(const char *kind_name) {
    for (long args : {10L, 1000L}) {
        std::string name = std::string("threshold/") + kind_name + "/" + std::to_string(N);
        register_side_by_side(name.c_str(), command_line<K, N>, args,
                              {
                                  {"scan",  time_it<K, N, false>, observe<K, N, false>},
                                  {"index", time_it<K, N, true>,  observe<K, N, true> },
        },
                              args == 10 ? 200 : 4);
    }
}

template <kind K> void add_sizes(const char *kind_name) {
    add<K, 4>(kind_name);
    add<K, 5>(kind_name);
    add<K, 6>(kind_name);
    add<K, 7>(kind_name);
    add<K, 8>(kind_name);
    add<K, 12>(kind_name);
    add<K, 16>(kind_name);
    add<K, 32>(kind_name);
    add<K, 64>(kind_name);
}

const int registered = [] {
    add_sizes<flags>("flags");
    add_sizes<longs>("long_options");
    add_sizes<items>("items");
    return 0;
}();

} // namespace
