// vantok_rules.cpp - rules between options: one that must be given, two
// that exclude each other, one that needs another. "Given" is what the
// command line writes, matched as the parser matches a template, whatever
// the value; a default never counts. The rules' templates are read as one
// table, so an argument meets only the templates of its group.

#include "vantok.h"
#include "vantok_stage.h"
#include "vantok_start.h"

#include <cstdlib>
#include <cstring>

using vantok_impl::hit;

namespace {

// A template with a fixed value and no conversion, such as "sse=kms":
// given when the last value written for its option is that value. Its
// option is the text up to the '='.
size_t fixed_option(const char *templ) {
    if (std::strchr(templ, '%')) return 0;
    const char *eq = std::strchr(templ, '=');
    return eq && eq[1] ? size_t(eq - templ) + 1 : 0;
}

// The templates of a list of rules, each once, read as rows of one table:
// the template, its other spelling when the caller knows one, and for a
// fixed value also its option ("sse="), whose every match says whether
// the value is the fixed one. Rule i names templates slot[2i] and
// slot[2i + 1] (2 * n_rules for none).
struct rule_table {
    const vantok_opt_rule *rules;
    size_t n_rules = 0, n_templs = 0, n_rows = 0;
    size_t *slot = nullptr;        // 2 per rule
    const char **templs = nullptr; // distinct
    const char **aliases = nullptr;
    bool *given = nullptr;      // per template
    bool *fixed = nullptr;      // per template: a fixed value
    fuse_opt *rows = nullptr;   // n_rows, then the end
    size_t *templ_of = nullptr; // per row
    bool *option_row = nullptr; // per row: a fixed value's option
    char *options = nullptr;    // the options' texts
    void *mem = nullptr;
    vantok_impl::table_rows<vantok_impl::stack_rows> read;
    vantok_impl::table_view view;
    rule_table() = default;
    rule_table(const rule_table &) = delete;
    rule_table &operator=(const rule_table &) = delete;
    ~rule_table() {
        std::free(mem);
        std::free(slot);
    }

    // `alias` gives a template's other spelling, or NULL: a row more.
    bool build(const vantok_opt_rule *list, const char *(*alias)(const void *, const char *),
               const void *ctx);
    void add_rows(size_t t, const char *templ);
};

bool binary(int kind) {
    return kind == VANTOK_RULE_EXCLUSIVE || kind == VANTOK_RULE_REQUIRES;
}

void rule_table::add_rows(size_t t, const char *templ) {
    templ_of[n_rows] = t;
    option_row[n_rows] = false;
    rows[n_rows++] = {templ, 0, 0};
    size_t option = fixed_option(templ);
    if (!option) return;
    fixed[t] = true;
    std::memcpy(options, templ, option);
    options[option] = '\0';
    templ_of[n_rows] = t;
    option_row[n_rows] = true;
    rows[n_rows++] = {options, -1, FUSE_OPT_KEY_KEEP};
    options += option + 1;
}

bool out_of_memory() {
    fuse_log(FUSE_LOG_ERR, "fuse: out of memory\n");
    return false;
}

bool rule_table::build(const vantok_opt_rule *list,
                       const char *(*alias)(const void *, const char *), const void *ctx) {
    rules = list;
    for (const vantok_opt_rule *r = list; r && r->kind; r++) {
        bool ok = r->templ && (r->kind == VANTOK_RULE_REQUIRED || (binary(r->kind) && r->other));
        if (!ok) {
            fuse_log(FUSE_LOG_ERR, "fuse: rule %zu is not a rule\n", n_rules + 1);
            return false;
        }
        n_rules++;
    }
    if (!n_rules) return true;
    size_t most = 2 * n_rules, hash_slots = 8;
    while (hash_slots < 2 * most)
        hash_slots *= 2;
    // Each template once, found by a hash of its address: a rule's
    // templates are often another's, the same string of the program's.
    // The same text at two addresses is two templates, whose rows both
    // match what either matches, which gives the same marks.
    auto hashed = static_cast<uint32_t *>(std::calloc(hash_slots, sizeof(uint32_t))); // + 1
    auto found = static_cast<const char **>(std::malloc(most * sizeof(char *)));
    slot = static_cast<size_t *>(std::malloc(most * sizeof(size_t)));
    auto done = [&](bool ok) {
        std::free(hashed);
        std::free(found);
        return ok || out_of_memory();
    };
    if (!hashed || !found || !slot) return done(false);
    for (size_t k = 0; k < most; k++) {
        const vantok_opt_rule &r = rules[k / 2];
        const char *t = k % 2 ? (binary(r.kind) ? r.other : nullptr) : r.templ;
        slot[k] = most; // none
        if (!t) continue;
        uintptr_t key = reinterpret_cast<uintptr_t>(t);
        for (size_t h = size_t((key >> 3) * 0x9e3779b97f4a7c15u >> 40) & (hash_slots - 1);;
             h = (h + 1) & (hash_slots - 1)) {
            if (!hashed[h]) {
                found[n_templs] = t;
                hashed[h] = uint32_t(++n_templs);
                slot[k] = n_templs - 1;
                break;
            }
            if (found[hashed[h] - 1] == t) {
                slot[k] = hashed[h] - 1;
                break;
            }
        }
    }
    // Exactly the rows and the options' text that the templates need.
    size_t text = 0, need = 1;
    const char **other = static_cast<const char **>(std::malloc(n_templs * sizeof(char *)));
    if (!other) return done(false);
    for (size_t t = 0; t < n_templs; t++) {
        other[t] = alias ? alias(ctx, found[t]) : nullptr;
        for (const char *x : {found[t], other[t]}) {
            if (!x) continue;
            size_t option = fixed_option(x);
            need += 1 + (option != 0);
            text += option + (option != 0);
        }
    }
    size_t bytes = n_templs * (2 * sizeof(char *) + 2) +
                   need * (sizeof(fuse_opt) + sizeof(size_t) + 1) + text + 4 * alignof(fuse_opt);
    mem = std::malloc(bytes);
    if (!mem) {
        std::free(other);
        return done(false);
    }
    auto at = static_cast<char *>(mem);
    auto take = [&](size_t size, size_t align) {
        at += (align - uintptr_t(at) % align) % align;
        char *p = at;
        at += size;
        return p;
    };
    rows = reinterpret_cast<fuse_opt *>(take(need * sizeof(fuse_opt), alignof(fuse_opt)));
    templ_of = reinterpret_cast<size_t *>(take(need * sizeof(size_t), alignof(size_t)));
    templs = reinterpret_cast<const char **>(take(n_templs * sizeof(char *), alignof(char *)));
    aliases = reinterpret_cast<const char **>(take(n_templs * sizeof(char *), alignof(char *)));
    given = reinterpret_cast<bool *>(take(n_templs, 1));
    fixed = reinterpret_cast<bool *>(take(n_templs, 1));
    option_row = reinterpret_cast<bool *>(take(need, 1));
    options = take(text, 1);
    std::memcpy(templs, found, n_templs * sizeof(char *));
    std::memcpy(aliases, other, n_templs * sizeof(char *));
    std::free(other);
    std::memset(given, 0, n_templs);
    std::memset(fixed, 0, n_templs);
    // Field rows, so that a bool's bare name is matched as the parser
    // matches it; nothing is ever stored through them.
    for (size_t t = 0; t < n_templs; t++) {
        add_rows(t, templs[t]);
        if (aliases[t]) add_rows(t, aliases[t]);
    }
    rows[n_rows] = FUSE_OPT_END;
    if (!vantok_impl::read_table(read, rows, false, &view)) return done(false);
    return done(true);
}

// Marks what `arg`, a whole option or an item, gives; says whether a
// row takes the next argument as its value.
bool mark(rule_table &t, const char *arg, bool whole) {
    bool takes_next = false;
    vantok_impl::each_candidate(t.view, arg, whole, [&](uint32_t i) {
        const char *value;
        hit h = vantok_impl::match(t.view.v[i], arg, &value);
        if (h == hit::none) return false;
        size_t templ = t.templ_of[i];
        if (t.option_row[i])
            t.given[templ] = std::strcmp(arg, t.templs[templ]) == 0; // the last value counts
        else if (!t.fixed[templ])
            t.given[templ] = true;
        takes_next = takes_next || h == hit::next;
        return false;
    });
    return takes_next;
}

bool walk_args(rule_table &t, const fuse_args &args) {
    for (int i = 1; i < args.argc; i++) {
        const char *arg = args.argv[i];
        if (!arg) return vantok_impl::null_argument(i);
        if (arg[0] != '-' || !arg[1]) continue;
        if (arg[1] == '-' && !arg[2]) break;
        if (arg[1] != 'o') {
            i += mark(t, arg, true);
            continue;
        }
        const char *list = arg[2] ? arg + 2 : (i + 1 < args.argc ? args.argv[++i] : "");
        if (!list) return vantok_impl::null_argument(i);
        vantok_impl::item_room room(list);
        if (!room.p) {
            fuse_log(FUSE_LOG_ERR, "fuse: out of memory\n");
            return false;
        }
        for (const char *p = list; *p;) {
            size_t len;
            const char *end;
            p = vantok_impl::read_item(p, room.p, &len, &end);
            if (len) mark(t, room.p, false);
        }
    }
    return true;
}

} // namespace

static int check_rules(const fuse_args *args, const vantok_opt_rule *rules,
                       const char *(*alias)(const void *, const char *), const void *ctx) {
    if (!args) return -1;
    rule_table t;
    if (!t.build(rules, alias, ctx)) return -1;
    if (!t.n_rules) return 0;
    if (!walk_args(t, *args)) return -1;
    int rc = 0;
    for (size_t i = 0; i < t.n_rules; i++) {
        const vantok_opt_rule &r = t.rules[i];
        size_t x_at = t.slot[2 * i], y_at = t.slot[2 * i + 1];
        bool a = t.given[x_at], b = y_at < t.n_templs && t.given[y_at];
        bool broken = r.kind == VANTOK_RULE_REQUIRED    ? !a
                      : r.kind == VANTOK_RULE_EXCLUSIVE ? a && b
                                                        : a && !b;
        if (!broken) continue;
        rc = -1;
        vantok_impl::option_label x = vantok_impl::label_of(r.templ),
                                  y = vantok_impl::label_of(binary(r.kind) ? r.other : "");
        if (r.kind == VANTOK_RULE_REQUIRED)
            fuse_log(FUSE_LOG_ERR, "fuse: option '%s%.*s' is required\n", x.before, x.len, x.p);
        else if (r.kind == VANTOK_RULE_EXCLUSIVE)
            fuse_log(FUSE_LOG_ERR, "fuse: options '%s%.*s' and '%s%.*s' cannot be given together\n",
                     x.before, x.len, x.p, y.before, y.len, y.p);
        else
            fuse_log(FUSE_LOG_ERR, "fuse: option '%s%.*s' needs '%s%.*s'\n", x.before, x.len, x.p,
                     y.before, y.len, y.p);
    }
    return rc;
}

extern "C" int vantok_opt_check_rules(const fuse_args *args, const vantok_opt_rule *rules) {
    return check_rules(args, rules, nullptr, nullptr);
}

bool vantok_impl::rules_hold(const start_program &p, const fuse_args &args) {
    auto alias = [](const void *ctx, const char *templ) {
        return other_spelling(*static_cast<const start_program *>(ctx), templ);
    };
    return check_rules(&args, p.d.rules, alias, &p) == 0;
}
