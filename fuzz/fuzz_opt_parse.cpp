// fuzz_opt_parse.cpp - fuse_opt_parse with every kind of row, value rows
// (integer, floating, string, and each "%{...}" kind) among them, and a processor that the input
// drives, then the last-stage check on the same list. The input's first
// byte picks the table (its high four bits, below) and says how many
// decision bytes follow for the processor (its low four: 0: -1, 1-3:
// drop, else keep); the rest, split on NUL, is argv.
#include "model.h"

#include <cstddef>

using model::check;
using model::event;

namespace {

struct rec {
    int f[4];
    unsigned u;
    long l;
    short h;
    char *s;
    float fl;
    double d;
    uint64_t size; // the kinds'
    int flag, mode, n;
    double wait;
};

const char initial_s[] = "init"; // a literal default: freeing it would crash

#define FIELD(templ, i, value)                                                                     \
    { templ, int(offsetof(rec, f) + (i) * sizeof(int)), value }
#define VALUE(templ, field)                                                                        \
    { templ, int(offsetof(rec, field)), 0 }

const fuse_opt base_rows[] = {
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
    VALUE("num=%u", u),
    VALUE("-n %ld", l),
    FIELD("-n", 2, 7),
    VALUE("small=%hi", h),
    VALUE("ratio=%f", fl),
    VALUE("--wait=%lg", d),
    VALUE("name=%s", s),
    VALUE("--name=%s", s),
    VALUE("-s %s", s),
    FUSE_OPT_KEY("-k %s", 14),
    FUSE_OPT_KEY("dir=%s,", 15),
    FIELD("-t ", 1, 6),
    FUSE_OPT_KEY("-t ", FUSE_OPT_KEY_KEEP),
    FUSE_OPT_KEY("-z ", FUSE_OPT_KEY_DISCARD),
    // Rows that the table's index finds by key after rows of the same
    // field that every argument meets, or that share their key: only
    // table order says which store is last.
    FIELD("-t", 1, 9),
    FIELD("-b=", 1, 8),
    FIELD("alpha", 2, 10),
    // Every option that starts with "-o" is a list: this row never matches.
    FUSE_OPT_KEY("-ofoo", 18),
    // The kinds, with bounds and bare names; a key row's kind is not read.
    VALUE("size=%{size}", size),
    VALUE("--chunk=%{size:4K..1G}", size),
    VALUE("sync=%{bool}", flag),
    VALUE("--flush=%{bool}", flag),
    VALUE("-B %{bool}", flag),
    VALUE("wait=%{seconds}", wait),
    VALUE("--linger=%{seconds:1..1h}", wait),
    VALUE("mode=%{none|auto|always}", mode),
    VALUE("-N %{int:-5..5}", n),
    VALUE("count=%{int}", n),
    FUSE_OPT_KEY("kflag=%{bool}", 22),
    // Secrets, stored as %s is; the last check never names their values.
    VALUE("pass=%{secret}", s),
    VALUE("-K %{secret}", s),
    VALUE("--tok=%{secret}", s),
    FUSE_OPT_END,
};

// Templates too short to name a group: every argument of their kind meets
// them, so with them nothing is unknown.
const fuse_opt any_item[] = {FUSE_OPT_KEY("%s", 16), FUSE_OPT_END};
const fuse_opt any_option[] = {FUSE_OPT_KEY("-%s", 17), FUSE_OPT_END};
const fuse_opt any_long_option[] = {VALUE("--%s", s), FUSE_OPT_END};

const fuse_opt helper_rows[] = {VANTOK_OPT_MOUNT_HELPER, FUSE_OPT_END};

// Rows crowded into one group of one kind, which the parser looks up in
// its index; a row of each that no key can find ("--opt %s", "o%s").
const fuse_opt crowded_long_options[] = {
    VALUE("--opt0=%u", u),        VALUE("--opt1=%u", u), VALUE("--opt2=%u", u),
    VALUE("--opt3=%u", u),        VALUE("--opt4=%u", u), VALUE("--opt5=%u", u),
    VALUE("--opt6=%u", u),        VALUE("--opt7=%u", u), VALUE("--opt8=%u", u),
    FUSE_OPT_KEY("--opt %s", 19), FUSE_OPT_END,
};
const fuse_opt crowded_items[] = {
    FIELD("opt0", 0, 100),    FIELD("opt1", 1, 101),   FIELD("opt2", 2, 102), FIELD("opt3", 3, 103),
    FIELD("opt4", 0, 104),    FIELD("opt5", 1, 105),   FIELD("opt6", 2, 106), FIELD("opt7", 3, 107),
    FUSE_OPT_KEY("opt=", 20), FUSE_OPT_KEY("o%s", 21), FUSE_OPT_END,
};

// The tables the first byte picks from, each a list of parts; those with
// the helper's rows are checked with the mount options as pass entries.
// The last three have more rows than the parser keeps on its stack.
struct variant {
    std::vector<const fuse_opt *> parts;
};
const variant variants[] = {
    {{base_rows}},
    {{base_rows, any_item}},
    {{base_rows, any_option}},
    {{base_rows, any_long_option}},
    {{base_rows, any_item, any_option, any_long_option}},
    {{base_rows, helper_rows}},
    {{base_rows, crowded_long_options}},
    {{base_rows, crowded_items}},
    {{crowded_long_options}},
    {{crowded_items}},
    {{any_long_option, crowded_items}},
    {{any_item, crowded_long_options}},
    {{helper_rows, crowded_long_options}},
    {{base_rows, helper_rows, crowded_long_options, crowded_items}},
    {{crowded_items, helper_rows, base_rows, any_option, crowded_long_options}},
    {{base_rows, helper_rows, any_item, any_long_option, crowded_long_options, crowded_items}},
};
static_assert(sizeof variants / sizeof variants[0] == 16, "one table for each high nibble");

struct built_table {
    std::vector<fuse_opt> rows;
    bool helper = false;
};

const built_table &table_for(unsigned pick) {
    static const std::vector<built_table> tables = [] {
        std::vector<built_table> all;
        for (const variant &v : variants) {
            built_table t;
            for (const fuse_opt *part : v.parts) {
                t.helper |= part == helper_rows;
                for (const fuse_opt *o = part; o->templ; o++)
                    t.rows.push_back(*o);
            }
            t.rows.push_back(FUSE_OPT_END);
            all.push_back(t);
        }
        return all;
    }();
    return tables[pick % tables.size()];
}

const char *const mount_pass[] = {VANTOK_MOUNT_OPTIONS, nullptr};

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

// What the record should hold: the int fields, and the last string value;
// and the message of a kind's value that failed.
struct expected_rec {
    rec r{};
    std::string s = initial_s;
    std::string why;
};

// A field row's effect on the expected record; false if its value fails.
// `bare` for a bool row's bare name.
bool apply_field(const fuse_opt &o, const std::string &value, bool bare, expected_rec &e) {
    int off = o.offset;
    model::kind_of_row k;
    bool kind = model::kind_in(o.templ, &k);
    if (kind && k.name == "secret") {
        e.s = value;
        return true;
    }
    if (kind) {
        model::kind_result r = model::read_kind_value(k, bare ? nullptr : &value);
        if (!r.ok) {
            e.why = r.why;
            return false;
        }
        if (off == int(offsetof(rec, size))) e.r.size = r.size;
        if (off == int(offsetof(rec, wait))) e.r.wait = r.seconds;
        if (off == int(offsetof(rec, flag))) e.r.flag = r.i;
        if (off == int(offsetof(rec, mode))) e.r.mode = r.i;
        if (off == int(offsetof(rec, n))) e.r.n = r.i;
        return true;
    }
    if (!std::strchr(o.templ, '%')) {
        e.r.f[(off - int(offsetof(rec, f))) / int(sizeof(int))] = o.value;
        return true;
    }
    if (off == int(offsetof(rec, u))) return model::read_integer(value, 10, &e.r.u);
    if (off == int(offsetof(rec, l))) return model::read_integer(value, 10, &e.r.l);
    if (off == int(offsetof(rec, h))) return model::read_integer(value, 0, &e.r.h);
    if (off == int(offsetof(rec, fl))) return model::read_float(value, &e.r.fl);
    if (off == int(offsetof(rec, d))) return model::read_float(value, &e.r.d);
    e.s = value;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    state s;
    s.r.s = const_cast<char *>(initial_s);
    const built_table &picked = table_for(size ? data[0] >> 4 : 0);
    const fuse_opt *table = picked.rows.data();
    const char *const *pass = picked.helper ? mount_pass : nullptr;
    size_t n = size ? std::min<size_t>(data[0] & 15, size - 1) : 0;
    if (size) s.decisions.assign(data + 1, data + 1 + n);
    model::input in;
    if (size)
        model::split_args(data + 1 + n, size - 1 - n, in);
    else
        in.finish();
    std::vector<std::string> before = in.pieces;
    const std::vector<std::string> spaced = model::spaced_options(table);
    model::reading r = model::read(in.args, spaced);

    // The last-stage check reads the list as the parse does, before it and
    // on what it leaves.
    model::check_unknowns(in.args, r, table, pass);

    std::vector<std::string> lines;
    model::log_lines() = &lines;
    fuse_set_log_func(model::record_log);
    int rc = fuse_opt_parse(&in.args, &s, table, proc);
    fuse_set_log_func(nullptr);
    model::log_lines() = nullptr;
    model::check_untouched(in, before);
    check(rc == 0 || rc == -1, "result is 0 or -1");

    // Replay the reading against the table: the processor must have been
    // called exactly as the rows say, and its answers decide what is kept.
    expected_rec expect;
    std::vector<event> kept;
    size_t next = 0;
    bool failed = false;
    auto ask = [&](int key, const std::string &arg) {
        check(next < s.calls.size(), "processor called as the rows say");
        check(s.calls[next].key == key && s.calls[next].arg == arg, "processor call matches");
        return s.calls[next++].ret;
    };
    for (size_t i = 0; i < r.events.size() && !failed; i++) {
        const event &e = r.events[i];
        bool last_needs_value = r.missing_value && i + 1 == r.events.size();
        bool matched = false, keep = false;
        int ret = 1;
        if (e.k == model::nonopt) {
            ret = ask(FUSE_OPT_KEY_NONOPT, e.text);
            keep = ret == 1;
        } else {
            for (const fuse_opt *o = table; o->templ && ret != -1; o++) {
                std::string value;
                bool bare;
                if (!model::matches_row(*o, e, &value, &bare)) continue;
                bool takes_next =
                    e.k == model::whole &&
                    std::find(spaced.begin(), spaced.end(), e.text) != spaced.end() &&
                    std::string(o->templ).compare(0, e.text.size() + 1, e.text + " ") == 0;
                if (takes_next && last_needs_value) {
                    ret = -1; // "missing argument after"
                    break;
                }
                matched = true;
                if (o->offset >= 0) {
                    if (!apply_field(*o, value, bare, expect)) ret = -1;
                    if (!expect.why.empty()) {
                        std::string text = takes_next && e.apart ? e.text + " " + e.next : e.text;
                        check(lines.size() == 1 && lines[0] == "fuse: invalid value in option '" +
                                                                   model::shown(text) +
                                                                   "': " + expect.why + "\n",
                              "a kind's value fails with its message");
                        expect.why.clear();
                    }
                } else if (o->value == FUSE_OPT_KEY_KEEP) {
                    keep = true;
                } else if (o->value != FUSE_OPT_KEY_DISCARD) {
                    ret = ask(o->value, e.apart && takes_next ? e.text + e.next : e.text);
                    keep |= ret == 1;
                }
            }
            if (!matched && ret != -1) {
                ret = ask(FUSE_OPT_KEY_OPT, e.text);
                keep = ret == 1;
            }
        }
        if (ret == -1) failed = true;
        if (keep && !failed) kept.push_back(e);
    }
    check(next == s.calls.size(), "no processor call beyond the rows");
    check(rc == (failed || r.missing_list ? -1 : 0), "result as the rows say");
    check(std::memcmp(expect.r.f, s.r.f, sizeof s.r.f) == 0 && expect.r.u == s.r.u &&
              expect.r.l == s.r.l && expect.r.h == s.r.h &&
              std::memcmp(&expect.r.fl, &s.r.fl, sizeof s.r.fl) == 0 &&
              std::memcmp(&expect.r.d, &s.r.d, sizeof s.r.d) == 0 && expect.r.size == s.r.size &&
              expect.r.flag == s.r.flag && expect.r.mode == s.r.mode && expect.r.n == s.r.n &&
              std::memcmp(&expect.r.wait, &s.r.wait, sizeof s.r.wait) == 0,
          "fields as the rows say");
    check(s.r.s && expect.s == s.r.s, "string field holds the last value");
    if (rc == 0) {
        model::check_shape(in.args, in);
        check(model::read(in.args, spaced).events == kept, "output holds what was kept, in order");
        model::check_reparse(in.args, table);
        model::check_unknowns(in.args, model::read(in.args, spaced), table, pass);
    }
    if (s.r.s != initial_s) std::free(s.r.s);
    fuse_opt_free_args(&in.args);
    return 0;
}
