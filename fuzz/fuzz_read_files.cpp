// fuzz_read_files.cpp - vantok_opt_read_files on any command line and any
// file. The input's first two bytes (little-endian) say how many bytes
// follow for the file "a"; the rest, split on NUL, is argv. The target
// works in a directory of its own, beside "a": "b", a directory "d", "d/c"
// naming "../b" and "e" naming "a" again. The result, the output list and
// the message must be what a reading of the documented rules, written
// here apart from the library, says, after a warning for each line that
// holds a '#' after a blank.
#include "model.h"

#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using model::check;

namespace {

// The reading does not consult these templates: read_args and named() spell out the same three
// forms by hand, so a change here needs the same change there.
const char *const templs[] = {"--config=%s", "-F %s", "config=%s", nullptr};

// The name is relative, so the work directory must be the current one. Mode "wb" truncates, which
// keeps a longer "a" of an earlier input from leaving its tail behind.
void write_file(const char *name, const std::string &content) {
    FILE *f = std::fopen(name, "wb");
    check(f != nullptr, "the target can write its files");
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
}

// A directory of files to read, made once per process, and made the
// current one during each input so that the command line can name them;
// libFuzzer's own paths are relative to the directory it started in.
struct work_dir {
    std::string path, started;
    work_dir() {
        char cwd[PATH_MAX];
        check(getcwd(cwd, sizeof cwd) != nullptr, "the target knows where it started");
        started = cwd;
        const char *tmp = std::getenv("TMPDIR");
        path = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantok_fuzz_files_XXXXXX";
        check(mkdtemp(&path[0]) != nullptr && chdir(path.c_str()) == 0, "a directory to work in");
        char real[PATH_MAX];
        check(getcwd(real, sizeof real) != nullptr, "the target knows where it works");
        // getcwd gives the path with symbolic links resolved. read_file compares realpath results
        // with it by prefix, which would fail if TMPDIR led through a link.
        path = real;
        // As a file this gives "-v" and then "-ox=1\,2": the comma of an item line belongs to its
        // value and is escaped, while the empty line and the comment give nothing.
        write_file("b", "-v\nx=1,2\n\n# b\n");
        check(mkdir("d", 0700) == 0, "a directory to read");
        write_file("d/c", "-o ro,config=../b\n");
        // Closes a loop when "a" names "e", so that the check for a file already being read can be
        // reached.
        write_file("e", "--config=a\n");
        leave();
    }
    // Runs for the static object at normal exit. The path is absolute, so the current directory
    // does not matter, and the error_code overload reports a failure without throwing.
    ~work_dir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    void enter() const {
        check(chdir(path.c_str()) == 0, "into the work directory");
    }
    void leave() const {
        check(chdir(started.c_str()) == 0, "back where the target started");
    }
};

// An argument that a file's line gives, with the lines of the items it
// holds when it is the file's items joined.
struct arg {
    std::string text;
    // Counts from 1 in a file; 0 for a command line argument, whose messages carry no position.
    int line;
    std::vector<int> item_lines;
};

// One file being read, linked to the one that named it. The frames are locals of nested read_file
// calls, so a parent outlives its children and nothing is freed.
struct file_frame {
    const file_frame *parent;
    std::string path, real;
    int depth;
};

// The reading: the output list it expects, or the one message of a failure.
struct reader {
    std::string home; // the target's directory, as realpath gives it
    std::vector<std::string> out;
    // `done` is shared by the command line and the files: a "--" inside a file also ends the
    // options of whatever is read after it. `outside` marks an input that is given up, with no
    // message set.
    bool done = false, outside = false;
    std::string message;
    std::vector<std::string> warnings; // logged as the files are read
    size_t total = 0;                  // bytes of every reading so far

    // Returns false so that a caller can set the message and stop in one statement. Callers pass
    // the false straight up, which is why there is only one message.
    bool fail(const std::string &m) {
        message = "fuse: " + m + "\n";
        return false;
    }
    static std::string at(const file_frame *f, int line) {
        return model::shown(f->path) + ":" + std::to_string(line) + ": ";
    }

    // What `f`'s text gives as arguments, or a failure.
    bool file_args(const file_frame &f, const std::string &text, std::vector<arg> &args) {
        const std::string path = model::shown(f.path);
        // Comes before any line is looked at, so a file with a NUL gives no '#' warnings.
        if (text.find('\0') != std::string::npos) return fail("'" + path + "' holds a NUL byte");
        std::vector<std::string> lines;
        std::vector<bool> ended;
        size_t start = 0;
        while (start < text.size()) {
            size_t nl = text.find('\n', start);
            lines.push_back(
                text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
            ended.push_back(nl != std::string::npos);
            start = nl == std::string::npos ? text.size() : nl + 1;
        }
        // An index, not a pointer, because args may reallocate as it grows. The file's item lines
        // all join one "-o" argument, placed where the first of them stood: "ro", "-v", "x=1,2"
        // give "-oro,x=1\,2" and then "-v".
        int items_at = -1;
        for (size_t n = 0; n < lines.size(); n++) {
            std::string l = lines[n];
            int no = int(n + 1);
            // Only a '\r' before a newline is part of the line end; one that ends a last line
            // without a newline stays in the text.
            if (ended[n] && !l.empty() && l.back() == '\r') l.pop_back();
            // Measured before blanks are trimmed and comments skipped, so an overlong comment
            // fails too. Exactly 65536 bytes still pass.
            if (l.size() > (1u << 16)) return fail(at(&f, no) + "line too long");
            size_t b = l.find_first_not_of(" \t");
            if (b == std::string::npos || l[b] == '#') continue;
            l = l.substr(b, l.find_last_not_of(" \t") - b + 1);
            for (size_t h = 1; h < l.size(); h++)
                if (l[h] == '#' && (l[h - 1] == ' ' || l[h - 1] == '\t')) {
                    warnings.push_back("fuse: " + at(&f, no) +
                                       "'#' after a blank is part of the value\n");
                    break;
                }
            if (l[0] != '-') {
                if (items_at < 0) {
                    items_at = int(args.size());
                    args.push_back({"-o", no, {}});
                } else {
                    args[size_t(items_at)].text += ",";
                }
                // Escaping makes the line read back as exactly one item, which keeps item_lines in
                // step with the items read_list counts.
                args[size_t(items_at)].text += model::escape_item(l);
                args[size_t(items_at)].item_lines.push_back(no);
                continue;
            }
            size_t blank = l.find_first_of(" \t");
            // An '=' before the first blank means the value has begun, so "--config=my file" stays
            // one argument, while "-o ro,config=../b" becomes "-o" and "ro,config=../b".
            if (blank == std::string::npos || l.substr(0, blank).find('=') != std::string::npos) {
                args.push_back({l, no, {}});
            } else {
                args.push_back({l.substr(0, blank), no, {}});
                args.push_back({l.substr(l.find_first_not_of(" \t", blank)), no, {}});
            }
        }
        return true;
    }

    bool read_file(const file_frame *from, int line, const std::string &value) {
        std::string path = value;
        // A relative name is taken from the naming file's directory: "../b" in "d/c" becomes
        // "d/../b". An empty value is allowed here, since value[0] is then the terminating NUL,
        // and leaves the directory itself as the path.
        if (from && value[0] != '/') {
            size_t slash = from->path.rfind('/');
            path = (slash == std::string::npos ? "." : from->path.substr(0, slash)) + "/" + value;
        }
        // Only the target's own files are read: not /dev/zero, nor a
        // terminal that would wait for input.
        char real[PATH_MAX];
        // A path that does not resolve goes on to stat, which supplies the error. The work
        // directory itself counts as outside, because its real path lacks the slash that ends
        // `home`.
        if (realpath(path.c_str(), real) && std::string(real).compare(0, home.size(), home) != 0) {
            outside = true;
            return false;
        }
        struct stat st;
        if (stat(path.c_str(), &st) != 0)
            return fail("cannot read '" + model::shown(path) + "': " + std::strerror(errno));
        if (!S_ISREG(st.st_mode)) return fail("'" + model::shown(path) + "' is not a regular file");
        FILE *f = std::fopen(path.c_str(), "rb");
        if (!f) return fail("cannot read '" + model::shown(path) + "': " + std::strerror(errno));
        check(realpath(path.c_str(), real) != nullptr, "an open file has a real path");
        // Only the files still open above this one are compared, by real path, so "d/../b" and "b"
        // are the same file. Naming one file twice in a row is no loop.
        for (const file_frame *p = from; p; p = p->parent) {
            if (p->real == real) {
                std::fclose(f);
                return fail(at(from, line) + "'" + model::shown(value) + "' is already being read");
            }
        }
        if (from && from->depth == 8) {
            std::fclose(f);
            return fail(at(from, line) + "files nest more than 8 deep");
        }
        std::string text;
        char buf[4096];
        size_t got;
        // Goes on at exactly 1 MiB, so that one byte more is noticed, and stops soon after it, so
        // a huge file is not read whole.
        while (text.size() <= (1u << 20) && (got = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, got);
        // Saved before fclose, which may change errno.
        int err = std::ferror(f) ? errno : 0;
        std::fclose(f);
        if (err) return fail("cannot read '" + model::shown(path) + "': " + std::strerror(err));
        if (text.size() > (1u << 20))
            return fail("'" + model::shown(path) + "' is larger than 1 MiB");
        // Every reading counts towards the 1 MiB of the whole call.
        if (total + text.size() > (1u << 20))
            return fail((from ? at(from, line) : "'" + model::shown(path) + "': ") +
                        "the files hold more than 1 MiB in all");
        // Counted before the byte order mark is dropped, and again each time a file is read: an
        // "a" of 65535 bytes fits 16 times, and the 17th reading fails.
        total += text.size();
        if (text.compare(0, 3, "\xef\xbb\xbf") == 0) text.erase(0, 3);
        file_frame frame = {from, path, real, from ? from->depth + 1 : 1};
        std::vector<arg> args;
        // The whole file is split before any argument is acted on, so its own warnings precede
        // those of files it names, and a bad last line fails before any of them is opened.
        return file_args(frame, text, args) && read_args(args, 0, &frame);
    }

    // Takes the item unescaped, so "config=x\,y" names the file "x,y".
    static bool named(const std::string &item, std::string *value) {
        if (item.compare(0, 7, "config=") != 0) return false;
        *value = item.substr(7);
        return true;
    }

    // A list: the items that name a file cut it.
    bool read_list(const std::vector<arg> &args, size_t i, const std::string &list, size_t given,
                   const file_frame *file) {
        std::string item, segment;
        // raw_start is where the current item begins as written; k counts the non-empty items, the
        // index into item_lines.
        size_t raw_start = 0, k = 0;
        bool cut = false, in_segment = false;
        size_t seg_start = 0, seg_end = 0;
        // Runs one step past the last byte, so the end of the list closes an item as a ',' does.
        for (size_t p = 0; p <= list.size(); p++) {
            if (p < list.size() && list[p] != ',') {
                // A backslash takes the next byte literally, even a ','; as the last byte of the
                // list it stands for itself.
                if (list[p] == '\\' && p + 1 < list.size()) p++;
                item += list[p];
                continue;
            }
            // The item ends at p, as written from raw_start.
            if (!item.empty()) {
                std::string value;
                int line =
                    file ? (args[i].item_lines.empty() ? args[i].line : args[i].item_lines[k]) : 0;
                k++;
                if (named(item, &value)) {
                    // The items before the file go out first, so its options land in their place:
                    // "ro,config=b,rw" gives "-oro", what "b" holds, then "-orw".
                    if (in_segment)
                        out.push_back("-o" + list.substr(seg_start, seg_end - seg_start));
                    in_segment = false;
                    cut = true;
                    if (!read_file(file, line, value)) return false;
                } else {
                    if (!in_segment) seg_start = raw_start;
                    in_segment = true;
                    // The segment is cut from the list as written, which keeps escapes and any
                    // empty items between its first and last item.
                    seg_end = p;
                }
            }
            item.clear();
            raw_start = p + 1;
        }
        // With no file named, the original arguments pass unchanged, "-o" and its list still apart
        // if they came so.
        if (!cut) {
            for (size_t j = 0; j < given; j++)
                out.push_back(args[i + j].text);
        } else if (in_segment) {
            out.push_back("-o" + list.substr(seg_start, seg_end - seg_start));
        }
        return true;
    }

    bool missing(const std::vector<arg> &args, size_t i, const file_frame *file) {
        return fail((file ? at(file, args[i].line) : "") + "missing argument after '" +
                    model::shown(args[i].text) + "'");
    }

    // `first` is 1 for the command line, to pass over the program name, and 0 for a file, which
    // has none.
    bool read_args(const std::vector<arg> &args, size_t first, const file_frame *file) {
        for (size_t i = first; i < args.size(); i++) {
            const std::string &a = args[i].text;
            if (done || a.size() < 2 || a[0] != '-') {
                out.push_back(a);
            } else if (a == "--") {
                done = true;
                out.push_back(a);
            } else if (a[1] == 'o' && a.size() == 2) {
                if (i + 1 == args.size()) {
                    // A last "-o" without a list is an error in a file but is kept on the command
                    // line; a last "-F" fails in both.
                    if (file) return missing(args, i, file);
                    out.push_back(a);
                    continue;
                }
                if (!read_list(args, i, args[i + 1].text, 2, file)) return false;
                i++;
            } else if (a[1] == 'o') {
                if (!read_list(args, i, a.substr(2), 1, file)) return false;
            } else if (a.compare(0, 9, "--config=") == 0) {
                if (!read_file(file, args[i].line, a.substr(9))) return false;
            } else if (a == "-F") {
                if (i + 1 == args.size()) return missing(args, i, file);
                if (!read_file(file, args[i].line, args[i + 1].text)) return false;
                i++;
            } else if (a.compare(0, 2, "-F") == 0) {
                if (!read_file(file, args[i].line, a.substr(2))) return false;
            } else {
                out.push_back(a);
            }
        }
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const work_dir dir;
    dir.enter();
    // Bytes 05 00 ask for 5 bytes of file. A length beyond the input is cut to what is left, and
    // argv is then empty.
    size_t file_len = size >= 2 ? std::min<size_t>(data[0] | size_t(data[1]) << 8, size - 2) : 0;
    size_t skip = size >= 2 ? 2 : size;
    write_file("a", std::string(reinterpret_cast<const char *>(data + skip), file_len));
    model::input in;
    model::split_args(data + skip + file_len, size - skip - file_len, in);
    std::vector<std::string> before = in.pieces;

    reader r;
    r.home = dir.path + "/";
    std::vector<arg> args;
    for (const std::string &p : in.pieces)
        args.push_back({p, 0, {}});
    // The reading runs before the library, so an input that leads outside the work directory
    // returns without the library opening anything.
    bool ok = r.read_args(args, 1, nullptr);
    if (r.outside) {
        dir.leave();
        return 0;
    }
    if (ok) r.out.insert(r.out.begin(), in.pieces.empty() || in.null_program ? "" : in.pieces[0]);

    std::vector<std::string> lines;
    model::log_lines() = &lines;
    fuse_set_log_func(model::record_log);
    int rc = vantok_opt_read_files(&in.args, templs);
    fuse_set_log_func(nullptr);
    model::log_lines() = nullptr;

    model::check_untouched(in, before);
    check(rc == (ok ? 0 : -1), "result as the reading says");
    std::vector<std::string> said = r.warnings;
    if (rc == 0) {
        model::check_shape(in.args, in);
        check(lines == said, "success says only its warnings");
        std::vector<std::string> out(in.args.argv, in.args.argv + in.args.argc);
        check(out == r.out, "the list as the reading says");
    } else {
        // The message comes last, since reading stops at the failure.
        said.push_back(r.message);
        check(lines == said, "the warnings and the one message the reading says");
        check(in.args.argv == (in.pieces.empty() ? nullptr : in.ptrs.data()) && !in.args.allocated,
              "failure leaves args as given");
    }
    fuse_opt_free_args(&in.args);
    dir.leave();
    return 0;
}
