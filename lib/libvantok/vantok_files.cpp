// vantok_files.cpp - options from files: each option or "-o" item that
// names a file is replaced, where it stands, by the options that the
// file's lines give, and these are read as the command line is, so a file
// may name another. Files may hold passwords: a message quotes the paths
// of files and the names of options, never anything else a line holds,
// and writes them escaped. Only regular files are read, 1 MiB in all.
// A file of arguments differs only in its other lines: each is one
// non-option, as a source or a mount point is written.

#include "vantok.h"
#include "vantok_escape.h"
#include "vantok_stage.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using vantok_impl::hit;
using vantok_impl::place;

namespace {

constexpr size_t max_file = size_t(1) << 20;
constexpr size_t max_line = size_t(64) << 10;
constexpr int max_depth = 8;

struct free_deleter {
    void operator()(void *p) const {
        std::free(p);
    }
};
template <typename T> using owned = std::unique_ptr<T, free_deleter>;

// A file being read, and through `parent` the files that named it.
struct frame {
    const frame *parent; // NULL: the command line named it
    const char *path;    // as messages write it, and as it was opened
    dev_t dev;
    ino_t ino;
    int depth;       // 1 for a file that the command line names
    uint32_t origin; // of its places; 0 when no places are kept
    bool arg_lines;  // a line that is no option is a non-option, not an item
};

// Arguments being read: the command line (`file` NULL), or what the lines
// of a file give, each with its line.
struct source {
    char *const *argv;
    int first, argc;
    const frame *file;
    const int *lines;                  // per argument
    int items_at;                      // the argument that holds the file's items, or -1
    const int *item_lines;             // per item of that argument
    const vantok_impl::place_list *pl; // the command line's places, or NULL
};

struct reading {
    const char *const *templs;     // of files of options
    const char *const *arg_templs; // of files of arguments
    vantok_impl::new_list out;
    bool done = false;                    // "--" was passed: nothing after it is read
    size_t total = 0;                     // bytes of every file read so far
    vantok_impl::origins *book = nullptr; // where places go, when they are kept
    bool out_of_memory = false;
};

// What the lines of a file give: arguments that point into its text, cut
// in place, and one "-o" argument for its items.
struct file_args {
    char **argv = nullptr;
    int *lines = nullptr;
    int *item_lines = nullptr;
    char *items = nullptr;
    int argc = 0, items_at = -1;
    file_args() = default;
    file_args(const file_args &) = delete;
    file_args &operator=(const file_args &) = delete;
    ~file_args() {
        std::free(argv);
        std::free(lines);
        std::free(item_lines);
        std::free(items);
    }
};

// A line of a file that says something: without its line end and the
// blanks around it, neither empty nor a comment.
struct line {
    char *text;
    size_t len;
    int no;
};

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// A '#' after a blank, which a reader of the file may take for a comment:
// it is part of the value all the same.
bool inline_hash(const line &l) {
    for (size_t i = 1; i < l.len; i++)
        if (l.text[i] == '#' && is_blank(l.text[i - 1])) return true;
    return false;
}

// The lines of a file's text, one at a time.
struct line_reader {
    char *text;
    size_t n;
    const char *path;
    size_t pos = 0;
    int no = 0;

    // 1 with the next line that says something, 0 at the end, -1 once it
    // has said that a line is too long.
    int next(line *l) {
        while (pos < n) {
            char *start = text + pos;
            auto nl = static_cast<char *>(std::memchr(start, '\n', n - pos));
            size_t len = nl ? size_t(nl - start) : n - pos;
            pos += len + (nl != nullptr);
            no++;
            // The '\r' of a CRLF line end is no part of the line.
            if (nl && len && start[len - 1] == '\r') len--;
            if (len > max_line) {
                vantok_impl::shown p(path);
                fuse_log(FUSE_LOG_ERR, "fuse: %.*s:%d: line too long\n", p.n, p.p, no);
                return -1;
            }
            while (len && is_blank(start[len - 1]))
                len--;
            size_t b = 0;
            while (b < len && is_blank(start[b]))
                b++;
            if (b == len || start[b] == '#') continue;
            *l = {start + b, len - b, no};
            return 1;
        }
        return 0;
    }
};

// Where an option line splits into two arguments: at its first blank,
// unless the text before it holds a '='; its length when it does not.
size_t split_at(const line &l) {
    for (size_t i = 0; i < l.len; i++) {
        if (l.text[i] == '=') return l.len;
        if (is_blank(l.text[i])) return i;
    }
    return l.len;
}

size_t specials(const line &l) {
    size_t n = 0;
    for (size_t i = 0; i < l.len; i++)
        n += vantok_impl::is_special(l.text[i]);
    return n;
}

// strerror's text, whichever strerror_r the C library declares.
[[maybe_unused]] const char *error_text(int rc, const char *buf) {
    return rc == 0 ? buf : "unknown error";
}
[[maybe_unused]] const char *error_text(const char *text, const char *) {
    return text;
}

bool cannot_read(const char *path, int err) {
    char buf[128] = "";
    vantok_impl::shown p(path);
    fuse_log(FUSE_LOG_ERR, "fuse: cannot read '%.*s': %s\n", p.n, p.p,
             error_text(strerror_r(err, buf, sizeof buf), buf));
    return false;
}

bool too_large(const char *path) {
    vantok_impl::shown p(path);
    fuse_log(FUSE_LOG_ERR, "fuse: '%.*s' is larger than 1 MiB\n", p.n, p.p);
    return false;
}

bool not_regular(const char *path) {
    vantok_impl::shown p(path);
    fuse_log(FUSE_LOG_ERR, "fuse: '%.*s' is not a regular file\n", p.n, p.p);
    return false;
}

// The files of one call hold 1 MiB together: each reading counts, so a
// file named twice counts twice. Named by the line that named the file
// that crossed the limit, or by that file when the command line named it.
bool too_much(const frame *from, int line, const char *path) {
    if (from) {
        vantok_impl::shown p(from->path);
        fuse_log(FUSE_LOG_ERR, "fuse: %.*s:%d: the files hold more than 1 MiB in all\n", p.n, p.p,
                 line);
    } else {
        vantok_impl::shown p(path);
        fuse_log(FUSE_LOG_ERR, "fuse: '%.*s': the files hold more than 1 MiB in all\n", p.n, p.p);
    }
    return false;
}

// Reads all of `fd`, a regular file, into a new buffer, with room for a
// NUL after it.
bool read_all(reading &rd, int fd, const struct stat &st, const char *path, owned<char> &text,
              size_t *len) {
    if (st.st_size > off_t(max_file)) return too_large(path);
    // A regular file's size is only a hint: it may change while it is read.
    size_t cap = size_t(st.st_size) + 1, n = 0;
    text.reset(static_cast<char *>(std::malloc(cap + 1)));
    if (!text) {
        rd.out_of_memory = true;
        return false;
    }
    for (;;) {
        if (n == cap) {
            if (n > max_file) return too_large(path);
            size_t more = cap * 2 > max_file + 1 ? max_file + 1 : cap * 2;
            auto grown = static_cast<char *>(std::realloc(text.get(), more + 1));
            if (!grown) {
                rd.out_of_memory = true;
                return false;
            }
            text.release();
            text.reset(grown);
            cap = more;
        }
        ssize_t got = read(fd, text.get() + n, cap - n);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return cannot_read(path, errno);
        if (got == 0) break;
        n += size_t(got);
    }
    if (n > max_file) return too_large(path);
    *len = n;
    return true;
}

// Whether `st` is /dev/null, which a "--config=/dev/null" names to read
// no file: the one device that is read, as an empty file.
bool is_null_device(const struct stat &st) {
    struct stat null_st;
    return S_ISCHR(st.st_mode) && stat("/dev/null", &null_st) == 0 && S_ISCHR(null_st.st_mode) &&
           st.st_rdev == null_st.st_rdev;
}

// Opens `path` for reading if it is a regular file, checked before it is
// opened, so that a FIFO or a terminal never blocks the call, and again
// once it is open, so that nothing else has taken its place. -1 after a
// message (or with rd.out_of_memory) otherwise; *empty for /dev/null,
// which is not opened.
int open_regular(const char *path, struct stat *st, bool *empty) {
    *empty = false;
    if (stat(path, st) != 0) {
        cannot_read(path, errno);
        return -1;
    }
    if (is_null_device(*st)) {
        *empty = true;
        return -1;
    }
    if (!S_ISREG(st->st_mode)) {
        not_regular(path);
        return -1;
    }
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        cannot_read(path, errno);
        return -1;
    }
    struct stat opened;
    if (fstat(fd, &opened) != 0) {
        int err = errno;
        close(fd);
        cannot_read(path, err);
        return -1;
    }
    if (!S_ISREG(opened.st_mode)) {
        close(fd);
        not_regular(path);
        return -1;
    }
    // Another regular file put in its place between the two looks: the
    // one that was judged is gone.
    if (opened.st_dev != st->st_dev || opened.st_ino != st->st_ino) {
        close(fd);
        cannot_read(path, EAGAIN);
        return -1;
    }
    *st = opened;
    return fd;
}

// Turns the text of file `f` into arguments: an option line gives one
// or two, and the items join, escaped, into one "-o" argument that
// stands where the first item line stands.
bool split_file(reading &rd, const frame &f, char *text, size_t n, file_args &fa) {
    if (std::memchr(text, '\0', n)) {
        vantok_impl::shown p(f.path);
        fuse_log(FUSE_LOG_ERR, "fuse: '%.*s' holds a NUL byte\n", p.n, p.p);
        return false;
    }
    size_t options = 0, items = 0, item_bytes = 0;
    line l;
    line_reader count{text, n, f.path};
    int more;
    while ((more = count.next(&l)) > 0) {
        if (inline_hash(l)) {
            vantok_impl::shown p(f.path);
            fuse_log(FUSE_LOG_WARNING, "fuse: %.*s:%d: '#' after a blank is part of the value\n",
                     p.n, p.p, l.no);
        }
        if (l.text[0] == '-') {
            options += split_at(l) < l.len ? 2 : 1;
        } else if (f.arg_lines) {
            options++;
        } else {
            items++;
            item_bytes += l.len + specials(l) + 1; // with its ','
        }
    }
    if (more < 0) return false;
    size_t total = options + (items > 0);
    fa.argv = static_cast<char **>(std::malloc((total + 1) * sizeof(char *)));
    fa.lines = static_cast<int *>(std::malloc((total + 1) * sizeof(int)));
    if (!fa.argv || !fa.lines) {
        rd.out_of_memory = true;
        return false;
    }
    char *w = nullptr;
    if (items) {
        fa.item_lines = static_cast<int *>(std::malloc(items * sizeof(int)));
        fa.items = static_cast<char *>(std::malloc(2 + item_bytes + 1));
        if (!fa.item_lines || !fa.items) {
            rd.out_of_memory = true;
            return false;
        }
        std::memcpy(fa.items, "-o", 2);
        w = fa.items + 2;
    }
    // Cutting a line writes only behind the reader, which has passed it.
    line_reader cut{text, n, f.path};
    int k = 0;
    while (cut.next(&l) > 0) {
        if (l.text[0] != '-' && f.arg_lines) {
            l.text[l.len] = '\0';
            fa.lines[fa.argc] = l.no;
            fa.argv[fa.argc++] = l.text;
            continue;
        }
        if (l.text[0] != '-') {
            if (fa.items_at < 0) {
                fa.items_at = fa.argc;
                fa.lines[fa.argc] = l.no;
                fa.argv[fa.argc++] = fa.items;
            }
            if (k) *w++ = ',';
            w = vantok_impl::escape_item(w, l.text, l.len);
            fa.item_lines[k++] = l.no;
            continue;
        }
        size_t at = split_at(l);
        l.text[l.len] = '\0';
        fa.lines[fa.argc] = l.no;
        fa.argv[fa.argc++] = l.text;
        if (at == l.len) continue;
        l.text[at] = '\0';
        while (is_blank(l.text[++at])) {
        }
        fa.lines[fa.argc] = l.no;
        fa.argv[fa.argc++] = l.text + at;
    }
    if (w) *w = '\0';
    fa.argv[fa.argc] = nullptr;
    return true;
}

// The path of the file that `from` names as `value`: as written, unless
// a file names it by a relative path, which is then the directory of the
// path by which that file was named (not of a symlink's target), a '/',
// and the path as written.
char *path_of(const frame *from, const char *value) {
    if (!from || value[0] == '/') return strdup(value);
    const char *slash = std::strrchr(from->path, '/');
    const char *dir = slash ? from->path : ".";
    size_t dir_len = slash ? size_t(slash - from->path) : 1, v = std::strlen(value);
    auto p = static_cast<char *>(std::malloc(dir_len + 1 + v + 1));
    if (!p) return nullptr;
    std::memcpy(p, dir, dir_len);
    p[dir_len] = '/';
    std::memcpy(p + dir_len + 1, value, v + 1);
    return p;
}

bool read_source(reading &rd, const source &s);

// Reads the file that `value`, on line `line` of `from` (or on the
// command line), names, and reads what it gives in its place.
bool read_file(reading &rd, const frame *from, int line, const char *value, bool arg_lines) {
    owned<char> path(path_of(from, value));
    if (!path) {
        rd.out_of_memory = true;
        return false;
    }
    struct stat st;
    bool empty;
    int fd = open_regular(path.get(), &st, &empty);
    if (fd < 0 && !empty) return false;
    for (const frame *f = from; f; f = f->parent) {
        if (f->dev == st.st_dev && f->ino == st.st_ino) {
            if (fd >= 0) close(fd);
            vantok_impl::shown p(from->path), v(value);
            fuse_log(FUSE_LOG_ERR, "fuse: %.*s:%d: '%.*s' is already being read\n", p.n, p.p, line,
                     v.n, v.p);
            return false;
        }
    }
    if (from && from->depth == max_depth) {
        if (fd >= 0) close(fd);
        vantok_impl::shown p(from->path);
        fuse_log(FUSE_LOG_ERR, "fuse: %.*s:%d: files nest more than %d deep\n", p.n, p.p, line,
                 max_depth);
        return false;
    }
    owned<char> text;
    size_t n = 0;
    if (!empty) {
        bool ok = read_all(rd, fd, st, path.get(), text, &n);
        close(fd);
        if (!ok) return false;
        if (n > max_file - rd.total) return too_much(from, line, path.get());
        rd.total += n;
    }
    char *start = text.get();
    // A byte-order mark that an editor wrote is no part of the first line.
    if (n >= 3 && std::memcmp(start, "\xef\xbb\xbf", 3) == 0) {
        start += 3;
        n -= 3;
    }
    uint32_t origin = 0;
    if (rd.book && !(origin = rd.book->add(path.get()))) {
        rd.out_of_memory = true;
        return false;
    }
    frame f = {from,   path.get(), st.st_dev, st.st_ino, from ? from->depth + 1 : 1,
               origin, arg_lines};
    file_args fa;
    if (n && !split_file(rd, f, start, n, fa)) return false;
    return read_source(rd,
                       {fa.argv, 0, fa.argc, &f, fa.lines, fa.items_at, fa.item_lines, nullptr});
}

// The file's line of argument `i`, or of item `item` of it.
int line_of(const source &s, int i, int item) {
    if (!s.file) return 0;
    return i == s.items_at ? s.item_lines[item] : s.lines[i];
}

// The place of argument `i` of `s`, or of its item `item` (-1: none).
place place_of(const source &s, int i, int item = -1) {
    if (s.file) return {s.file->origin, uint32_t(line_of(s, i, item < 0 ? 0 : item))};
    if (!s.pl) return {};
    return item < 0 ? s.pl->of(i) : s.pl->item(i, size_t(item));
}

bool missing_after(const source &s, int i) {
    vantok_impl::shown a(s.argv[i]);
    if (s.file) {
        vantok_impl::shown p(s.file->path);
        fuse_log(FUSE_LOG_ERR, "fuse: %.*s:%d: missing argument after '%.*s'\n", p.n, p.p,
                 s.lines[i], a.n, a.p);
    } else {
        fuse_log(FUSE_LOG_ERR, "fuse: missing argument after '%.*s'\n", a.n, a.p);
    }
    return false;
}

// The value of the first template of `templs` that matches `arg`, a
// whole option or an item, or NULL; *h says where the value is.
const char *match_templ(const char *const *templs, const char *arg, bool whole, hit *h) {
    for (const char *const *t = templs; t && *t; t++) {
        vantok_impl::stage_row row(*t);
        const char *value;
        if (row.r.whole != whole) continue;
        *h = vantok_impl::match(row.r, arg, &value);
        if (*h != hit::none) return value ? value : "";
    }
    *h = hit::none;
    return nullptr;
}

// The same over both lists, the files of options first; *arg_lines says
// which kind of file the value names.
const char *match_file(const reading &rd, const char *arg, bool whole, hit *h, bool *arg_lines) {
    const char *value = match_templ(rd.templs, arg, whole, h);
    *arg_lines = !value;
    return value ? value : match_templ(rd.arg_templs, arg, whole, h);
}

// The stage as walk() meets it, over one source.
struct file_stage {
    reading &rd;
    const source &s;

    place place_at(int i) const {
        return place_of(s, i);
    }

    bool no_list(int i) {
        // A file's options end with the file: its "-o" must not take the
        // argument that follows the file as its list.
        if (s.file) return missing_after(s, i);
        return rd.out.push_copy(s.argv[i]); // the parser says what is missing
    }

    int option(int i) {
        hit h;
        bool arg_lines;
        const char *value = match_file(rd, s.argv[i], true, &h, &arg_lines);
        if (!value) return rd.out.push_copy(s.argv[i]) ? 1 : -1;
        if (h == hit::next) {
            if (i + 1 == s.argc) {
                missing_after(s, i);
                return -1;
            }
            value = s.argv[i + 1];
            if (!value) {
                vantok_impl::null_argument(i + 1);
                return -1;
            }
        }
        return read_file(rd, s.file, line_of(s, i, 0), value, arg_lines) ? 1 + (h == hit::next)
                                                                         : -1;
    }

    // Pushes the items [kept, kept_end) of the list that argument `li`
    // holds, items [from, to) of it, with their places.
    bool push_kept(int li, const char *kept, const char *kept_end, int from, int to) {
        rd.out.cur = place_of(s, li);
        if (!rd.out.push_list(kept, size_t(kept_end - kept))) return false;
        bool placed = s.file ? li == s.items_at : s.pl && s.pl->has_items(li);
        for (int k = from; placed && k < to; k++)
            if (!rd.out.add_item(place_of(s, li, k))) return false;
        return true;
    }

    // A list with an item that names a file is cut around it: the items
    // before it as written, the file's arguments, then the items after it.
    bool list(int i, const char *list, int n) {
        vantok_impl::item_room room(list);
        if (!room.p) {
            rd.out_of_memory = true;
            return false;
        }
        int li = i + n - 1; // the argument that holds the list
        const char *p = list, *kept = nullptr, *kept_end = nullptr;
        int kept_from = 0, item = 0;
        bool cut = false;
        while (*p) {
            const char *start = p, *end;
            size_t len;
            p = vantok_impl::read_item(p, room.p, &len, &end);
            if (!len) continue;
            hit h;
            bool arg_lines;
            const char *value = match_file(rd, room.p, false, &h, &arg_lines);
            int at = item++;
            if (!value) {
                if (!kept) {
                    kept = start;
                    kept_from = at;
                }
                kept_end = end;
                continue;
            }
            if (kept && !push_kept(li, kept, kept_end, kept_from, at)) return false;
            kept = nullptr;
            cut = true;
            if (!read_file(rd, s.file, line_of(s, li, at), value, arg_lines)) return false;
        }
        if (cut) return !kept || push_kept(li, kept, kept_end, kept_from, item);
        // Nothing named a file: the list as given.
        for (int j = 0; j < n; j++) {
            rd.out.cur = place_of(s, i + j);
            if (!rd.out.push_copy(s.argv[i + j])) return false;
        }
        bool placed = s.file ? li == s.items_at : s.pl && s.pl->has_items(li);
        for (int k = 0; placed && k < item; k++)
            if (!rd.out.add_item(place_of(s, li, k))) return false;
        return true;
    }
};

bool read_source(reading &rd, const source &s) {
    file_stage stage{rd, s};
    return vantok_impl::walk(stage, rd.out, s.argv, s.first, s.argc, rd.done);
}

// Whether a template can name a file: it ends in its only conversion, %s.
bool names_a_file(const char *templ) {
    vantok_impl::stage_row row(templ);
    const vantok_impl::row &r = row.r;
    return std::strcmp(templ + r.len + (r.how == vantok_impl::form::spaced), "%s") == 0;
}

bool templs_name_files(const char *const *templs) {
    for (const char *const *t = templs; t && *t; t++) {
        if (!names_a_file(*t)) {
            fuse_log(FUSE_LOG_ERR,
                     "fuse: invalid option template '%s': a file's template ends in %%s\n", *t);
            return false;
        }
    }
    return true;
}

// The stage, with the places of `args` in *pl when it is given.
int read_files(fuse_args *args, const char *const *templs, const char *const *arg_templs,
               vantok_impl::place_list *pl) {
    if (!args) return -1;
    if (!templs_name_files(templs) || !templs_name_files(arg_templs)) return -1;
    reading rd;
    rd.templs = templs;
    rd.arg_templs = arg_templs;
    vantok_impl::place_list out_places(pl ? pl->book : nullptr);
    if (pl) {
        rd.book = pl->book;
        rd.out.places = &out_places;
    }
    int argc = args->argv && args->argc > 0 ? args->argc : 0;
    if (!rd.out.start(*args) ||
        !read_source(rd, {args->argv, 1, argc, nullptr, nullptr, -1, nullptr, pl})) {
        if (rd.out_of_memory || rd.out.out_of_memory)
            fuse_log(FUSE_LOG_ERR, "fuse: out of memory\n");
        return -1;
    }
    rd.out.hand_over(args);
    if (pl) pl->take(out_places);
    return 0;
}

} // namespace

int vantok_impl::read_files_stage(fuse_args *args, const char *const *templs,
                                  const char *const *arg_templs, place_list *pl) {
    return read_files(args, templs, arg_templs, pl);
}

extern "C" int vantok_opt_read_files(fuse_args *args, const char *const *templs) {
    return read_files(args, templs, nullptr, nullptr);
}

extern "C" int vantok_opt_read_arg_files(fuse_args *args, const char *const *templs) {
    return read_files(args, nullptr, templs, nullptr);
}
