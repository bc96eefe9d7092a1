// vantok_start.cpp - a file system's whole start-up from one description
// of it: help and version first, then the files, the renames, each
// stage's parse, the last-stage check, the dump, the module's parse, and
// the source and the mount point, in that order and with the seams
// between them closed: a source never points into a list that a later
// stage frees, and "--help" wins over any fault of another argument.

#include "vantok_start.h"
#include "vantok.h"
#include "vantok_doc_entries.h"
#include "vantok_help_notes.h"
#include "vantok_place.h"
#include "vantok_stage.h"
#include "vantok_value.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using vantok_impl::hit;
using vantok_impl::start_program;

namespace {

void out_of_memory() {
    fuse_log(FUSE_LOG_ERR, "fuse: out of memory\n");
}

// Logs why writing `out` failed, once its writer said -1: the stream's
// error, else memory.
int write_failed(FILE *out, int saved_errno) {
    if (out && std::ferror(out))
        fuse_log(FUSE_LOG_ERR, "fuse: cannot write: %s\n",
                 std::strerror(saved_errno ? saved_errno : EIO));
    else
        out_of_memory();
    return -1;
}

const char *base_name(const char *path) {
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool is(const char *arg, const char *word) {
    return std::strcmp(arg, word) == 0;
}

} // namespace

// The description as this vantok reads it: the fields that lie wholly
// within the caller's `size`, and 0 or NULL for every other.
bool vantok_impl::read_program(const vantok_program *prog, start_program *p) {
    *p = {};
    if (!prog) {
        fuse_log(FUSE_LOG_ERR, "fuse: no program description\n");
        return false;
    }
    if (prog->size > sizeof(vantok_program)) {
        fuse_log(FUSE_LOG_ERR, "fuse: this program was built for a newer vantok\n");
        return false;
    }
    vantok_program copy{};
    const size_t size = prog->size;
#define VANTOK_TAKE(field)                                                                         \
    if (offsetof(vantok_program, field) + sizeof copy.field <= size) copy.field = prog->field;
    VANTOK_TAKE(name)
    VANTOK_TAKE(version)
    VANTOK_TAKE(usage)
    VANTOK_TAKE(stages)
    VANTOK_TAKE(files)
    VANTOK_TAKE(renames)
    VANTOK_TAKE(pass)
    VANTOK_TAKE(dump)
    VANTOK_TAKE(flags)
    VANTOK_TAKE(rules)
    VANTOK_TAKE(env)
    VANTOK_TAKE(arg_files)
#undef VANTOK_TAKE
    p->d = copy;
    p->source = copy.flags & VANTOK_START_SOURCE;
    p->usage = copy.usage  ? copy.usage
               : p->source ? "[options] <source> <mountpoint>"
                           : "[options] <mountpoint>";
    for (const vantok_stage *s = copy.stages; s && (s->opts || s->docs); s++)
        p->n_stages++;
    return true;
}

// The help's and the manual's records: every stage's, then the module's
// block. NULL on an allocation failure, which it has logged.
vantok_record *vantok_impl::program_records(const start_program &p) {
    auto records = static_cast<vantok_record *>(std::calloc(p.n_stages + 2, sizeof(vantok_record)));
    if (!records) return nullptr;
    for (size_t i = 0; i < p.n_stages; i++) {
        const vantok_stage &s = p.d.stages[i];
        records[i] = {s.heading, s.opts, s.docs, s.data};
    }
    records[p.n_stages] = {"vantok options:", nullptr, vantok_cmdline_docs(), nullptr};
    return records;
}

namespace {

// A growing text of notes, on the heap.
struct note_text {
    char *p = nullptr;
    size_t n = 0, cap = 0;
    bool failed = false;
    void add(const char *s, size_t len) {
        if (failed) return;
        if (n + len + 1 > cap) {
            size_t want = 2 * (n + len + 1);
            char *q = static_cast<char *>(std::realloc(p, want));
            if (!q) {
                failed = true;
                return;
            }
            p = q;
            cap = want;
        }
        std::memcpy(p + n, s, len);
        n += len;
        p[n] = '\0';
    }
    void add(const char *s) {
        add(s, std::strlen(s));
    }
    // A note of its own: a '\n' before each after the first.
    void note(const char *head, const char *templ, const char *tail) {
        if (n) add("\n");
        add(head);
        if (templ) {
            vantok_impl::option_label l = vantok_impl::label_of(templ);
            add(l.before);
            add(l.p, size_t(l.len));
        }
        add(tail);
    }
};

// Whether `templ` is a form of the entry [e, end), or the other spelling
// of one.
bool in_entry(const start_program &p, const vantok_opt_doc *e, const vantok_opt_doc *end,
              const char *templ) {
    for (const vantok_opt_doc *d = e; d != end; d++) {
        if (is(d->templ, templ)) return true;
        const char *other = vantok_impl::other_spelling(p, d->templ);
        if (other && is(other, templ)) return true;
    }
    return false;
}

// The notes that the rules and the environment give an entry of the help.
bool notes_of(const void *ctx, const vantok_opt_doc *e, const vantok_opt_doc *end, char **notes) {
    const start_program &p = *static_cast<const start_program *>(ctx);
    note_text t;
    const vantok_opt_rule *rules = p.d.rules;
    for (const vantok_opt_rule *r = rules; r && r->kind; r++)
        if (r->kind == VANTOK_RULE_REQUIRED && r->templ && in_entry(p, e, end, r->templ))
            t.note("(required)", nullptr, "");
    for (const vantok_opt_rule *r = rules; r && r->kind; r++) {
        if (r->kind != VANTOK_RULE_EXCLUSIVE || !r->templ || !r->other) continue;
        if (in_entry(p, e, end, r->templ)) t.note("(not with ", r->other, ")");
        if (in_entry(p, e, end, r->other)) t.note("(not with ", r->templ, ")");
    }
    for (const vantok_opt_rule *r = rules; r && r->kind; r++)
        if (r->kind == VANTOK_RULE_REQUIRES && r->templ && r->other &&
            in_entry(p, e, end, r->templ))
            t.note("(needs ", r->other, ")");
    for (const vantok_opt_env *v = p.d.env; v && v->var; v++)
        if (v->templ && in_entry(p, e, end, v->templ)) {
            t.note("[env: ", nullptr, v->var);
            t.add("]");
        }
    if (t.failed) {
        std::free(t.p);
        return false;
    }
    *notes = t.p;
    return true;
}

} // namespace

int vantok_impl::write_records(FILE *out, const start_program &p, bool mdoc) {
    vantok_record *records = program_records(p);
    if (!records) return -1;
    entry_notes notes{notes_of, &p};
    int rc = help_records(out, records, &notes, mdoc);
    std::free(records);
    return rc;
}

int vantok_impl::write_help(FILE *out, const start_program &p, const char *name) {
    errno = 0;
    int rc = std::fprintf(out, "usage: %s %s\n\n", name, p.usage) < 0
                 ? -1
                 : write_records(out, p, false);
    int saved = errno;
    return rc == 0 ? 0 : write_failed(out, saved);
}

// Whether `arg`, an option, is a stage's own: a row of some stage's
// table matches it. *takes_next is set when that row takes the next
// argument as its value ("-p 22").
bool vantok_impl::stage_option(const start_program &p, const char *arg, bool *takes_next) {
    *takes_next = false;
    bool own = false;
    for (size_t i = 0; i < p.n_stages; i++) {
        const fuse_opt *opts = p.d.stages[i].opts;
        for (const fuse_opt *o = opts; o && o->templ; o++) {
            row r = read_row(*o);
            const char *value;
            if (!r.whole) continue;
            hit h = match(r, arg, &value);
            if (h == hit::none) continue;
            own = true;
            if (h == hit::next) {
                *takes_next = true;
                return true;
            }
        }
    }
    return own;
}

// The first "-h", "--help", "-V" or "--version" of the command line
// before "--" that is no stage's own option nor the value of one: 'h',
// 'V', or 0 for none.
char vantok_impl::asked_for(const start_program &p, const fuse_args &args) {
    // Most command lines ask for neither: one pass of comparisons says so
    // before any table is read.
    bool any = false;
    for (int i = 1; i < args.argc && !any; i++) {
        const char *a = args.argv[i];
        if (!a || is(a, "--")) break;
        any = is(a, "-h") || is(a, "--help") || is(a, "-V") || is(a, "--version");
    }
    if (!any) return 0;
    for (int i = 1; i < args.argc; i++) {
        const char *a = args.argv[i];
        if (!a || is(a, "--")) break;
        if (a[0] != '-' || !a[1]) continue;
        if (is(a, "-o")) {
            i++; // its list
            continue;
        }
        if (a[1] == 'o') continue;
        bool takes_next;
        if (stage_option(p, a, &takes_next)) {
            i += takes_next;
            continue;
        }
        if (is(a, "-h") || is(a, "--help")) return 'h';
        if (is(a, "-V") || is(a, "--version")) return 'V';
    }
    return 0;
}

int vantok_impl::write_version(FILE *out, const start_program &p, const char *name) {
    errno = 0;
    bool ok = (p.d.version ? std::fprintf(out, "%s %s\n", name, p.d.version)
                           : std::fprintf(out, "%s\n", name)) >= 0 &&
              std::fprintf(out, "vantok version %s\n", fuse_pkgversion()) >= 0 &&
              std::fflush(out) == 0 && !std::ferror(out);
    return ok ? 0 : write_failed(out, errno);
}

// The stages' tables, NULL-ended, for the checks that take such a list;
// NULL after a message when memory is short.
const fuse_opt **vantok_impl::stage_tables(const start_program &p) {
    auto tables = static_cast<const fuse_opt **>(std::calloc(p.n_stages + 1, sizeof(fuse_opt *)));
    if (!tables) {
        out_of_memory();
        return nullptr;
    }
    size_t t = 0;
    for (size_t i = 0; i < p.n_stages; i++)
        if (p.d.stages[i].opts) tables[t++] = p.d.stages[i].opts;
    return tables;
}

// The description's lists against its tables, before anything else.
bool vantok_impl::lists_fit(const start_program &p) {
    if (!p.d.renames && !p.d.rules && !p.d.env) return true;
    const fuse_opt **tables = stage_tables(p);
    if (!tables) return false;
    int rc = vantok_opt_check_lists(tables, p.d.pass, p.d.renames, p.d.rules, p.d.env);
    std::free(tables);
    return rc == 0;
}

// The other spelling of an entry made with a _BOTH macro: a row "--T"
// right before a row "T" of the same field and value, in one table.
const char *vantok_impl::other_spelling(const start_program &p, const char *templ) {
    bool whole = templ[0] == '-' && templ[1] == '-';
    for (size_t i = 0; i < p.n_stages; i++) {
        const fuse_opt *o = p.d.stages[i].opts;
        for (; o && o->templ && o[1].templ; o++) {
            const fuse_opt &a = o[0], &b = o[1];
            if (a.offset != b.offset || a.value != b.value) continue;
            if (a.templ[0] != '-' || a.templ[1] != '-' || std::strcmp(a.templ + 2, b.templ) != 0)
                continue;
            if (whole && std::strcmp(a.templ, templ) == 0) return b.templ;
            if (!whole && std::strcmp(b.templ, templ) == 0) return a.templ;
        }
    }
    return nullptr;
}

extern "C" int vantok_program_help(FILE *out, const vantok_program *prog) {
    start_program p;
    if (!out || !vantok_impl::read_program(prog, &p)) return -1;
    return vantok_impl::write_help(out, p, p.d.name ? p.d.name : "");
}

extern "C" int vantok_program_mdoc(FILE *out, const vantok_program *prog) {
    start_program p;
    if (!out || !vantok_impl::read_program(prog, &p)) return -1;
    errno = 0;
    return vantok_impl::write_records(out, p, true) == 0 ? 0 : write_failed(out, errno);
}

extern "C" int vantok_program_completion(FILE *out, const char *shell, const vantok_program *prog) {
    start_program p;
    if (!vantok_impl::read_program(prog, &p)) return -1;
    // Each stage's docs, the module's, and the dump option, which the
    // call knows itself, unless a stage documents it.
    auto blocks =
        static_cast<vantok_help_block *>(std::calloc(p.n_stages + 3, sizeof(vantok_help_block)));
    if (!blocks) {
        out_of_memory();
        return -1;
    }
    size_t n = 0;
    bool dump_documented = false;
    for (size_t i = 0; i < p.n_stages; i++) {
        const vantok_stage &s = p.d.stages[i];
        if (!s.docs) continue;
        blocks[n++] = {s.heading, s.docs};
        for (const vantok_opt_doc *d = s.docs; p.d.dump && d->templ; d++)
            dump_documented = dump_documented || is(d->templ, p.d.dump);
    }
    blocks[n++] = {"vantok options:", vantok_cmdline_docs()};
    const vantok_opt_doc dump_docs[] = {
        {p.d.dump, nullptr, "write the configuration in effect and exit"},
        VANTOK_OPT_DOC_END
    };
    if (p.d.dump && !dump_documented) blocks[n++] = {nullptr, dump_docs};
    blocks[n] = {nullptr, nullptr};
    int rc = vantok_opt_completion(out, shell, p.d.name, blocks);
    std::free(blocks);
    return rc;
}

namespace {

// The non-options of `args` as the module will read them: every argument
// after "--", and before it each one that is not an option, an "-o"
// list, or the value that a stage's "-x %..." row takes.
struct non_options {
    int at[2] = {-1, -1}; // the first two
    int n = 0;
};

non_options find_non_options(const start_program &p, const fuse_args &args) {
    non_options found;
    bool done = false;
    for (int i = 1; i < args.argc; i++) {
        const char *a = args.argv[i];
        if (done || a[0] != '-' || !a[1]) {
            if (found.n < 2) found.at[found.n] = i;
            found.n++;
        } else if (is(a, "--")) {
            done = true;
        } else if (is(a, "-o")) {
            i++;
        } else if (a[1] != 'o') {
            bool takes_next;
            if (vantok_impl::stage_option(p, a, &takes_next) && takes_next) i++;
        }
    }
    return found;
}

// Replaces `args` with a copy that lacks argument `skip`; false when
// memory was short, with `args` as it was.
bool drop_argument(fuse_args *args, int skip) {
    vantok_impl::new_list out;
    for (int i = 0; i < args->argc; i++)
        if (i != skip && !out.push_copy(args->argv[i])) return false;
    out.hand_over(args);
    return true;
}

// Whether an argument of `args` before "--" is the dump option.
bool dump_asked(const char *templ, const fuse_args &args) {
    const fuse_opt rows[] = {
        {templ, -1, FUSE_OPT_KEY_KEEP},
        FUSE_OPT_END
    };
    for (int i = 1; i < args.argc; i++) {
        const char *a = args.argv[i];
        if (is(a, "--")) break;
        if (a[0] == '-' && fuse_opt_match(rows, a)) return true;
    }
    return false;
}

} // namespace

// What the dump needs that the stages change: each entry's value text
// before them, its default, and the list they read, to tell where the
// value that stands came from.
struct dump_state {
    vantok_record *records = nullptr; // the stages' records, ended
    size_t n = 0;
    size_t *entries = nullptr; // per record
    char ***texts = nullptr;   // per record, per entry
    const char ***origins = nullptr;

    dump_state() = default;
    dump_state(const dump_state &) = delete;
    dump_state &operator=(const dump_state &) = delete;
    ~dump_state() {
        for (size_t i = 0; texts && i < n; i++) {
            for (size_t k = 0; texts[i] && k < entries[i]; k++)
                std::free(texts[i][k]);
            std::free(texts[i]);
        }
        for (size_t i = 0; origins && i < n; i++) {
            for (size_t k = 0; origins[i] && k < entries[i]; k++)
                std::free(const_cast<char *>(origins[i][k]));
            std::free(origins[i]);
        }
        std::free(texts);
        std::free(origins);
        std::free(entries);
        std::free(records);
    }

    bool take(const start_program &p, const fuse_args &args,
              const vantok_impl::place_list &places) {
        records = static_cast<vantok_record *>(std::calloc(p.n_stages + 1, sizeof *records));
        entries = static_cast<size_t *>(std::calloc(p.n_stages + 1, sizeof *entries));
        texts = static_cast<char ***>(std::calloc(p.n_stages + 1, sizeof *texts));
        origins = static_cast<const char ***>(std::calloc(p.n_stages + 1, sizeof *origins));
        if (!records || !entries || !texts || !origins) return false;
        for (size_t i = 0; i < p.n_stages; i++) {
            const vantok_stage &s = p.d.stages[i];
            if (!s.opts || !s.data || !s.docs) continue;
            records[n] = {s.heading, s.opts, s.docs, s.data};
            entries[n] = vantok_impl::dump_entries(records[n]);
            texts[n] = static_cast<char **>(std::calloc(entries[n] + 1, sizeof(char *)));
            origins[n] = static_cast<const char **>(std::calloc(entries[n] + 1, sizeof(char *)));
            n++; // released from here on, whatever comes next
            if (!texts[n - 1] || !origins[n - 1]) return false;
            if (!vantok_impl::dump_texts(records[n - 1], texts[n - 1])) return false;
        }
        return find_origins(p, args, places);
    }

    // Whether any form of the entry at `e` matches `arg`.
    static bool entry_matches(const vantok_opt_doc *e, const char *arg) {
        for (const vantok_opt_doc *d = e, *end = vantok_impl::entry_end(e); d != end; d++) {
            const fuse_opt row[] = {
                {d->templ, 0, 0},
                FUSE_OPT_END
            };
            if (fuse_opt_match(row, arg)) return true;
        }
        return false;
    }

    // Gives each entry that `arg`, an option or an item, sets the place
    // `at`; false when memory was short.
    bool mark(const char *arg, vantok_impl::place at, const vantok_impl::place_list &places) {
        for (size_t i = 0; i < n; i++) {
            size_t k = 0;
            for (const vantok_opt_doc *e = records[i].docs; e->templ;
                 e = vantok_impl::entry_end(e), k++) {
                if (!entry_matches(e, arg)) continue;
                std::free(const_cast<char *>(origins[i][k]));
                origins[i][k] = origin_text(at, places);
                if (!origins[i][k]) return false;
            }
        }
        return true;
    }

    // "the command line", "FILE:LINE", or a variable's name: malloc'd.
    static char *origin_text(vantok_impl::place at, const vantok_impl::place_list &places) {
        if (vantok_impl::on_command_line(at) || !places.book) return strdup("the command line");
        const char *origin = places.book->name(at.origin);
        if (!at.line) return strdup(origin);
        char line[16];
        int digits = std::snprintf(line, sizeof line, ":%u", unsigned(at.line));
        size_t len = std::strlen(origin);
        auto text = static_cast<char *>(std::malloc(len + size_t(digits) + 1));
        if (!text) return nullptr;
        std::memcpy(text, origin, len);
        std::memcpy(text + len, line, size_t(digits) + 1);
        return text;
    }

    // Where the argument whose value stands came from, for each entry: the
    // last one before the stages that sets it.
    bool find_origins(const start_program &p, const fuse_args &args,
                      const vantok_impl::place_list &places) {
        for (int a = 1; a < args.argc; a++) {
            const char *arg = args.argv[a];
            if (is(arg, "--")) break;
            if (arg[0] != '-' || !arg[1]) continue;
            if (arg[1] != 'o') {
                if (!mark(arg, places.of(a), places)) return false;
                bool takes_next;
                if (vantok_impl::stage_option(p, arg, &takes_next) && takes_next) a++;
                continue;
            }
            int at = arg[2] ? a : a + 1;
            const char *list = arg[2] ? arg + 2 : a + 1 < args.argc ? args.argv[++a] : "";
            vantok_impl::item_room room(list);
            if (!room.p) return false;
            size_t k = 0;
            for (const char *q = list; *q; k++) {
                size_t len;
                const char *end;
                q = vantok_impl::read_item(q, room.p, &len, &end);
                if (len && !mark(room.p, places.item(at, k), places)) return false;
            }
        }
        return true;
    }
};

extern "C" int vantok_start(fuse_args *args, const vantok_program *prog, fuse_cmdline_opts *opts,
                            char **source) {
    if (opts) {
        std::memset(opts, 0, sizeof *opts);
        opts->mountpoint = nullptr;
    }
    if (source) *source = nullptr;
    start_program p;
    if (!vantok_impl::read_program(prog, &p)) return -1;
    if (!args || !opts) {
        fuse_log(FUSE_LOG_ERR, "fuse: no %s\n", !args ? "argument list" : "record for the options");
        return -1;
    }
    if (p.source && !source) {
        fuse_log(FUSE_LOG_ERR, "fuse: no place for the source\n");
        return -1;
    }
    for (int i = 0; i < args->argc; i++)
        if (!args->argv[i]) {
            vantok_impl::null_argument(i);
            return -1;
        }
    const char *arg0 = args->argc > 0 ? args->argv[0] : "";
    const char *name = p.d.name ? p.d.name : base_name(arg0);

    if (!vantok_impl::lists_fit(p)) return -1;

    switch (vantok_impl::asked_for(p, *args)) {
    case 'h':
        return vantok_impl::write_help(stdout, p, name) == 0 ? 1 : -1;
    case 'V':
        return vantok_impl::write_version(stdout, p, name) == 0 ? 1 : -1;
    }

    // Where each argument came from, for the messages of every stage
    // after the files: nothing is kept while all is the command line's.
    vantok_impl::origins book;
    vantok_impl::place_list places(&book);
    if (p.d.env && vantok_impl::read_env_stage(args, p.d.env, &places) != 0) return -1;
    if ((p.d.files || p.d.arg_files) &&
        vantok_impl::read_files_stage(args, p.d.files, p.d.arg_files, &places) != 0)
        return -1;
    if (p.d.renames && vantok_impl::rename_stage(args, p.d.renames, &places) != 0) return -1;
    if (p.d.rules && !vantok_impl::rules_hold(p, *args)) return -1;

    bool dump = p.d.dump && dump_asked(p.d.dump, *args);
    dump_state saved;
    if (dump && !saved.take(p, *args, places)) {
        out_of_memory();
        return -1;
    }

    for (size_t i = 0; i < p.n_stages; i++) {
        const vantok_stage &s = p.d.stages[i];
        if (s.opts && vantok_impl::parse_stage(args, s.data, s.opts, s.proc, &places,
                                               {p.d.stages, p.n_stages, p.d.pass}) != 0)
            return -1;
    }
    // The check finds the source itself, in the list as the stages left
    // it, so that it never names it and its places still match; the
    // source is the caller's whatever the check finds.
    int source_at = -1;
    int checked = vantok_impl::check_stages(args, p.d.stages, p.n_stages, p.d.pass, p.d.dump,
                                            p.source ? &source_at : nullptr, &places);
    if (source_at >= 0 && !(*source = strdup(args->argv[source_at]))) {
        out_of_memory();
        return -1;
    }
    if (checked != 0) return -1;
    if (source_at >= 0 && !drop_argument(args, source_at)) {
        out_of_memory();
        return -1;
    }
    non_options nonopt = find_non_options(p, *args);
    if (dump) {
        errno = 0;
        if (vantok_impl::dump_lines(stdout, saved.records, saved.texts, saved.origins) != 0)
            return write_failed(stdout, errno);
        return 1;
    }

    bool ok = true;
    if (p.source && !*source) {
        fuse_log(FUSE_LOG_ERR, "fuse: no mount point given\n");
        return -1;
    }
    if (p.source && !**source) {
        fuse_log(FUSE_LOG_ERR, "fuse: the source is an empty string\n");
        ok = false;
    }
    if (nonopt.n == 0) {
        fuse_log(FUSE_LOG_ERR, p.source ? "fuse: no mount point given after the source\n"
                                        : "fuse: no mount point given\n");
        return -1;
    }
    if (!ok) return -1;
    char *mountpoint = strdup(args->argv[nonopt.at[0]]);
    if (!mountpoint || !drop_argument(args, nonopt.at[0]) ||
        vantok_impl::parse_cmdline_kept(args, opts) != 0) {
        bool memory = !mountpoint;
        std::free(mountpoint);
        if (memory) out_of_memory();
        return -1;
    }
    opts->mountpoint = mountpoint;
    return 0;
}
