// dump_test.cpp - vantok_opt_dump: the texts of one fixture table in each
// format, with and without defaults, hidden entries and secrets; the JSON
// read by a JSON parser; LINES and OPTS read back into a record that
// holds the defaults, which must then equal the record dumped; the values
// that a format cannot carry, which write nothing; and write failures.

#include "stage_support.h"

#include <vantok.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstring>

using namespace vantok_test;
using nlohmann::json;

namespace {

// Record that the fixture table fills: it has a field for each kind of conversion in myfs_opts,
// from plain numbers to sizes, durations, words and flags. A new field needs a row in myfs_opts, a
// row in myfs_docs and a place in describe, or the round trip can't notice its loss; a new char *
// field also has to join the list in release.
struct myfs {
    unsigned port;
    unsigned uid;
    char *root;
    char *password;
    uint64_t block;
    double timeout;
    int cache;
    int writeback;
    int foreground;
    int allow_other;
    int debug;
    double ratio;
    unsigned umask;
    char *name;
    // Wider than the double fields on purpose of the test data: configured stores 1e-4000L here,
    // which is too small for a double to hold.
    long double drift;
};

// The value argument matters for templates without a conversion: "-f" stores 1 in foreground. For
// a template with a conversion the value comes from the argument text, so those rows pass 0.
#define FIELD(templ, field, value)                                                                 \
    { templ, int(offsetof(myfs, field)), value }

// clang-format off
const fuse_opt myfs_opts[] = {
    FIELD("-p %u",                      port,        0),
    FIELD("--port=%u",                  port,        0),
    FIELD("uid=%u",                     uid,         0),
    FIELD("root=%s",                    root,        0),
    FIELD("password=%{secret}",         password,    0),
    FIELD("--block-size=%{size}",       block,       0),
    FIELD("timeout=%{seconds}",         timeout,     0),
    FIELD("cache=%{none|auto|always}",  cache,       0),
    FIELD("writeback=%{bool}",          writeback,   0),
    FIELD("-f",                         foreground,  1),
    FIELD("allow_other",                allow_other, 1),
    FIELD("debug",                      debug,       1),
    FIELD("ratio=%lf",                  ratio,       0),
    FIELD("umask=%o",                   umask,       0),
    FIELD("name=%s",                    name,        0),
    FIELD("--drift=%Lf",                drift,       0),
    FUSE_OPT_KEY("--config=%s", FUSE_OPT_KEY_DISCARD),
    FUSE_OPT_END
};

// Not in table order, as docs may be; --port joins -p, which names the entry.
const vantok_opt_doc myfs_docs[] = {
    {"-p %u",                     "PORT", "port to listen on"},
    {"--port=%u",                 nullptr, nullptr},
    {"root=%s",                   "DIR",  "directory to serve"},
    {"uid=%u",                    "UID",  "owner of every file"},
    {"password=%{secret}",        nullptr, "the share's password"},
    {"--block-size=%{size}",      nullptr, "size of a block"},
    {"timeout=%{seconds}",        nullptr, "how long a lookup may take"},
    {"cache=%{none|auto|always}", nullptr, "when to cache"},
    {"writeback=%{bool}",         nullptr, "cache writes"},
    {"-f",                        nullptr, "stay in the foreground"},
    {"allow_other",               nullptr, "let other users in"},
    {"debug",                     nullptr, ""},
    {"ratio=%lf",                 nullptr, "read-ahead ratio"},
    {"umask=%o",                  nullptr, "mask of permissions"},
    {"name=%s",                   nullptr, "name of the share"},
    {"--drift=%Lf",               nullptr, "clock drift"},
    {"--config=%s",               "FILE", "read options from FILE"},
    VANTOK_OPT_DOC_END
};
// clang-format on

char default_root[] = "/";
// These are writable arrays because the record's fields are char *, which a string literal can't
// initialize in C++. They have static storage, so records may point at them but must not free
// them.
char empty[] = "";
char my_photos[] = "/srv/my photos";
char hunter2[] = "hunter2";

// Baseline for the "(default)" marks and the starting record of read_back. Calls return the same
// string pointers, which release relies on. Fields not set here are zero or null, and the three
// flags need to stay 0: a flag that is off has no text in LINES or OPTS, so a default of 1 could
// not be turned off by reading a dump back.
myfs defaults() {
    myfs d{};
    d.port = 22;
    d.root = default_root;
    d.password = empty;
    d.block = 4096;
    d.timeout = 30;
    d.cache = 1;
    d.writeback = 1;
    d.ratio = 0.5;
    d.umask = 022;
    return d;
}

// Leaves uid, writeback, umask, allow_other and name at their defaults, so a dump of it has
// entries of both sorts. The other values exercise the text forms: 1 << 20 is written as 1M, 5400
// seconds as 90m, and cache 2 as "always", the third word counted from 0.
myfs configured() {
    myfs c = defaults();
    c.port = 2222;
    c.root = my_photos;
    c.password = hunter2;
    c.block = 1 << 20;
    c.timeout = 5400;
    c.cache = 2;
    c.foreground = 1;
    c.debug = 1;
    c.ratio = 0.1;
    c.drift = 1e-4000L;
    return c;
}

// What vantok_opt_dump writes to a stream of its own, and its result.
std::string dump(int format, const vantok_record *records, const void *const *defs, unsigned flags,
                 int *rc) {
    char *buf = nullptr;
    size_t size = 0;
    // The stream owns a growing buffer and reports it through buf and size, which are dependable
    // only after a flush or a close.
    FILE *out = open_memstream(&buf, &size);
    EXPECT_NE(out, nullptr);
    *rc = vantok_opt_dump(out, format, records, defs, flags);
    // Closing comes before the copy, since it is what brings buf and size up to date. The buffer
    // then belongs to the caller, hence the free below.
    std::fclose(out);
    std::string s(buf, size);
    std::free(buf);
    return s;
}

// One call of dump and its exact text. LINES turns an entry at its default, or a withheld
// password, into a comment, while OPTS leaves it out. Without defaults nothing counts as default,
// so uid=0 appears as a plain entry even though its value is the same.
struct dump_case {
    int format;
    unsigned flags;
    bool with_defaults;
    const char *text;
};

// clang-format off
const dump_case dump_cases[] = {
    {VANTOK_DUMP_LINES, 0, true,
     "-p 2222\n"
     "root=/srv/my photos\n"
     "# uid=0 (default)\n"
     "# password=(secret)\n"
     "--block-size=1M\n"
     "timeout=90m\n"
     "cache=always\n"
     "# writeback=yes (default)\n"
     "-f\n"
     "ratio=0.1\n"
     "# umask=022 (default)\n"
     "--drift=1e-4000\n"},
    {VANTOK_DUMP_LINES, VANTOK_DUMP_HIDDEN | VANTOK_DUMP_SECRETS, true,
     "-p 2222\n"
     "root=/srv/my photos\n"
     "# uid=0 (default)\n"
     "password=hunter2\n"
     "--block-size=1M\n"
     "timeout=90m\n"
     "cache=always\n"
     "# writeback=yes (default)\n"
     "-f\n"
     "debug\n"
     "ratio=0.1\n"
     "# umask=022 (default)\n"
     "--drift=1e-4000\n"},
    {VANTOK_DUMP_LINES, 0, false,
     "-p 2222\n"
     "root=/srv/my photos\n"
     "uid=0\n"
     "# password=(secret)\n"
     "--block-size=1M\n"
     "timeout=90m\n"
     "cache=always\n"
     "writeback=yes\n"
     "-f\n"
     "ratio=0.1\n"
     "umask=022\n"
     "--drift=1e-4000\n"},
    {VANTOK_DUMP_OPTS, 0, true,
     "-p 2222 --block-size=1M -f --drift=1e-4000 '-oroot=/srv/my photos,timeout=90m,cache=always,"
     "ratio=0.1'\n"},
    {VANTOK_DUMP_OPTS, VANTOK_DUMP_HIDDEN | VANTOK_DUMP_SECRETS, true,
     "-p 2222 --block-size=1M -f --drift=1e-4000 '-oroot=/srv/my photos,password=hunter2,"
     "timeout=90m,cache=always,debug,ratio=0.1'\n"},
    {VANTOK_DUMP_OPTS, 0, false,
     "-p 2222 --block-size=1M -f --drift=1e-4000 '-oroot=/srv/my photos,uid=0,timeout=90m,"
     "cache=always,writeback=yes,ratio=0.1,umask=022'\n"},
};
// clang-format on

TEST(Dump, FixtureTableInLinesAndOpts) {
    // The two records differ in the fields that configured changes, so port prints as "-p 2222"
    // while uid, 0 in both, prints as "# uid=0 (default)".
    myfs cfg = configured(), def = defaults();
    // The second record has docs but no table and no data, as a help-only section would. It must
    // add nothing, not even a blank line in OPTS, as the expected texts show. The all-null row
    // ends the list.
    const vantok_record records[] = {
        {"myfs options:", myfs_opts, myfs_docs,             &cfg   },
        {"fuse options:", nullptr,   vantok_cmdline_docs(), nullptr},
        {nullptr,         nullptr,   nullptr,               nullptr},
    };
    // Runs parallel to records, one pointer per record before the end row, with null for the one
    // that has no data.
    const void *const defs[] = {&def, nullptr};
    for (const dump_case &c : dump_cases) {
        int rc;
        std::string got = dump(c.format, records, c.with_defaults ? defs : nullptr, c.flags, &rc);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(got, c.text) << "format " << c.format << ", flags " << c.flags;
    }
}

// The JSON, read by a JSON parser: one object per entry, in docs order,
// each value of its own JSON type.
TEST(Dump, FixtureTableInJson) {
    myfs cfg = configured(), def = defaults();
    // Covers what JSON has to escape (quote, backslash, newline, tab and a control byte) and a
    // two-byte UTF-8 character that must survive. The space after \x01 ends that hex escape, which
    // would otherwise take in following hex digits.
    char odd[] = "a \"quoted\" \\ line\nwith\ta \x01 byte, caf\xc3\xa9";
    // With name null the entry is left out of a dump, so it is set here to give the string escapes
    // an entry of their own.
    cfg.name = odd;
    const vantok_record records[] = {
        {"myfs options:", myfs_opts, myfs_docs, &cfg   },
        {nullptr,         nullptr,   nullptr,   nullptr},
    };
    const void *const defs[] = {&def};
    for (unsigned flags : {0u, unsigned(VANTOK_DUMP_SECRETS | VANTOK_DUMP_HIDDEN)}) {
        for (bool with_defaults : {true, false}) {
            int rc;
            std::string text =
                dump(VANTOK_DUMP_JSON, records, with_defaults ? defs : nullptr, flags, &rc);
            ASSERT_EQ(rc, 0);
            // The third argument turns exceptions off: malformed text gives a discarded value, and
            // the next assertion can then print the text that failed to parse.
            json doc = json::parse(text, nullptr, false);
            ASSERT_FALSE(doc.is_discarded()) << text;
            ASSERT_TRUE(doc.is_object());
            ASSERT_EQ(doc.size(), 1u);
            const json &options = doc.at("options");
            bool secrets = flags & VANTOK_DUMP_SECRETS, hidden = flags & VANTOK_DUMP_HIDDEN;
            // option, value, is it at its default
            std::vector<std::tuple<std::string, json, bool>> want = {
                {"-p",             2222,                                      false},
                {"-o root",        "/srv/my photos",                          false},
                {"-o uid",         0,                                         true },
                {"-o password",    secrets ? json("hunter2") : json(nullptr), false},
                {"--block-size",   1048576,                                   false},
                {"-o timeout",     5400.0,                                    false},
                {"-o cache",       "always",                                  false},
                {"-o writeback",   true,                                      true },
                {"-f",             true,                                      false},
                {"-o allow_other", false,                                     true },
            };
            // The empty help text of debug makes it hidden. It is added at this point, between
            // allow_other and ratio, because the entries are compared by index and must follow the
            // order of myfs_docs.
            if (hidden) want.push_back({"-o debug", true, false});
            want.push_back({"-o ratio", 0.1, false});
            // JSON has no octal, so the mask 022 is expected as the plain number 18.
            want.push_back({"-o umask", 18, true});
            want.push_back({"-o name", odd, false});
            want.push_back({"--drift", nullptr, false}); // beyond a double
            // This has to stop the test on a mismatch, since the loop below indexes options by the
            // positions in want.
            ASSERT_EQ(options.size(), want.size()) << text;
            for (size_t i = 0; i < want.size(); i++) {
                const json &o = options[i];
                const auto &[option, value, at_default] = want[i];
                EXPECT_EQ(o.at("option"), option) << text;
                EXPECT_EQ(o.at("value"), value) << option;
                EXPECT_EQ(o.at("value").is_number() ? "number" : o.at("value").type_name(),
                          value.is_number() ? "number" : value.type_name())
                    << option;
                // Without defaults the key is absent altogether, not false, so a reader can tell
                // "not compared" from "differs".
                EXPECT_EQ(o.contains("default"), with_defaults) << option;
                if (with_defaults) {
                    EXPECT_EQ(o.at("default"), at_default) << option;
                }
                bool secret = option == "-o password";
                EXPECT_EQ(o.contains("secret"), secret) << option;
                // The mark stays when the value itself is shown, so it does not depend on
                // VANTOK_DUMP_SECRETS.
                if (secret) {
                    EXPECT_EQ(o.at("secret"), true);
                }
                // Rules out extra keys: option and value make 2, and default and secret add one
                // each when present. The password entry dumped with defaults therefore has 4, and
                // any other entry has 3.
                EXPECT_EQ(o.size(), 2u + with_defaults + secret) << option;
            }
        }
    }
    // No record, or none with values: an empty list.
    int rc;
    // A null list of records is valid and still gives a complete document, not empty text.
    json none = json::parse(dump(VANTOK_DUMP_JSON, nullptr, nullptr, 0, &rc), nullptr, false);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(none, json::parse(R"({"options": []})"));
}

// Splits a line of OPTS as a POSIX shell does, for the words that dump
// writes: bare words, single-quoted runs and a backslash's character,
// joined where they touch.
std::vector<std::string> shell_words(const std::string &line) {
    std::vector<std::string> words;
    std::string w;
    // Tells an empty quoted word from no word at all: for '' the text w stays empty, yet a word
    // has begun and must be kept.
    bool in_word = false;
    for (size_t i = 0; i < line.size(); i++) {
        char c = line[i];
        if (c == '\'') {
            // Nothing is special inside single quotes, a backslash included, so the run simply
            // goes to the next quote. An apostrophe has to be written outside: 'it'\''s' is read
            // as it, then ', then s, and gives the one word it's.
            size_t end = line.find('\'', i + 1);
            EXPECT_NE(end, std::string::npos) << line;
            w += line.substr(i + 1, end - i - 1);
            i = end;
            in_word = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            w += line[++i];
            in_word = true;
        } else if (c == ' ' || c == '\n') {
            // A separator ends a word only if one has begun, so repeated spaces and the closing
            // newline add no empty words.
            if (in_word) words.push_back(w);
            w.clear();
            in_word = false;
        } else {
            // Makes the splitter a check on the quoting as well: a character that a shell could
            // treat specially fails the test if it stands outside quotes without a backslash, even
            // where this simple splitter would read it correctly.
            EXPECT_EQ(std::strchr("\\\"$`*?[]{}~#&;|<>()!\t", c), nullptr)
                << "'" << c << "' left bare in " << line;
            w += c;
            in_word = true;
        }
    }
    // Keeps the last word when the line doesn't end in a newline.
    if (in_word) words.push_back(w);
    return words;
}

// Each field of the record as text, strings by their content.
std::string describe(const myfs &c) {
    // The %a form writes the bits of a floating-point value exactly, so two values that differ in
    // the last place give different text. A rounded decimal form could hide a loss of precision in
    // the round trip.
    char ratio[32], timeout[32], drift[64];
    std::snprintf(ratio, sizeof ratio, "%a", c.ratio);
    std::snprintf(timeout, sizeof timeout, "%a", c.timeout);
    std::snprintf(drift, sizeof drift, "%La", c.drift);
    // A null pointer and an empty string give different text, NULL and '', so a dump that confuses
    // the two is caught.
    auto s = [](const char *p) { return p ? "'" + std::string(p) + "'" : std::string("NULL"); };
    return std::to_string(c.port) + " " + std::to_string(c.uid) + " " + s(c.root) + " " +
           s(c.password) + " " + std::to_string(c.block) + " " + timeout + " " +
           std::to_string(c.cache) + " " + std::to_string(c.writeback) + " " +
           std::to_string(c.foreground) + " " + std::to_string(c.allow_other) + " " +
           std::to_string(c.debug) + " " + ratio + " " + std::to_string(c.umask) + " " + s(c.name) +
           " " + drift;
}

// Frees the strings that the parse put into back. A field that still holds the pointer it started
// with refers to one of the static arrays above and must not be freed, so pointers are compared
// here, not contents.
void release(myfs &back, const myfs &from) {
    for (char *myfs::*f : {&myfs::root, &myfs::password, &myfs::name})
        if (back.*f != from.*f) std::free(back.*f);
}

// What reading `args` back gives: vantok_opt_read_files, then the parse,
// into a record that holds the defaults.
std::string read_back(std::vector<std::string> words) {
    // The pointers refer to the strings in words, which is a parameter by value and so lives until
    // the function returns. The first element stands for the program name, which the parser passes
    // over.
    std::vector<const char *> argv = {"myfs"};
    for (const std::string &w : words)
        argv.push_back(w.c_str());
    caller_args in(argv);
    // Names the option whose value is a file to read, as a null-terminated list. Its template is
    // the same as the one in myfs_opts.
    static const char *const templs[] = {"--config=%s", nullptr};
    // The copy in start keeps the original string pointers, which release needs after the parse
    // has replaced some of those in back.
    myfs back = defaults(), start = back;
    std::string result;
    if (vantok_opt_read_files(&in.args, templs) != 0) return "read_files failed";
    // With no callback, an argument that matches no row stays in the list. A complete read
    // therefore leaves just the program name, and the argc test below reports the first argument
    // beyond it.
    if (fuse_opt_parse(&in.args, &back, myfs_opts, nullptr) != 0) {
        result = "parse failed";
    } else if (in.args.argc != 1) {
        result = "left over: " + std::string(in.args.argv[1]);
    } else {
        result = describe(back);
    }
    fuse_opt_free_args(&in.args);
    release(back, start);
    return result;
}

// Written and read back, over a record that holds the defaults, LINES and
// OPTS give the record that was written: with secrets and hidden entries
// shown, every field is set by one documented entry.
TEST(Dump, LinesAndOptsReadBackToTheSameRecord) {
    const fixture_dir dir;
    myfs def = defaults();
    // Needs both layers of OPTS quoting: the comma and the backslash must be escaped inside the -o
    // list, and the apostrophe and the spaces must be quoted for the shell.
    char awkward_root[] = "/srv/it's a, b\\c d";
    // Starts with a dash and has a # in mid-word. Both are harmless after "name=" in a line,
    // unlike the " #" that the test of uncarriable values expects to be refused.
    char awkward_name[] = "-x 'quoted'#1";
    std::vector<myfs> records = {configured(), defaults(), configured()};
    records[2].root = awkward_root;
    records[2].name = awkward_name;
    records[2].allow_other = 1;
    records[2].foreground = 0;
    // The largest value of a 32-bit unsigned, which a signed conversion on either side would
    // spoil.
    records[2].uid = 4294967295u;
    // Zero differs from the default 022, so it has to be written out; taking zero for "not set"
    // would bring 022 back.
    records[2].umask = 0;
    // The sum is 0.30000000000000004 as a double, not 0.3, so a text with too few digits reads
    // back as another number. The timeout below, one step above 1, tests the same for seconds.
    records[2].ratio = 0.1 + 0.2;
    records[2].timeout = 1.0000000000000002;
    for (myfs &cfg : records) {
        const vantok_record list[] = {
            {nullptr, myfs_opts, myfs_docs, &cfg   },
            {nullptr, nullptr,   nullptr,   nullptr},
        };
        const void *const defs[] = {&def};
        // Both flags are needed for a full round trip: without them the password would be only a
        // comment and debug would be missing, and both fields would come back as their defaults.
        const unsigned all = VANTOK_DUMP_HIDDEN | VANTOK_DUMP_SECRETS;
        // The casts give both items one type, without which the braces could not form a list. The
        // null pass writes entries at their defaults in full, and the other pass relies on
        // read_back starting from the same defaults.
        for (const void *const *d :
             {static_cast<const void *const *>(defs), static_cast<const void *const *>(nullptr)}) {
            int rc;
            std::string lines = dump(VANTOK_DUMP_LINES, list, d, all, &rc);
            ASSERT_EQ(rc, 0);
            std::string file = dir.write("dumped.conf", lines);
            EXPECT_EQ(read_back({"--config=" + file}), describe(cfg)) << lines;

            std::string opts = dump(VANTOK_DUMP_OPTS, list, d, all, &rc);
            ASSERT_EQ(rc, 0);
            ASSERT_EQ(opts.back(), '\n');
            // One record makes one line, so a second newline would mean that a value had broken
            // the line.
            EXPECT_EQ(opts.find('\n'), opts.size() - 1) << opts;
            EXPECT_EQ(read_back(shell_words(opts)), describe(cfg)) << opts;
        }
    }
}

// The first row whose template is the entry's first is the entry's, and
// a record with nothing to write is an empty OPTS line.
TEST(Dump, EachEntryTakesTheFirstRowOfItsTemplate) {
    // Fields a and b are both filled by "level=%u" and hold different numbers, 7 and 9, so the
    // text shows which row the dump took.
    struct two {
        unsigned a, b;
        int v;
    };
    const fuse_opt opts[] = {
        {"level=%u", int(offsetof(two, a)), 0},
        {"level=%u", int(offsetof(two, b)), 0},
        {"-v",       int(offsetof(two, v)), 1},
        FUSE_OPT_END
    };
    const vantok_opt_doc docs[] = {
        {"-v",       nullptr, "verbose"},
        {"level=%u", nullptr, "level"  },
        VANTOK_OPT_DOC_END
    };
    two data = {7, 9, 0}, def = {7, 9, 0};
    myfs cfg = configured();
    const vantok_record records[] = {
        {nullptr, opts,      docs,      &data  },
        {nullptr, myfs_opts, myfs_docs, &cfg   },
        {nullptr, opts,      docs,      &data  },
        {nullptr, nullptr,   nullptr,   nullptr},
    };
    // The first and third records share their data, but only the first has defaults to compare
    // with. Its level is thus a comment in LINES and absent from OPTS, while the third writes it
    // in full.
    const void *const defs[] = {&def, nullptr, nullptr};
    int rc;
    // The 21 characters are the first record's one line, 20 with its newline, and the dash that
    // starts "-p 2222" of the second. The flag -v is off and leaves no line, though its doc comes
    // first.
    EXPECT_EQ(dump(VANTOK_DUMP_LINES, records, defs, 0, &rc).substr(0, 21),
              "# level=7 (default)\n-");
    std::string opts_text = dump(VANTOK_DUMP_OPTS, records, defs, 0, &rc);
    EXPECT_EQ(rc, 0);
    // The leading newline is the whole line of the first record, where everything is at its
    // default. Lines thus stay matched to records by position.
    EXPECT_EQ(opts_text.substr(0, 9), "\n-p 2222 ");
    EXPECT_EQ(opts_text.substr(opts_text.size() - 11), "\n-olevel=7\n");
}

// A value that the format cannot carry fails the dump, which writes
// nothing at all, not even the entries before it.
TEST(Dump, ValuesTheFormatCannotCarryWriteNothing) {
    // Three templates share the field s, so one value can be tried in the joined, spaced and -o
    // forms, whose limits differ. The bare "%s" has item to itself.
    struct one {
        unsigned port;
        char *s;
        char *item;
    };
    const fuse_opt opts[] = {
        {"-p %u",      int(offsetof(one, port)), 0},
        {"--label=%s", int(offsetof(one, s)),    0},
        {"-l %s",      int(offsetof(one, s)),    0},
        {"label=%s",   int(offsetof(one, s)),    0},
        {"%s",         int(offsetof(one, item)), 0},
        FUSE_OPT_END
    };
    struct bad_case {
        const char *templ; // the entry after "-p %u"
        int format;
        const char *value;
        const char *item; // for "%s"
    };
    // clang-format off
    const bad_case cases[] = {
        {"--label=%s", VANTOK_DUMP_LINES, "two\nlines",   "x"},
        {"--label=%s", VANTOK_DUMP_LINES, "cr\r",         "x"},
        {"label=%s",   VANTOK_DUMP_LINES, "trailing ",    "x"},
        {"label=%s",   VANTOK_DUMP_LINES, "tab\t",        "x"},
        {"-l %s",      VANTOK_DUMP_LINES, " leading",     "x"},
        {"-l %s",      VANTOK_DUMP_LINES, "",             "x"},
        // Read back, a spaced value is the next argument: not a list, nor
        // the end of the options.
        {"-l %s",      VANTOK_DUMP_LINES, "-oro",         "x"},
        {"-l %s",      VANTOK_DUMP_LINES, "--",           "x"},
        {"label=%s",   VANTOK_DUMP_LINES, "a #comment",   "x"},
        {"%s",         VANTOK_DUMP_LINES, "x",            "-looks-like-an-option"},
        {"%s",         VANTOK_DUMP_LINES, "x",            "#comment"},
        {"%s",         VANTOK_DUMP_LINES, "x",            ""},
        {"%s",         VANTOK_DUMP_OPTS,  "x",            ""},
        {"label=%s",   VANTOK_DUMP_OPTS,  "two\nlines",   "x"},
        {"label=%s",   VANTOK_DUMP_JSON,  "not \xff utf-8", "x"},
        {"label=%s",   VANTOK_DUMP_JSON,  "overlong \xc0\xaf", "x"},
        {"label=%s",   VANTOK_DUMP_JSON,  "surrogate \xed\xa0\x80", "x"},
        {"label=%s",   VANTOK_DUMP_JSON,  "cut \xe2\x82", "x"},
    };
    // clang-format on
    for (const bad_case &c : cases) {
        // Entries come from the docs, so naming one template here limits the dump to the port and
        // the form under test. The other rows of opts stay silent, and their values can't cause
        // the failure.
        const vantok_opt_doc docs[] = {
            {"-p %u", nullptr, "port" },
            {c.templ, nullptr, "label"},
            VANTOK_OPT_DOC_END
        };
        // The record needs writable char *, so the literals are copied into strings that outlive
        // the call to dump.
        std::string value = c.value, item = c.item;
        one data = {22, &value[0], &item[0]};
        const vantok_record records[] = {
            {nullptr, opts,    docs,    &data  },
            {nullptr, nullptr, nullptr, nullptr},
        };
        int rc;
        // The port entry is valid and comes first, so an empty text shows that the dump checks all
        // values before it writes, or holds the output back until it knows.
        EXPECT_EQ(dump(c.format, records, nullptr, 0, &rc), "") << c.templ << " " << c.value;
        EXPECT_EQ(rc, -1) << c.templ << " '" << c.value << "' '" << c.item << "'";
    }
    // The same values are fine where they can be carried: in JSON, or in
    // a comment when they are the default.
    std::string two_lines = "two\nlines", tab = "tab\t", dash = "-x";
    // The copy shares its pointers with data, so both values are at their defaults. The trailing
    // tab and the leading dash, refused above as live entries, are accepted inside a comment.
    one data = {22, &tab[0], &dash[0]}, def = data;
    const vantok_opt_doc docs[] = {
        {"label=%s", nullptr, "label"},
        {"%s",       nullptr, "item" },
        VANTOK_OPT_DOC_END
    };
    const vantok_record records[] = {
        {nullptr, opts,    docs,    &data  },
        {nullptr, nullptr, nullptr, nullptr},
    };
    const void *const defs[] = {&def};
    int rc;
    EXPECT_EQ(dump(VANTOK_DUMP_LINES, records, defs, 0, &rc),
              "# label=tab\t (default)\n# -x (default)\n");
    EXPECT_EQ(rc, 0);
    // Now differs from def, so the value is live again; JSON carries the newline as an escape, and
    // the parser must give back the original character.
    data.s = &two_lines[0];
    json doc = json::parse(dump(VANTOK_DUMP_JSON, records, defs, 0, &rc), nullptr, false);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(doc.at("options").at(0).at("value"), "two\nlines");
}

// Failures that don't come from the values: a device that refuses writes, a null stream, an
// unknown format and a stream whose error flag is already set. All of them must give -1.
TEST(Dump, WriteFailuresAndBadArguments) {
    myfs cfg = configured();
    const vantok_record records[] = {
        {nullptr, myfs_opts, myfs_docs, &cfg   },
        {nullptr, nullptr,   nullptr,   nullptr},
    };
    // Writes to this device fail for want of space. Output this short can sit in the stdio buffer
    // until a flush, so a dump that checked just its print calls could miss the error.
    FILE *full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    for (int format : {VANTOK_DUMP_LINES, VANTOK_DUMP_OPTS, VANTOK_DUMP_JSON}) {
        EXPECT_EQ(vantok_opt_dump(full, format, records, nullptr, 0), -1) << format;
        // The error flag of a stream stays set until it is cleared. Without this the next format
        // would fail because of the old error, as the last case below shows, and prove nothing
        // about its own writes.
        std::clearerr(full);
        EXPECT_EQ(vantok_opt_dump(nullptr, format, records, nullptr, 0), -1) << format;
    }
    std::fclose(full);
    int rc;
    for (int format : {0, 4, -1}) {
        EXPECT_EQ(dump(format, records, nullptr, 0, &rc), "");
        EXPECT_EQ(rc, -1) << format;
    }
    // A stream already in error is a failure too, even with nothing to write.
    FILE *in = std::fopen("/dev/null", "r");
    ASSERT_NE(in, nullptr);
    // Writing to a stream opened for reading fails and sets its error flag, which is the state the
    // next call must notice although a null list gives it nothing to write.
    std::fputc('x', in);
    EXPECT_EQ(vantok_opt_dump(in, VANTOK_DUMP_LINES, nullptr, nullptr, 0), -1);
    std::fclose(in);
}

} // namespace
