// bench_dump.cpp - writing a record back out. dump_vs_parse: a 100-row
// record of a file system's kinds (numbers, strings, sizes, durations,
// choices, bools and flags), written with vantok_opt_dump in LINES, with
// its defaults marked, against fuse_opt_parse reading the same options
// from the command line into it, side by side; and the same 100 values,
// each written with vantok_opt_value_text and freed. Before anything is
// timed, the dump is read back with vantok_opt_read_files and the parse,
// and must give the record that the command line gave.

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

constexpr int per_kind = 100 / 7 + 1; // 15 fields of each kind, 100 rows of the 105

struct record {
    unsigned num[per_kind];
    char *text[per_kind];
    uint64_t size[per_kind];
    double wait[per_kind];
    int mode[per_kind];
    int sync[per_kind];
    int flag[per_kind];
};

// Row k of 100: kind k % 7, field k / 7 of that kind.
struct table {
    std::vector<std::string> templ, arg;
    std::vector<fuse_opt> opts;
    std::vector<vantok_opt_doc> docs;
    record defaults{};
    table() {
        static const char *const forms[] = {"--num%d=%%u",
                                            "text%d=%%s",
                                            "size%d=%%{size}",
                                            "wait%d=%%{seconds}",
                                            "mode%d=%%{none|auto|always}",
                                            "sync%d=%%{bool}",
                                            "--flag%d"};
        static const char *const values[] = {
            "--num%d=%d",      "-otext%d=/srv/share%d", "-osize%d=%dM", "-owait%d=%dm",
            "-omode%d=always", "-osync%d=no",           "--flag%d"};
        for (int k = 0; k < 100; k++) {
            int kind = k % 7, i = k / 7;
            char t[64], a[64];
            std::snprintf(t, sizeof t, forms[kind], i);
            std::snprintf(a, sizeof a, values[kind], i, i + 2);
            templ.push_back(t);
            arg.push_back(a);
        }
        const size_t offsets[] = {offsetof(record, num),  offsetof(record, text),
                                  offsetof(record, size), offsetof(record, wait),
                                  offsetof(record, mode), offsetof(record, sync),
                                  offsetof(record, flag)};
        const size_t sizes[] = {sizeof(unsigned), sizeof(char *), sizeof(uint64_t), sizeof(double),
                                sizeof(int),      sizeof(int),    sizeof(int)};
        for (int k = 0; k < 100; k++) {
            int kind = k % 7, i = k / 7;
            opts.push_back({templ[size_t(k)].c_str(), int(offsets[kind] + size_t(i) * sizes[kind]),
                            kind == 6 ? 1 : 0});
            docs.push_back({templ[size_t(k)].c_str(), nullptr, "an option of the file system"});
        }
        opts.push_back(FUSE_OPT_END);
        docs.push_back(VANTOK_OPT_DOC_END);
        static char default_text[] = "/srv";
        for (int i = 0; i < per_kind; i++) {
            defaults.num[i] = 1;
            defaults.text[i] = default_text;
            defaults.size[i] = 4096;
            defaults.wait[i] = 30;
            defaults.mode[i] = 1;
            defaults.sync[i] = 1;
        }
    }
    static const table &get() {
        static const table t;
        return t;
    }
};

workload command_line(size_t) {
    workload w;
    w.args.push_back("prog");
    for (const std::string &a : table::get().arg)
        w.args.push_back(a);
    w.finish(100);
    return w;
}

void release(record &r) {
    for (int i = 0; i < per_kind; i++)
        if (r.text[i] != table::get().defaults.text[i]) std::free(r.text[i]);
}

int parse(char *const *argv, int argc, record *r) {
    std::vector<char *> v(argv, argv + argc);
    v.push_back(nullptr);
    fuse_args args = {argc, v.data(), 0};
    *r = table::get().defaults;
    int rc = fuse_opt_parse(&args, r, table::get().opts.data(), nullptr);
    fuse_opt_free_args(&args);
    return rc;
}

std::vector<std::string> fields(const record &r) {
    std::vector<std::string> f;
    for (int i = 0; i < per_kind; i++) {
        char wait[32];
        std::snprintf(wait, sizeof wait, "%a", r.wait[i]);
        f.push_back(std::to_string(r.num[i]) + " " + (r.text[i] ? r.text[i] : "<null>") + " " +
                    std::to_string(r.size[i]) + " " + wait + " " + std::to_string(r.mode[i]) + " " +
                    std::to_string(r.sync[i]) + " " + std::to_string(r.flag[i]));
    }
    return f;
}

// The record that the command line gives, parsed once for the dump.
const record &parsed() {
    static const record r = [] {
        record p;
        workload w = command_line(100);
        if (parse(w.ptrs.data(), int(w.args.size()), &p) != 0) std::abort();
        return p;
    }();
    return r;
}

int parse_side(workload &w) {
    record r;
    int rc = parse(w.ptrs.data(), int(w.args.size()), &r);
    benchmark::DoNotOptimize(r.num[0]);
    release(r);
    return rc;
}

outcome observe_parse(workload &w) {
    record r;
    outcome o;
    o.rc = parse(w.ptrs.data(), int(w.args.size()), &r);
    o.fields = fields(r);
    release(r);
    return o;
}

// The dump is written to memory, so that what is timed is the dump's own
// work and one copy, not a system call.
struct sink {
    char text[1 << 16];
    char buffer[1 << 16];
    FILE *out;
    sink() {
        out = fmemopen(text, sizeof text, "w");
        if (!out) std::abort();
        std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
    }
};

int dump_to(FILE *out) {
    const table &t = table::get();
    const vantok_record records[] = {
        {"bench options:", t.opts.data(), t.docs.data(), &parsed()},
        {nullptr,          nullptr,       nullptr,       nullptr  },
    };
    const void *const defaults[] = {&t.defaults};
    return vantok_opt_dump(out, VANTOK_DUMP_LINES, records, defaults, 0);
}

int dump_side(workload &) {
    static sink s;
    std::rewind(s.out);
    return dump_to(s.out);
}

// The dump, read back into the defaults through a file, as a config file
// would be.
outcome observe_dump(workload &) {
    outcome o;
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    o.rc = out ? dump_to(out) : -1;
    if (out) std::fclose(out);
    char path[] = "/tmp/vantok_bench_dump_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0 || write(fd, text, size) != ssize_t(size)) o.rc = -1;
    if (fd >= 0) close(fd);
    std::free(text);
    std::string config = std::string("--config=") + path;
    std::vector<char *> argv = {const_cast<char *>("prog"), &config[0], nullptr};
    fuse_args args = {2, argv.data(), 0};
    static const char *const templs[] = {"--config=%s", nullptr};
    record r = table::get().defaults;
    if (o.rc == 0 && vantok_opt_read_files(&args, templs) == 0) {
        o.rc = fuse_opt_parse(&args, &r, table::get().opts.data(), nullptr);
        fuse_opt_free_args(&args);
    } else {
        o.rc = -1;
    }
    unlink(path);
    o.fields = fields(r);
    release(r);
    return o;
}

// Each of the 100 values as text, allocated and freed.
int value_text_side(workload &) {
    const table &t = table::get();
    int rc = 0;
    for (int k = 0; k < 100; k++) {
        char *text;
        rc |= vantok_opt_value_text(&t.opts[size_t(k)], &parsed(), &text);
        benchmark::DoNotOptimize(text);
        std::free(text);
    }
    return rc;
}

const int registered = [] {
    register_side_by_side("dump_vs_parse/100", command_line, 100,
                          {
                              {"parse",      parse_side,      observe_parse},
                              {"dump",       dump_side,       observe_dump },
                              {"value_text", value_text_side, nullptr      },
    },
                          20);
    return 0;
}();

} // namespace
