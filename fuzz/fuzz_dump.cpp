// fuzz_dump.cpp - the dump's round trip: a command line parsed into a
// record that starts from its defaults, written as VANTOK_DUMP_LINES and
// VANTOK_DUMP_OPTS, and read back into a fresh copy of the defaults, gives
// the same record, field by field and bit by bit. The table sets each
// field through one documented entry, one of them with both spellings,
// and no template matches another's arguments. The same command line is
// judged by vantok_opt_check_rules against a model of "given". The
// input's first byte picks the dump's flags; the rest, split on NUL, is
// argv.
#include "model.h"

#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>

using model::check;
using model::event;

namespace {

struct rt {
    unsigned port;
    char *name;
    char *pass;
    uint64_t size;
    double wait;
    int sync;
    int mode;
    int ro;
    int n;
    long lim;
    unsigned perm;
    unsigned mask;
    double ratio;
    float scale;
    char *host;
};

const rt defaults = {8080, nullptr, nullptr, uint64_t(64) << 20, 1.5, 0, 1, 0, 0, -3, 0755, 0,
                     0.5,  1.0f,    nullptr};

// clang-format off
const fuse_opt rows[] = {
    VANTOK_OPT_BOTH(rt, "port=%u", port),
    VANTOK_OPT(rt, "name=%s", name),
    VANTOK_OPT(rt, "pass=%{secret}", pass),
    VANTOK_OPT(rt, "size=%{size}", size),
    VANTOK_OPT(rt, "--wait=%{seconds}", wait),
    VANTOK_OPT(rt, "sync=%{bool}", sync),
    VANTOK_OPT(rt, "mode=%{slow|fast}", mode),
    VANTOK_OPT_SET(rt, "ro", ro, 1),
    VANTOK_OPT(rt, "-n %{int:-5..5}", n),
    VANTOK_OPT(rt, "lim=%ld", lim),
    VANTOK_OPT(rt, "perm=%o", perm),
    VANTOK_OPT(rt, "mask=%x", mask),
    VANTOK_OPT(rt, "ratio=%lf", ratio),
    VANTOK_OPT(rt, "--scale=%f", scale),
    VANTOK_OPT(rt, "-h %s", host),
    FUSE_OPT_END,
};
const vantok_opt_doc docs[] = {
    VANTOK_OPT_DOC_BOTH("port=%u", "N", "port"),
    {"name=%s",           nullptr, "name"},
    {"pass=%{secret}",    nullptr, "password"},
    {"size=%{size}",      nullptr, "cache size"},
    {"--wait=%{seconds}", nullptr, "wait"},
    {"sync=%{bool}",      nullptr, "sync"},
    {"mode=%{slow|fast}", nullptr, "mode"},
    {"ro",                nullptr, "read-only"},
    {"-n %{int:-5..5}",   "N",     "level"},
    {"lim=%ld",           nullptr, "limit"},
    {"perm=%o",           nullptr, "permissions"},
    {"mask=%x",           nullptr, "mask"},
    {"ratio=%lf",         nullptr, "ratio"},
    {"--scale=%f",        nullptr, "scale"},
    {"-h %s",             "HOST",  "host"},
    VANTOK_OPT_DOC_END,
};

// Rules whose templates take no next argument and name no bool, so that
// "given" is what the reading of the list says; with a fixed value, and
// one spelling of a two-spelling entry, which the other never gives.
const vantok_opt_rule rules[] = {
    {VANTOK_RULE_REQUIRED,  "name=%s",        nullptr},
    {VANTOK_RULE_REQUIRES,  "pass=%{secret}", "name=%s"},
    {VANTOK_RULE_EXCLUSIVE, "size=%{size}",   "--wait=%{seconds}"},
    {VANTOK_RULE_REQUIRES,  "mode=fast",      "port=%u"},
    {0, nullptr, nullptr},
};
// clang-format on

const char *const config_templs[] = {"--config=%s", nullptr};

// Whether the reading of a list gives `templ` as the rules judge it: a
// template with a conversion by any argument it matches, whatever its
// value; one with a fixed value when the last value written for that
// option is that value.
bool given(const std::vector<event> &events, const char *templ) {
    const std::string t = templ;
    if (t.find('%') != std::string::npos) {
        for (const event &e : events)
            if (model::matches(templ, e)) return true;
        return false;
    }
    size_t eq = t.find('=');
    if (eq == std::string::npos) {
        for (const event &e : events)
            if (model::matches(templ, e)) return true;
        return false;
    }
    const std::string option = t.substr(0, eq + 1);
    bool last = false;
    for (const event &e : events)
        if (e.k == (t[0] == '-' ? model::whole : model::item) &&
            e.text.compare(0, option.size(), option) == 0)
            last = e.text == t;
    return last;
}

// A rule's template as its message names it.
std::string rule_name(const char *templ) {
    std::string t = templ;
    size_t pct = t.find('%');
    if (pct != std::string::npos) {
        t.resize(pct);
        while (!t.empty() && (t.back() == '=' || t.back() == ' '))
            t.pop_back();
    }
    return (templ[0] == '-' ? "" : "-o ") + t;
}

void check_rules(const fuse_args &args) {
    const std::vector<event> events = model::read(args).events;
    std::vector<std::string> want;
    for (const vantok_opt_rule *r = rules; r->kind; r++) {
        bool a = given(events, r->templ), b = r->other && given(events, r->other);
        if (r->kind == VANTOK_RULE_REQUIRED && !a)
            want.push_back("fuse: option '" + rule_name(r->templ) + "' is required\n");
        if (r->kind == VANTOK_RULE_EXCLUSIVE && a && b)
            want.push_back("fuse: options '" + rule_name(r->templ) + "' and '" +
                           rule_name(r->other) + "' cannot be given together\n");
        if (r->kind == VANTOK_RULE_REQUIRES && a && !b)
            want.push_back("fuse: option '" + rule_name(r->templ) + "' needs '" +
                           rule_name(r->other) + "'\n");
    }
    std::vector<std::string> lines;
    model::log_lines() = &lines;
    fuse_set_log_func(model::record_log);
    int rc = vantok_opt_check_rules(&args, rules);
    fuse_set_log_func(nullptr);
    model::log_lines() = nullptr;
    check(rc == (want.empty() ? 0 : -1), "the rules' result as the model says");
    check(lines == want, "one message per broken rule, in rule order");
}

void release(rt &r) {
    std::free(r.name);
    std::free(r.pass);
    std::free(r.host);
}

// Whether a string field's line, its form `before` then its value,
// reads back from a config file as it was written.
bool fits_a_line(const char *before, const char *value) {
    if (!value) return true;
    const std::string line = std::string(before) + value;
    const char *s = line.c_str();
    size_t n = line.size();
    if (std::strpbrk(s, "\n\r")) return false;
    if (n && (s[0] == ' ' || s[0] == '\t' || s[n - 1] == ' ' || s[n - 1] == '\t')) return false;
    for (size_t i = 1; i < n; i++)
        if (s[i] == '#' && (s[i - 1] == ' ' || s[i - 1] == '\t')) return false;
    return true;
}

// The words of one line as a POSIX shell splits them, for the quoting
// that the dump writes: plain bytes, single quotes, and a backslash
// between them for a quote.
bool shell_words(const std::string &line, std::vector<std::string> &words) {
    std::string cur;
    bool in_word = false;
    for (size_t i = 0; i < line.size(); i++) {
        char c = line[i];
        if (c == '\'') {
            size_t end = line.find('\'', i + 1);
            if (end == std::string::npos) return false;
            cur += line.substr(i + 1, end - i - 1);
            i = end;
            in_word = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            cur += line[++i];
            in_word = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (in_word) words.push_back(cur);
            cur.clear();
            in_word = false;
        } else {
            cur += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(cur);
    return true;
}

bool same_string(const char *a, const char *b) {
    return (!a && !b) || (a && b && std::strcmp(a, b) == 0);
}

// Reads `argv` into a fresh copy of the defaults and checks that it gives
// `want`: every field with a text as it stands there, bit for bit, the
// secret only when it was written, and every other field its default.
void check_read_back(std::vector<std::string> argv, const rt &want, bool secrets, bool files,
                     const char *what) {
    std::vector<char *> ptrs;
    for (std::string &a : argv)
        ptrs.push_back(&a[0]);
    ptrs.push_back(nullptr);
    fuse_args args = {int(argv.size()), ptrs.data(), 0};
    check(!files || vantok_opt_read_files(&args, config_templs) == 0, what);
    rt back = defaults;
    check(fuse_opt_parse(&args, &back, rows, nullptr) == 0, what);
    check(args.argc == 1, "nothing of the dump is left over");
    for (const fuse_opt *o = rows; o->templ; o++) {
        char *text = nullptr;
        check(vantok_opt_value_text(o, &want, &text) == 0, "a value text");
        const rt &expect = text ? want : defaults;
        std::free(text);
        const size_t off = size_t(o->offset);
        if (off == offsetof(rt, name) || off == offsetof(rt, host)) {
            check(
                same_string(
                    *reinterpret_cast<char *const *>(reinterpret_cast<const char *>(&expect) + off),
                    *reinterpret_cast<char *const *>(reinterpret_cast<const char *>(&back) + off)),
                what);
        } else if (off == offsetof(rt, pass)) {
            check(same_string(secrets ? expect.pass : defaults.pass, back.pass), what);
        } else {
            size_t width = off == offsetof(rt, size) || off == offsetof(rt, wait) ||
                                   off == offsetof(rt, ratio) || off == offsetof(rt, lim)
                               ? 8
                               : 4;
            check(std::memcmp(reinterpret_cast<const char *>(&expect) + off,
                              reinterpret_cast<const char *>(&back) + off, width) == 0,
                  what);
        }
    }
    release(back);
    fuse_opt_free_args(&args);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const unsigned flags = size && (data[0] & 1) ? VANTOK_DUMP_SECRETS : 0;
    model::input in;
    if (size)
        model::split_args(data + 1, size - 1, in);
    else
        in.finish();
    if (in.args.argc == 0 || in.null_program) return 0;

    check_rules(in.args);

    rt r = defaults;
    std::vector<std::string> lines;
    model::log_lines() = &lines;
    fuse_set_log_func(model::record_log);
    int rc = fuse_opt_parse(&in.args, &r, rows, nullptr);
    fuse_set_log_func(nullptr);
    model::log_lines() = nullptr;
    fuse_opt_free_args(&in.args);
    if (rc != 0) {
        release(r);
        return 0;
    }

    const vantok_record records[] = {
        {nullptr, rows,    docs,    &r     },
        {nullptr, nullptr, nullptr, nullptr},
    };
    const void *const defs[] = {&defaults, nullptr};

    // LINES, through a file that vantok_opt_read_files reads.
    int fd = memfd_create("vantok-dump", MFD_CLOEXEC);
    check(fd >= 0, "a memfd");
    FILE *out = fdopen(dup(fd), "w");
    check(out != nullptr, "a stream");
    int dumped = vantok_opt_dump(out, VANTOK_DUMP_LINES, records, defs, flags);
    std::fclose(out);
    bool secret_written = (flags & VANTOK_DUMP_SECRETS) != 0;
    // "-h HOST" splits at its first blank, and the blanks after it go.
    // Read back, the host is the next argument: never an "-o" list nor
    // the end of the options.
    bool fits =
        fits_a_line("name=", r.name) && fits_a_line("-h ", r.host) &&
        !(r.host && (r.host[0] == ' ' || r.host[0] == '\t')) &&
        !(r.host && (std::strncmp(r.host, "-o", 2) == 0 || std::strcmp(r.host, "--") == 0)) &&
        (!secret_written || fits_a_line("pass=", r.pass));
    check(dumped == (fits ? 0 : -1), "LINES fails exactly for a value no line can hold");
    // The file stage reads every match of its own, whatever option comes
    // before it: a host that names a file, or that is an "-o", is read
    // as one, and so matches another's template.
    bool names_a_file =
        r.host && (std::strncmp(r.host, "--config=", 9) == 0 || std::strncmp(r.host, "-o", 2) == 0);
    if (dumped == 0 && !names_a_file) {
        std::string path = "--config=/proc/self/fd/" + std::to_string(fd);
        check_read_back({"rt", path}, r, secret_written, true, "LINES reads back");
    } else if (dumped != 0) {
        check(lseek(fd, 0, SEEK_END) == 0, "a failed dump writes nothing");
    }
    close(fd);

    // OPTS, split as a shell splits it.
    char *buf = nullptr;
    size_t len = 0;
    out = open_memstream(&buf, &len);
    check(out != nullptr, "a stream");
    dumped = vantok_opt_dump(out, VANTOK_DUMP_OPTS, records, defs, flags);
    std::fclose(out);
    // One line of words: no value with a line end.
    auto one_line = [](const char *v) { return !v || !std::strpbrk(v, "\n\r"); };
    fits = one_line(r.name) && one_line(r.host) && (!secret_written || one_line(r.pass));
    check(dumped == (fits ? 0 : -1), "OPTS fails exactly for a value with a line end");
    std::string text(buf, len);
    std::free(buf);
    if (dumped == 0) {
        check(!text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1,
              "OPTS writes one line");
        std::vector<std::string> words = {"rt"};
        check(shell_words(text, words), "OPTS quotes every word");
        check_read_back(words, r, secret_written, false, "OPTS reads back");
    } else {
        check(text.empty(), "a failed dump writes nothing");
    }

    release(r);
    return 0;
}
