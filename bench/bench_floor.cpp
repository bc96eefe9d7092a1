// bench_floor.cpp - the floor under vantok's cost: hand-written parsers
// for fuse_parse_cmdline's table and for a file system's two-stage
// start-up, each one pass over the bytes with a switch on the option's
// name and a malloc for each string it hands over, no other copies; and
// the side-by-side timing that first checks them against vantok.

#include "bench_floor.h"
#include "startup_table.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace vantok_bench {

namespace {

// Returns a malloc'd, terminated copy of s[0, n), or NULL when malloc fails. The source needs no
// terminator at n, so it also copies a slice of a longer buffer.
char *copy_of(const char *s, size_t n) {
    auto c = static_cast<char *>(std::malloc(n + 1));
    if (!c) return nullptr;
    std::memcpy(c, s, n);
    c[n] = '\0';
    return c;
}

// These two characters must carry a backslash inside an "-o" list: a bare ',' would split the item
// and a bare '\' would swallow the next character.
bool is_special(char c) {
    return c == ',' || c == '\\';
}

// Reads one item of an "-o" list from *p into `to`, unescaped, and
// returns its length; *specials counts the ',' and '\' in it.
size_t read_item(const char **p, char *to, size_t *specials) {
    const char *s = *p;
    size_t n = 0, sp = 0;
    for (;; s++) {
        char c = *s;
        // Only an unescaped ',' ends the item, because an escaped one is consumed by the next test
        // before the loop looks again.
        if (c == ',' || c == '\0') break;
        // A backslash gives way to the character after it: "a\,b" is stored as "a,b" with one
        // special counted. A backslash that ends the string has nothing to escape and stays as a
        // literal, also counted as special.
        if (c == '\\' && s[1]) c = *++s;
        sp += is_special(c);
        to[n++] = c;
    }
    *p = *s ? s + 1 : s;
    *specials = sp;
    // The length may be 0, as for the middle item of "a,,b", and `to` is not terminated; a caller
    // that wants a C string must write the NUL itself.
    return n;
}

// Keeps the item just read at to[0, n): re-escapes it in place when it
// needs that, and returns its escaped length.
size_t keep_item(char *to, size_t n, size_t specials) {
    // Works from the end backwards so that no unread character is overwritten. The gap w - r
    // equals the number of specials still to the left, so the loop stops once none remain and the
    // rest is already in place. For "a,b", w starts at 4 and r at 3: 'b' moves to index 3, ',' to
    // 2, and '\' lands at 1, giving "a\,b".
    size_t w = n + specials, r = n;
    while (w > r) {
        char c = to[--r];
        to[--w] = c;
        if (is_special(c)) to[--w] = '\\';
    }
    return n + specials;
}

// The kept items of one "-o" list, built in `buf` as "-oITEM,ITEM".
struct item_list {
    // Short lists are built in this array, so a list whose items are all consumed costs no malloc.
    char local[256];
    char *buf;
    // Counts the "-o" prefix, so 2 means that nothing has been kept and a larger value means that
    // the next item needs a joining ','.
    size_t len = 2;
    explicit item_list(size_t list_len) {
        // The 4 spare bytes are two for "-o", one for the final NUL and one for growth. Escaping
        // can lengthen the text only when the list ends in a lone backslash, which is written back
        // as two, and that can happen once per list.
        buf = list_len + 4 <= sizeof local ? local : static_cast<char *>(std::malloc(list_len + 4));
        if (buf) std::memcpy(buf, "-o", 2);
    }
    // Copying is ruled out because buf may point into the object's own array or own a heap block
    // that the destructor frees.
    item_list(const item_list &) = delete;
    item_list &operator=(const item_list &) = delete;
    // Where the next item goes, past its joining ','.
    char *next() {
        // The item is read directly into its final place, one byte further on if a ',' must
        // precede it. An item that is not kept is simply overwritten by the next one, as len has
        // not moved.
        return buf + len + (len > 2);
    }
    // Takes the escaped length from keep_item and commits the text already standing at next(). The
    // ',' goes into the gap that next() left, so no bytes move.
    void keep(size_t escaped) {
        if (len > 2) buf[len++] = ',';
        len += escaped;
    }
    // The joined string for the output list, or NULL when nothing was kept.
    char *take() {
        if (len == 2) return nullptr;
        buf[len] = '\0';
        // A heap buffer is itself handed over, without a copy. Pointing buf back at the local
        // array then stops the destructor from freeing what the output list now owns.
        if (buf != local) {
            char *s = buf;
            buf = local;
            return s;
        }
        // NULL from this copy means malloc failed. Callers check len > 2 before calling, so they
        // can treat any NULL as an error.
        return copy_of(buf, len);
    }
    ~item_list() {
        if (buf != local) std::free(buf);
    }
};

// The argument list under construction, which owns each string pushed. It has no destructor: once
// v is allocated, a parse must end in exactly one of hand_over() or fail().
struct out_list {
    char **v;
    int n = 0;
    // Room for argc + 3 pointers is enough without growing, since no argument yields more than one
    // output string. The tightest case is argc == 0, where the output is still a program name, a
    // default fsname and the closing NULL.
    explicit out_list(int argc)
        : v(static_cast<char **>(std::malloc((size_t(argc) + 3) * sizeof(char *)))) {}
    // Takes ownership of s. NULL is refused, so a failed copy_of or take can be passed straight in
    // and tested once.
    bool push(char *s) {
        if (!s) return false;
        v[n++] = s;
        return true;
    }
    void fail() {
        for (int i = 0; i < n; i++)
            std::free(v[i]);
        std::free(v);
    }
    // Releases the old list before replacing it, so nothing may read the input argv afterwards.
    // The final 1 marks the new list as allocated, which lets fuse_opt_free_args free it later.
    void hand_over(fuse_args *args) {
        v[n] = nullptr;
        fuse_opt_free_args(args);
        *args = {n, v, 1};
    }
};

// The length is passed by hand and must match the literal; strncmp stops at a NUL, so a shorter s
// is not read past its end.
bool starts(const char *s, const char *with, size_t n) {
    return std::strncmp(s, with, n) == 0;
}

} // namespace

// ---- fuse_parse_cmdline's table ----

bool floor_unsigned(const char *s, unsigned base, unsigned *field) {
    // The sign is skipped before the test for empty, so a lone "+" is rejected just like "".
    if (*s == '+') s++;
    if (!*s) return false;
    unsigned long long n = 0;
    for (; *s; s++) {
        // Characters below '0' wrap round to huge values, so one comparison rejects them along
        // with letters and digits too large for the base, such as '8' in base 8.
        unsigned d = unsigned(*s - '0');
        if (d >= base) return false;
        n = n * base + d;
        // Testing after each digit keeps n small enough that the next multiplication cannot
        // overflow the wider type. "4294967296" fails at its last digit when unsigned is 32 bits;
        // *field is written only on success.
        if (n > UINT_MAX) return false;
    }
    *field = unsigned(n);
    return true;
}

// In the main loop, `continue` means that an argument has been consumed, while `break` out of the
// switch sends it to the copy at the bottom, which keeps it. Failures jump to one exit that leaves
// args as it was.
int floor_parse_cmdline(fuse_args *args, fuse_cmdline_opts *opts) {
    // Clearing the record first means mountpoint is NULL on each early return, so a caller may
    // free it whatever the result.
    std::memset(opts, 0, sizeof *opts);
    opts->singlethread = 1;
    int argc = args->argv && args->argc > 0 ? args->argc : 0;
    char **argv = args->argv;
    out_list out(argc);
    if (!out.v) return -1;
    // Points into the input argv and is used again for the default fsname, which must therefore be
    // built before hand_over() frees that list.
    const char *prog = argc > 0 && argv[0] ? argv[0] : "";
    bool done = false;
    if (!out.push(copy_of(prog, std::strlen(prog)))) goto fail;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (!a) goto fail;
        // A lone "-" counts as a plain argument, as does everything after "--". The first plain
        // argument becomes the mount point and a second one is an error.
        if (done || a[0] != '-' || !a[1]) {
            if (opts->mountpoint) goto fail;
            if (!(opts->mountpoint = copy_of(a, std::strlen(a)))) goto fail;
            continue;
        }
        switch (a[1]) {
        case 'd':
            // A longer word such as "-dx" is not split into letters; it is kept whole.
            if (a[2]) break;
            opts->debug = opts->foreground = 1;
            continue;
        case 'f':
            if (a[2]) break;
            opts->foreground = 1;
            continue;
        case 's':
            if (a[2]) break;
            opts->singlethread = 1;
            continue;
        case 'h':
            if (a[2]) break;
            opts->show_help = 1;
            continue;
        case 'V':
            if (a[2]) break;
            opts->show_version = 1;
            continue;
        case '-':
            if (!a[2]) {
                // The "--" itself is dropped from the output; it only changes how later arguments
                // are read.
                done = true;
                continue;
            }
            if (std::strcmp(a + 2, "help") == 0) {
                opts->show_help = 1;
                continue;
            }
            if (std::strcmp(a + 2, "version") == 0) {
                opts->show_version = 1;
                continue;
            }
            break;
        case 'o': {
            const char *p = a + 2;
            if (!*p) {
                // The value is either attached, as in "-oro", or the next argument, which is
                // consumed as well by the increment. An "-o" with no argument after it fails the
                // parse.
                if (i + 1 >= argc || !(p = argv[++i])) goto fail;
            }
            // Its destructor runs on `continue` and on a jump to fail alike, so an untaken heap
            // buffer is released on each path.
            item_list items(std::strlen(p));
            if (!items.buf) goto fail;
            while (*p) {
                char *to = items.next();
                size_t specials, n = read_item(&p, to, &specials);
                // Empty items vanish: "-oa,,b" comes out as "-oa,b", and an empty list adds no
                // argument.
                if (!n) continue;
                // Compares by length and bytes because the item is not terminated. The match is on
                // unescaped text.
                if (n == 5 && std::memcmp(to, "debug", 5) == 0) {
                    opts->debug = opts->foreground = 1;
                    continue;
                }
                // The item is noted but also kept, so a file system name given by the user stays
                // in the output and suppresses the default added below.
                if (n >= 7 && std::memcmp(to, "fsname=", 7) == 0) opts->nodefault_fsname = 1;
                items.keep(keep_item(to, n, specials));
            }
            if (items.len > 2 && !out.push(items.take())) goto fail;
            continue;
        }
        }
        if (!out.push(copy_of(a, std::strlen(a)))) goto fail;
    }
    // Without an fsname, one is made from the last path component of the program name. "/bin/a,b"
    // gives "-ofsname=vantok:a\,b", escaped because the result is itself an "-o" list.
    if (!opts->nodefault_fsname) {
        const char *slash = std::strrchr(prog, '/');
        const char *base = slash ? slash + 1 : prog;
        size_t n = std::strlen(base), specials = 0;
        for (size_t k = 0; k < n; k++)
            specials += is_special(base[k]);
        static const char head[] = "-ofsname=vantok:";
        // An empty program name drops the ':' as well as the NUL, leaving "-ofsname=vantok".
        size_t h = *prog ? sizeof head - 1 : sizeof head - 2;
        auto s = static_cast<char *>(std::malloc(h + n + specials + 1));
        if (!s) goto fail;
        std::memcpy(s, head, h);
        char *w = s + h;
        if (*prog)
            for (size_t k = 0; k < n; k++) {
                if (is_special(base[k])) *w++ = '\\';
                *w++ = base[k];
            }
        *w = '\0';
        // The result needs no test, since s was checked above and the list was sized for this
        // extra entry.
        out.push(s);
    }
    out.hand_over(args);
    return 0;
fail:
    // Frees only the copies made so far; the caller's list has not been touched, as hand_over() is
    // the last step that runs on success.
    out.fail();
    std::free(opts->mountpoint);
    opts->mountpoint = nullptr;
    return -1;
}

// Turns a list into words for comparison. The extra last word records whether argv[argc] is NULL,
// so a missing terminator shows up as a difference.
std::vector<std::string> list_words(const fuse_args &args) {
    std::vector<std::string> words;
    for (int i = 0; i < args.argc; i++)
        words.push_back(args.argv[i] ? args.argv[i] : "<null>");
    words.push_back(args.argv && args.argv[args.argc] ? "<not terminated>" : "<end>");
    return words;
}

// Each value carries its name, so that a reported mismatch can be read without counting. A NULL
// mount point is spelled "<null>" to tell it from an empty string.
void add_cmdline_fields(outcome &o, const fuse_cmdline_opts &opts) {
    o.fields.push_back("singlethread=" + std::to_string(opts.singlethread));
    o.fields.push_back("foreground=" + std::to_string(opts.foreground));
    o.fields.push_back("debug=" + std::to_string(opts.debug));
    o.fields.push_back("nodefault_fsname=" + std::to_string(opts.nodefault_fsname));
    o.fields.push_back("show_version=" + std::to_string(opts.show_version));
    o.fields.push_back("show_help=" + std::to_string(opts.show_help));
    o.fields.push_back(std::string("mountpoint=") + (opts.mountpoint ? opts.mountpoint : "<null>"));
}

namespace {

// The parser is a template argument, so both are timed through the same code. Parse must set
// opts.mountpoint even when it fails, because the record starts uninitialised and is freed either
// way.
template <int (*Parse)(fuse_args *, fuse_cmdline_opts *)> int cmdline_run(workload &w) {
    // The 0 marks the pointers as borrowed from the workload, so releasing args after a failed
    // parse does not free them and the workload can be parsed again.
    fuse_args args = {int(w.args.size()), w.ptrs.data(), 0};
    fuse_cmdline_opts opts;
    int rc = Parse(&args, &opts);
    benchmark::DoNotOptimize(args.argv);
    std::free(opts.mountpoint);
    fuse_opt_free_args(&args);
    return rc;
}

template <int (*Parse)(fuse_args *, fuse_cmdline_opts *)> outcome cmdline_observe(workload &w) {
    fuse_args args = {int(w.args.size()), w.ptrs.data(), 0};
    fuse_cmdline_opts opts;
    outcome o;
    o.rc = Parse(&args, &opts);
    // The words are copied out before the release below, as the list and the mount point are gone
    // after it.
    o.list = list_words(args);
    add_cmdline_fields(o, opts);
    std::free(opts.mountpoint);
    fuse_opt_free_args(&args);
    return o;
}

} // namespace

int cmdline_vantok(workload &w) {
    return cmdline_run<fuse_parse_cmdline>(w);
}
int cmdline_floor(workload &w) {
    return cmdline_run<floor_parse_cmdline>(w);
}
outcome observe_cmdline_vantok(workload &w) {
    return cmdline_observe<fuse_parse_cmdline>(w);
}
outcome observe_cmdline_floor(workload &w) {
    return cmdline_observe<floor_parse_cmdline>(w);
}

// ---- a file system's start-up: its own 30-row table, then the module's ----

namespace {

// Sets a %s field to a copy, freeing only a copy this parse made.
bool set_string(char **field, char **mine, const char *value) {
    // The copy is made before the old value is freed, so a failed malloc leaves the field as it
    // was.
    char *s = copy_of(value, std::strlen(value));
    if (!s) return false;
    // A field may start out pointing at a string this parse did not allocate. Only when it still
    // equals *mine is it ours to free, as with the "a" of "--root=a --root=b".
    if (*field && *field == *mine) std::free(*field);
    *field = *mine = s;
    return true;
}

// The floor of the first stage: fs_opts by hand.
int floor_fs_stage(fuse_args *args, fs_config *c) {
    int argc = args->argv && args->argc > 0 ? args->argc : 0;
    char **argv = args->argv;
    out_list out(argc);
    if (!out.v) return -1;
    // The long option and the "-o" form of a setting share one pointer, so either form can replace
    // the copy made by the other.
    char *root = nullptr, *log = nullptr, *name = nullptr; // this parse's copies
    const char *prog = argc > 0 && argv[0] ? argv[0] : "";
    bool done = false, separator_kept = false;
    if (!out.push(copy_of(prog, std::strlen(prog)))) goto fail;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (!a) goto fail;
        if (done || a[0] != '-' || !a[1]) {
            // The "--" is put back only when an argument follows it, and only once. The second
            // stage needs it to read a later "-x" as a plain argument; "prog --" alone becomes
            // "prog".
            if (done && !separator_kept) {
                if (!out.push(copy_of("--", 2))) goto fail;
                separator_kept = true;
            }
            if (!out.push(copy_of(a, std::strlen(a)))) goto fail;
            continue;
        }
        switch (a[1]) {
        case 'p': {
            const char *value = a + 2;
            // Accepts "-p80" and "-p 80"; the increment consumes the second word.
            if (!*value && (i + 1 >= argc || !(value = argv[++i]))) goto fail;
            if (!floor_unsigned(value, 10, &c->port)) goto fail;
            continue;
        }
        case 'v':
        case 'q':
            if (a[2]) break;
            c->verbose = a[1] == 'v';
            continue;
        case 'h':
        case 'V':
            if (a[2]) break;
            (a[1] == 'h' ? c->show_help : c->show_version) = 1;
            // Help and version are noted and still kept, so that the second stage sees them too.
            // The long forms below do the same by leaving the switch.
            break;
        case '-': {
            const char *l = a + 2;
            if (!*l) {
                done = true;
                continue;
            }
            switch (*l) {
            case 'r':
                if (!starts(l, "root=", 5)) break;
                if (!set_string(&c->root, &root, l + 5)) goto fail;
                continue;
            case 'l':
                if (!starts(l, "log=", 4)) break;
                if (!set_string(&c->log, &log, l + 4)) goto fail;
                continue;
            case 'p':
                if (!starts(l, "port=", 5)) break;
                if (!floor_unsigned(l + 5, 10, &c->port)) goto fail;
                continue;
            case 'v':
                if (std::strcmp(l, "verbose") == 0) {
                    c->verbose = 1;
                    continue;
                }
                if (std::strcmp(l, "version") == 0) c->show_version = 1;
                break;
            case 'q':
                if (std::strcmp(l, "quiet") != 0) break;
                c->verbose = 0;
                continue;
            case 't':
                if (std::strcmp(l, "trace") != 0) break;
                c->trace = 1;
                continue;
            case 'h':
                if (std::strcmp(l, "help") == 0) c->show_help = 1;
                break;
            }
            // A long option that was not consumed arrives here from the inner switch and goes on
            // to be kept whole.
            break;
        }
        case 'o': {
            const char *p = a + 2;
            if (!*p && (i + 1 >= argc || !(p = argv[++i]))) goto fail;
            item_list items(std::strlen(p));
            if (!items.buf) goto fail;
            while (*p) {
                char *to = items.next();
                size_t specials, n = read_item(&p, to, &specials);
                if (!n) continue;
                // The tests below use C string functions, so the item is terminated first. If it
                // is kept, keep_item works from n and may overwrite this NUL.
                to[n] = '\0';
                bool consumed = true;
                switch (to[0]) {
                case 'u':
                    if (starts(to, "uid=", 4)) {
                        if (!floor_unsigned(to + 4, 10, &c->uid)) goto fail;
                    } else if (starts(to, "umask=", 6)) {
                        // Read in octal: "umask=022" stores 18.
                        if (!floor_unsigned(to + 6, 8, &c->umask)) goto fail;
                    } else {
                        consumed = false;
                    }
                    break;
                case 'g':
                    // The assignment inside the test records the outcome, so this `break` leaves
                    // consumed false and the item is kept. Several cases below use the same form.
                    if (!(consumed = starts(to, "gid=", 4))) break;
                    if (!floor_unsigned(to + 4, 10, &c->gid)) goto fail;
                    break;
                case 't':
                    if (starts(to, "timeout=", 8)) {
                        if (!floor_unsigned(to + 8, 10, &c->timeout)) goto fail;
                    } else if (std::strcmp(to, "trace") == 0) {
                        c->trace = 1;
                    } else {
                        consumed = false;
                    }
                    break;
                case 'r':
                    if (starts(to, "retries=", 8)) {
                        if (!floor_unsigned(to + 8, 10, &c->retries)) goto fail;
                    } else if (starts(to, "root=", 5)) {
                        if (!set_string(&c->root, &root, to + 5)) goto fail;
                    } else {
                        consumed = false; // "ro" is kept too
                    }
                    break;
                case 'b':
                    if (!(consumed = starts(to, "blksize=", 8))) break;
                    if (!floor_unsigned(to + 8, 10, &c->blksize)) goto fail;
                    break;
                case 'l':
                    if (!(consumed = starts(to, "log=", 4))) break;
                    if (!set_string(&c->log, &log, to + 4)) goto fail;
                    break;
                case 'n':
                    if (starts(to, "name=", 5)) {
                        if (!set_string(&c->name, &name, to + 5)) goto fail;
                    } else if (std::strcmp(to, "noatime") == 0) {
                        c->noatime = 1;
                    } else {
                        // "nodev" is consumed without setting any field, so it disappears from the
                        // output; other words in n are kept.
                        consumed = std::strcmp(to, "nodev") == 0;
                    }
                    break;
                case 'a':
                    if (std::strcmp(to, "atime") == 0)
                        c->noatime = 0;
                    else if (std::strcmp(to, "async") == 0)
                        c->sync = 0;
                    else
                        consumed = false;
                    break;
                case 's':
                    if ((consumed = std::strcmp(to, "sync") == 0)) c->sync = 1;
                    break;
                case 'c':
                    if (!(consumed = starts(to, "cache=", 6))) break;
                    // The mode is stored before it is tested, so a negative result stays in the
                    // record when the parse fails.
                    if ((c->cache = cache_mode(to + 6)) < 0) goto fail;
                    break;
                default:
                    consumed = false;
                }
                if (!consumed) items.keep(keep_item(to, n, specials));
            }
            if (items.len > 2 && !out.push(items.take())) goto fail;
            continue;
        }
        }
        if (!out.push(copy_of(a, std::strlen(a)))) goto fail;
    }
    out.hand_over(args);
    return 0;
fail:
    // Strings already stored in c are left for the caller, which frees them through release()
    // after a failure as after a success.
    out.fail();
    return -1;
}

workload fs_startup(size_t) {
    workload w;
    // NULL entries in the table are skipped, so they do not become arguments.
    for (const char *a : startup_line)
        if (a) w.args.push_back(a);
    w.finish(1);
    return w;
}

// Everything a two-stage parse leaves behind, gathered so that release() can free it after either
// stage has failed.
struct startup_result {
    fs_config cfg;
    fuse_cmdline_opts opts;
    fuse_args args;
    int rc;
};

template <bool Floor> startup_result startup(workload &w) {
    // Zeroing matters for release(): if the first stage fails, the second never runs and
    // opts.mountpoint must still be NULL.
    startup_result r{};
    r.args = {int(w.args.size()), w.ptrs.data(), 0};
    r.rc =
        Floor ? floor_fs_stage(&r.args, &r.cfg) : fuse_opt_parse(&r.args, &r.cfg, fs_opts, fs_proc);
    // The second stage reads the list that the first one left in r.args and replaces it with its
    // own.
    if (r.rc == 0)
        r.rc = Floor ? floor_parse_cmdline(&r.args, &r.opts) : fuse_parse_cmdline(&r.args, &r.opts);
    return r;
}

void release(startup_result &r) {
    std::free(r.cfg.root);
    std::free(r.cfg.log);
    std::free(r.cfg.name);
    std::free(r.opts.mountpoint);
    fuse_opt_free_args(&r.args);
}

template <bool Floor> int startup_run(workload &w) {
    startup_result r = startup<Floor>(w);
    benchmark::DoNotOptimize(r.args.argv);
    release(r);
    return r.rc;
}

// The order of the fields gives the index shown in a mismatch: the command line record fills 0 to
// 6, so field[7] is uid, field[14] is root and field[17] is verbose.
template <bool Floor> outcome startup_observe(workload &w) {
    startup_result r = startup<Floor>(w);
    outcome o;
    o.rc = r.rc;
    o.list = list_words(r.args);
    add_cmdline_fields(o, r.opts);
    const fs_config &c = r.cfg;
    for (unsigned u : {c.uid, c.gid, c.umask, c.timeout, c.retries, c.blksize, c.port})
        o.fields.push_back(std::to_string(u));
    for (const char *s : {c.root, c.log, c.name})
        o.fields.push_back(s ? s : "<null>");
    for (int i : {c.verbose, c.trace, c.noatime, c.sync, c.cache, c.show_help, c.show_version})
        o.fields.push_back(std::to_string(i));
    release(r);
    return o;
}

// ---- side by side ----

std::string first_difference(const outcome &a, const outcome &b) {
    // The result is compared first, then the list, then the fields, and only the first mismatch is
    // reported.
    if (a.rc != b.rc) return "result " + std::to_string(a.rc) + " vs " + std::to_string(b.rc);
    auto diff = [](const char *what, const std::vector<std::string> &x,
                   const std::vector<std::string> &y) {
        for (size_t i = 0; i < std::max(x.size(), y.size()); i++) {
            // The shorter side is padded with "<missing>", so a longer list is reported at its
            // first extra word if all before it agree.
            std::string u = i < x.size() ? x[i] : "<missing>",
                        v = i < y.size() ? y[i] : "<missing>";
            if (u != v)
                return std::string(what) + "[" + std::to_string(i) + "]: '" + u + "' vs '" + v +
                       "'";
        }
        return std::string();
    };
    std::string d = diff("list", a.list, b.list);
    return d.empty() ? diff("field", a.fields, b.fields) : d;
}

// Needs at least two sides, the first two with an observe function. Those run once, untimed, and a
// failure or mismatch marks the benchmark as skipped, which makes the loop over state run no
// iterations.
void side_by_side(benchmark::State &state, make_fn make, const std::vector<side> &sides, int reps,
                  int rounds) {
    workload w = make(size_t(state.range(0)));
    outcome want = sides[0].observe(w), got = sides[1].observe(w);
    if (want.rc != 0) {
        state.SkipWithError((std::string(sides[0].name) + "'s parse failed").c_str());
    } else if (!(want == got)) {
        state.SkipWithError((std::string(sides[1].name) + " differs from " + sides[0].name + ": " +
                             first_difference(want, got))
                                .c_str());
    }
    using clock = std::chrono::steady_clock;
    std::vector<double> best(sides.size(), std::numeric_limits<double>::infinity());
    for (auto _ : state) {
        for (int r = 0; r < rounds; r++) {
            for (size_t k = 0; k < sides.size(); k++) {
                // The starting side moves on by one each round, so no side always runs first. With
                // four sides, round 1 runs 1, 2, 3, 0.
                size_t s = (k + size_t(r)) % sides.size();
                auto t0 = clock::now();
                // Many parses share one pair of clock readings, which spreads the clock's own cost
                // when a single parse is short.
                for (int i = 0; i < reps; i++)
                    benchmark::DoNotOptimize(sides[s].parse(w));
                double ns = std::chrono::duration<double, std::nano>(clock::now() - t0).count();
                // The minimum is kept because interruptions can only add time to a round.
                best[s] = std::min(best[s], ns / reps);
            }
        }
    }
    for (size_t s = 0; s < sides.size(); s++)
        state.counters[std::string(sides[s].name) + "_ns"] = best[s] / double(w.units);
    state.counters["rounds"] = rounds;
}

} // namespace

void register_side_by_side(const char *name, make_fn make, long size, std::vector<side> sides,
                           int reps, int rounds) {
    // The lambda copies sides, since it runs after this function has returned. One iteration is
    // enough, as side_by_side repeats the work in its own rounds.
    benchmark::RegisterBenchmark(name,
                                 [make, sides, reps, rounds](benchmark::State &s) {
                                     side_by_side(s, make, sides, reps, rounds);
                                 })
        ->Arg(size)
        ->Iterations(1);
}

namespace {

// The initialiser registers the benchmark before main starts; the value itself carries nothing.
const int registered = [] {
    register_side_by_side("floor/fs_startup", fs_startup, 1,
                          {
                              {"vantok", startup_run<false>, startup_observe<false>},
                              {"floor",  startup_run<true>,  startup_observe<true> },
    },
                          1000);
    return 0;
}();

} // namespace

} // namespace vantok_bench
