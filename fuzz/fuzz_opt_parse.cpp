// fuzz_opt_parse.cpp - fuse_opt_parse with every kind of row and a
// processor that the input drives. The input's first byte says how many
// decision bytes follow for the processor (0: -1, 1-3: drop, else keep);
// the rest, split on NUL, is argv.
#include "model.h"

#include <cstddef>

using model::check;
using model::event;

namespace {

struct rec {
    int f[4];
};

#define FIELD(templ, i, value)                                                                     \
    { templ, int(offsetof(rec, f) + (i) * sizeof(int)), value }

const fuse_opt table[] = {
    FIELD("-a", 0, 1),
    FIELD("-b=", 1, 2),
    FIELD("alpha", 2, 3),
    FIELD("beta=", 3, 4),
    FUSE_OPT_KEY("-k", FUSE_OPT_KEY_KEEP),
    FUSE_OPT_KEY("keep=", FUSE_OPT_KEY_KEEP),
    FUSE_OPT_KEY("-x", FUSE_OPT_KEY_DISCARD),
    FUSE_OPT_KEY("drop", FUSE_OPT_KEY_DISCARD),
    FUSE_OPT_KEY("-p", 10),
    FUSE_OPT_KEY("proc=", 11),
    FIELD("both", 0, 5),
    FUSE_OPT_KEY("both", FUSE_OPT_KEY_KEEP),
    FUSE_OPT_KEY("both", 12),
    FUSE_OPT_KEY("-a", 13),
    FUSE_OPT_END,
};

struct call {
    int key;
    std::string arg;
    int ret;
};

struct state {
    rec r{};
    std::vector<uint8_t> decisions;
    std::vector<call> calls;
};

int proc(void *data, const char *arg, int key, fuse_args *) {
    auto s = static_cast<state *>(data);
    uint8_t d = s->decisions.empty() ? 7 : s->decisions[s->calls.size() % s->decisions.size()];
    int ret = d % 8 == 0 ? -1 : d % 8 <= 3 ? 0 : 1;
    s->calls.push_back({key, arg, ret});
    return ret;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    state s;
    size_t n = size ? std::min<size_t>(data[0], size - 1) : 0;
    if (size) s.decisions.assign(data + 1, data + 1 + n);
    model::input in;
    if (size)
        model::split_args(data + 1 + n, size - 1 - n, in);
    else
        in.finish();
    std::vector<std::string> before = in.pieces;
    model::reading r = model::read(in.args);

    int rc = fuse_opt_parse(&in.args, &s, table, proc);
    model::check_untouched(in, before);
    check(rc == 0 || rc == -1, "result is 0 or -1");

    // Replay the reading against the table: the processor must have been
    // called exactly as the rows say, and its answers decide what is kept.
    rec expect{};
    std::vector<event> kept;
    size_t next = 0;
    bool failed = false;
    auto ask = [&](int key, const std::string &arg) {
        check(next < s.calls.size(), "processor called as the rows say");
        check(s.calls[next].key == key && s.calls[next].arg == arg, "processor call matches");
        return s.calls[next++].ret;
    };
    for (const event &e : r.events) {
        bool matched = false, keep = false;
        int ret = 1;
        if (e.k == model::nonopt) {
            ret = ask(FUSE_OPT_KEY_NONOPT, e.text);
            keep = ret == 1;
        } else {
            for (const fuse_opt *o = table; o->templ && ret != -1; o++) {
                if (!model::matches(o->templ, e)) continue;
                matched = true;
                if (o->offset >= 0) {
                    expect.f[(o->offset - offsetof(rec, f)) / sizeof(int)] = o->value;
                } else if (o->value == FUSE_OPT_KEY_KEEP) {
                    keep = true;
                } else if (o->value != FUSE_OPT_KEY_DISCARD) {
                    ret = ask(o->value, e.text);
                    keep |= ret == 1;
                }
            }
            if (!matched) {
                ret = ask(FUSE_OPT_KEY_OPT, e.text);
                keep = ret == 1;
            }
        }
        if (ret == -1) {
            failed = true;
            break;
        }
        if (keep) kept.push_back(e);
    }
    check(next == s.calls.size(), "no processor call beyond the rows");
    check(rc == (failed || r.missing_list ? -1 : 0), "result as the rows say");
    check(std::memcmp(&expect, &s.r, sizeof(rec)) == 0, "fields as the rows say");
    if (rc == 0) {
        model::check_shape(in.args, in);
        check(model::read(in.args).events == kept, "output holds what was kept, in order");
        model::check_reparse(in.args);
    }
    fuse_opt_free_args(&in.args);
    return 0;
}
