// help_test.cpp - the help text and the manual fragment written from a
// table's docs, compared as whole strings, and what a stream that cannot
// be written gives.

#include "test_support.h"

#include <fuse_lowlevel.h>
#include <vantok.h>

#include <cstdlib>

using namespace vantok_test;

namespace {

using docs = std::vector<vantok_opt_doc>;

// Keeps the return code beside the text, so that a test can tell a writer that failed from one
// that had nothing to write: both may leave the text empty.
struct written {
    int rc;
    std::string text;
};

// What `write` puts into a stream, and what it returns.
template <typename F> written to_memory(F &&write) {
    // open_memstream brings buf and len up to date when the stream is flushed or closed, so the
    // text is copied only after fclose. The buffer comes from malloc and stays with the caller,
    // hence the free.
    char *buf = nullptr;
    size_t len = 0;
    FILE *m = open_memstream(&buf, &len);
    EXPECT_NE(m, nullptr);
    int rc = write(m);
    std::fclose(m);
    std::string text(buf, len);
    std::free(buf);
    return {rc, text};
}

// Takes its argument by value and adds the row that ends a table, which the cases leave out. The
// writers find the end by that row alone, as no count is passed to them.
docs ended(docs d) {
    d.push_back(VANTOK_OPT_DOC_END);
    return d;
}

// 77 bytes. Help starts at column 20 or later and lines end at 79, which leaves at most 59
// columns, so this word cannot fit. It must be printed whole on a line that runs over, neither cut
// nor dropped.
const std::string long_word =
    "/usr/share/doc/myfs/examples/configuration/for/a/mount/with/many/options.conf";
// These are named strings because the tables store only their c_str() pointers. They must live as
// long as the tables and be built before them, so they have to stay above help_cases and
// mdoc_cases in the file.
const std::string see_long_word = "see " + long_word + " for details";
const std::string long_word_first = long_word + " then more";
// Twice the 77 bytes, because the manual fragment breaks its lines at 80, where a single copy
// would still fit on a line of its own.
const std::string longer_than_a_line = long_word + long_word; // 154 bytes
const std::string see_longer = "See " + longer_than_a_line + " for details.";

using writer = int (*)(FILE *, const char *heading, const vantok_opt_doc *);

// Gives vantok_opt_mdoc the signature of `writer` by dropping the heading, which a manual fragment
// does not have. One case type and one test body can then serve both writers.
int mdoc(FILE *out, const char *, const vantok_opt_doc *docs) {
    return vantok_opt_mdoc(out, docs);
}

// For help text the cases pin down one layout. Forms are indented by 4 and help begins 2 columns
// after the widest form, but never before column 20: "-o fsname=NAME" is 14 wide and gives 20, "-p
// PORT, --port=PORT" is 20 wide and gives 26. A form of 24 still stands beside its help, at column
// 30. One of 25 gets a line to itself, with its help on the next line, and does not move the
// column.
struct doc_case {
    const char *name;
    writer write;
    // Null leaves the heading line out, and the entries then start the text.
    const char *heading; // for the help
    // A row with null help joins the entry above it and borrows its value name if it has none: "-p
    // %u" with PORT followed by a bare "--port=%u" prints "-p PORT, --port=PORT". Empty help hides
    // an entry together with the rows joined to it. Help made of blanks hides nothing, and the
    // form is printed alone. A value without a name prints as VALUE, or by its kind where the
    // template gives one, such as SIZE for %{size} or none|auto for a choice.
    docs rows;
    // Help text has its runs of blanks reduced to one space and is broken so that no line passes
    // column 79 unless a single word does. The first line of blocks=N, 20 columns plus 59 of text,
    // fills it exactly. In the manual fragment each sentence starts a new line, and lines hold at
    // most 80 bytes with escapes counted. A backslash is written as \e, and a line that would
    // start with '.' or a quote gets \& in front, because roff would read it as a request.
    std::string expected;
};

// clang-format off
const doc_case help_cases[] = {
    {"short_forms", vantok_opt_help, "myfs options:",
     {{"-v", nullptr, "say more"},
      {"uid=%u", "N", "owner of every file"},
      {"ro", nullptr, "mount read-only"},
      {"fsname=", "NAME", "name of the file system"},
      {"cache=%s", "MODE", "none, auto or always"},
      {"x-%s", nullptr, "a word of fstab's"},
      {"-D%s", "NAME", "define NAME"},
      {"%s", "ITEM", "any other item"}},
     "myfs options:\n"
     "    -v              say more\n"
     "    -o uid=N        owner of every file\n"
     "    -o ro           mount read-only\n"
     "    -o fsname=NAME  name of the file system\n"
     "    -o cache=MODE   none, auto or always\n"
     "    -o x-VALUE      a word of fstab's\n"
     "    -DNAME          define NAME\n"
     "    -o ITEM         any other item\n"},
    {"joined_forms", vantok_opt_help, "demo options:",
     {{"-p %u", "PORT", "port of the control socket"},
      {"--port=%u", nullptr, nullptr},
      {"-v", nullptr, "say more"},
      {"--verbose", nullptr, nullptr},
      {"--config=%s", nullptr, "read settings from a file"}},
     "demo options:\n"
     "    -p PORT, --port=PORT  port of the control socket\n"
     "    -v, --verbose         say more\n"
     "    --config=VALUE        read settings from a file\n"},
    {"joined_row_with_its_own_arg", vantok_opt_help, nullptr,
     {{"-n %u", "N", "number of workers"},
      {"--workers=%u", "COUNT", nullptr},
      {"-c ", nullptr, "a value that no row stores"}},
     "    -n N, --workers=COUNT  number of workers\n"
     "    -c VALUE               a value that no row stores\n"},
    {"wide_entry", vantok_opt_help, "wide:",
     {{"--cache-directory=%s", "DIR", "where cached blocks are kept"},
      {"-C %s", nullptr, nullptr},
      {"-v", nullptr, "say more"}},
     "wide:\n"
     "    --cache-directory=DIR, -C DIR\n"
     "                    where cached blocks are kept\n"
     "    -v              say more\n"},
    {"24_wide_beside_25_wide_alone", vantok_opt_help, nullptr,
     {{"--size-of-the-cache=%s", "SIZE", "blocks kept in memory"},
      {"--size-of-the-buffer=%s", "SIZE", "bytes read at once"}},
     "    --size-of-the-cache=SIZE  blocks kept in memory\n"
     "    --size-of-the-buffer=SIZE\n"
     "                              bytes read at once\n"},
    {"wrapped_at_79", vantok_opt_help, nullptr,
     {{"blocks=%u", "N", "keep this  many blocks of every file in memory, so that each\tread of "
                         "the same part is served without asking the server, a cost of "
                         "memory that stays taken until the mount ends"}},
     "    -o blocks=N     keep this many blocks of every file in memory, so that each\n"
     "                    read of the same part is served without asking the server,\n"
     "                    a cost of memory that stays taken until the mount ends\n"},
    {"word_too_long_for_the_space", vantok_opt_help, nullptr,
     {{"config=%s", "FILE", see_long_word.c_str()},
      {"-x", nullptr, long_word_first.c_str()}},
     "    -o config=FILE  see\n"
     "                    " + long_word + "\n"
     "                    for details\n"
     "    -x              " + long_word + "\n"
     "                    then more\n"},
    {"hidden_entries_neither_print_nor_widen", vantok_opt_help, "hidden:",
     {{"--internal-knob=%u", "N", ""},
      {"-k %u", nullptr, nullptr},
      {"-v", nullptr, "say more"},
      {"-q", nullptr, ""}},
     "hidden:\n"
     "    -v              say more\n"},
    {"first_doc_without_help", vantok_opt_help, nullptr,
     {{"-x", nullptr, nullptr},
      {"--extra", nullptr, nullptr},
      {"-v", nullptr, "say more"},
      {"-w", nullptr, " \t "}},
     "    -x, --extra\n"
     "    -v              say more\n"
     "    -w\n"},
    {"no_docs", vantok_opt_help, "empty:", {}, "empty:\n"},
    {"kinds_name_their_values", vantok_opt_help, "cachefs options:",
     {{"cache_size=%{size}", nullptr, "how much to keep"},
      {"chunk=%{size:4K..1G}", "BYTES", "bytes fetched at once, 4K to 1G"},
      {"direct_io=%{bool}", nullptr, "bypass the page cache"},
      {"--writeback=%{bool}", "WHEN", "write back"},
      {"-W %{bool}", nullptr, nullptr},
      {"cache=%{none|auto}", nullptr, "caching of contents"},
      {"timeout=%{seconds:1..1h}", nullptr, "how long to wait"},
      {"-n %{int:-20..19}", nullptr, "niceness"},
      {"-p %{int}", "PORT", "the port"},
      {"--port=%{int}", nullptr, nullptr},
      {"log=%{bogus}", nullptr, "a kind the parser refuses"}},
     "cachefs options:\n"
     "    -o cache_size=SIZE    how much to keep\n"
     "    -o chunk=BYTES        bytes fetched at once, 4K to 1G\n"
     "    -o direct_io[=BOOL]   bypass the page cache\n"
     "    --writeback[=WHEN], -W WHEN\n"
     "                          write back\n"
     "    -o cache=none|auto    caching of contents\n"
     "    -o timeout=SECONDS    how long to wait\n"
     "    -n N                  niceness\n"
     "    -p PORT, --port=PORT  the port\n"
     "    -o log=VALUE          a kind the parser refuses\n"},
};
// clang-format on

// The library's own options, documented as a file system documents its
// own, give fuse_cmdline_help's text: the two blocks line up.
TEST(Help, LinesUpWithTheCommandLineHelp) {
    // The debug row has no help of its own, so it joins -d and the two print as "-d, -o debug".
    // help and version are left out because fuse_cmdline_help does not print them.
    docs rows = ended({
        {"-d",      nullptr, "enable debug output, implies -f"              },
        {"debug",   nullptr, nullptr                                        },
        {"-f",      nullptr, "foreground mode"                              },
        {"-s",      nullptr, "single threaded mode (always enabled for now)"},
        {"fsname=", "NAME",  "explicitly set the name of the file system"   }
    });
    written w =
        to_memory([&](FILE *f) { return vantok_opt_help(f, "vantok options:", rows.data()); });
    EXPECT_EQ(w.rc, 0);
    // Compares with what the function prints now, not with a copy of its text, so a change to
    // either side alone makes this fail.
    EXPECT_EQ(w.text, capture([] { fuse_cmdline_help(); }).out);
}

// The module's own docs give fuse_cmdline_help's text, with help and
// version at its head.
TEST(Help, CommandLineDocsAreTheCommandLineHelp) {
    written w = to_memory(
        [](FILE *f) { return vantok_opt_help(f, "vantok options:", vantok_cmdline_docs()); });
    EXPECT_EQ(w.rc, 0);
    std::string expected = capture([] { fuse_cmdline_help(); }).out;
    // The two lines go in right after the first newline, that is, between the heading and the
    // first entry. Apart from them the two texts must be equal byte for byte, columns included.
    expected.insert(expected.find('\n') + 1, "    -h, --help      print help\n"
                                             "    -V, --version   print version\n");
    EXPECT_EQ(w.text, expected);
    // Two calls give the same pointer: the docs are one shared table, not a copy made for each
    // caller, and the tests accordingly never free it.
    EXPECT_EQ(vantok_cmdline_docs(), vantok_cmdline_docs());
}

// Null docs count as a table without rows, as in the no_docs case, and are not an error. A null
// stream is one, as the last test shows.
TEST(Help, NullDocsWriteTheHeadingAlone) {
    written w = to_memory([](FILE *f) { return vantok_opt_help(f, "myfs options:", nullptr); });
    EXPECT_EQ(w.rc, 0);
    EXPECT_EQ(w.text, "myfs options:\n");
}

// clang-format off
const doc_case mdoc_cases[] = {
    {"forms_and_sentences", mdoc, nullptr,
     {{"-p %s", "PORT", "Port of the control socket. Default 8080."},
      {"--port=%s", nullptr, nullptr},
      {"uid=%u", "N", "Owner of every file!"},
      {"ro", nullptr, "Read only?  Yes."},
      {"-c ", nullptr, "Takes the next argument."},
      {"x-%s", nullptr, "Dropped."},
      {"-D%s", "NAME", "Defines."},
      {"%s", "ITEM", "Any other item."}},
     ".Bl -tag -width Ds\n"
     ".It Fl p Ar PORT , Fl \\-port Ns = Ns Ar PORT\n"
     "Port of the control socket.\n"
     "Default 8080.\n"
     ".It Fl o Cm uid Ns = Ns Ar N\n"
     "Owner of every file!\n"
     ".It Fl o Cm ro\n"
     "Read only?\n"
     "Yes.\n"
     ".It Fl c Ar VALUE\n"
     "Takes the next argument.\n"
     ".It Fl o Cm x\\- Ns Ar VALUE\n"
     "Dropped.\n"
     ".It Fl D Ns Ar NAME\n"
     "Defines.\n"
     ".It Fl o Ar ITEM\n"
     "Any other item.\n"
     ".El\n"},
    {"escapes", mdoc, nullptr,
     {{"--no-cache", nullptr, "Serve C:\\data\\ as is. .dot files are kept.\n"
                              "'Quoted' words too. Implies -f and --foreground, not e.g.x."},
      {"-Ns", nullptr, "A name mdoc would call."},
      {"--root=%s", "Ar", "A value name mdoc would call."}},
     ".Bl -tag -width Ds\n"
     ".It Fl \\-no\\-cache\n"
     "Serve C:\\edata\\e as is.\n"
     "\\&.dot files are kept.\n"
     "\\&'Quoted' words too.\n"
     "Implies \\-f and \\-\\-foreground, not e.g.x.\n"
     ".It Fl \\&Ns\n"
     "A name mdoc would call.\n"
     ".It Fl \\-root Ns = Ns Ar \\&Ar\n"
     "A value name mdoc would call.\n"
     ".El\n"},
    // A macro name of three letters, quotes and a space in a value name,
    // and delimiters that stand alone after Fl.
    {"guarded_words_and_quoted_args", mdoc, nullptr,
     {{"-Bsx", nullptr, "BSD extensions."},
      {"--sep=%s", "\"C\"", "Separator."},
      {"--config=%s", "CONFIG FILE", "Settings."},
      {"-|", nullptr, "Pipe."},
      {"-?", nullptr, "Ask."}},
     ".Bl -tag -width Ds\n"
     ".It Fl \\&Bsx\n"
     "BSD extensions.\n"
     ".It Fl \\-sep Ns = Ns Ar \\(dqC\\(dq\n"
     "Separator.\n"
     ".It Fl \\-config Ns = Ns Ar CONFIG\\ FILE\n"
     "Settings.\n"
     ".It Fl \\&|\n"
     "Pipe.\n"
     ".It Fl \\&?\n"
     "Ask.\n"
     ".El\n"},
    {"hidden_and_without_help", mdoc, nullptr,
     {{"-x", nullptr, nullptr},
      {"--extra", nullptr, nullptr},
      {"--secret", nullptr, ""},
      {"-S", nullptr, nullptr},
      {"-v", nullptr, "Say more"}},
     ".Bl -tag -width Ds\n"
     ".It Fl x , Fl \\-extra\n"
     ".It Fl v\n"
     "Say more\n"
     ".El\n"},
    {"nothing_to_show_writes_nothing", mdoc, nullptr, {{"--secret", nullptr, ""}}, ""},
    {"kinds", mdoc, nullptr,
     {{"cache_size=%{size}", nullptr, "How much to keep."},
      {"direct_io=%{bool}", nullptr, "Bypass the page cache."},
      {"--writeback=%{bool}", "WHEN", nullptr},
      {"cache=%{none|auto|always}", nullptr, "Caching."},
      {"-t %{seconds}", nullptr, "Wait."}},
     ".Bl -tag -width Ds\n"
     ".It Fl o Cm cache_size Ns = Ns Ar SIZE\n"
     "How much to keep.\n"
     ".It Fl o Cm direct_io Ns Oo = Ns Ar BOOL Oc , Fl \\-writeback Ns Oo = Ns Ar WHEN Oc\n"
     "Bypass the page cache.\n"
     ".It Fl o Cm cache Ns = Ns Cm none|auto|always\n"
     "Caching.\n"
     ".It Fl t Ar SECONDS\n"
     "Wait.\n"
     ".El\n"},
    // A sentence longer than a line is broken at spaces, each line at
    // most 80 bytes as written, escapes included; a line that starts
    // with '.' is guarded there too.
    {"long_sentences_broken", mdoc, nullptr,
     {{"-k", nullptr, "Keep this many blocks of every file in memory so that each read of the same "
                      "part is served without asking the server again, at a cost of memory that "
                      "stays taken until the mount ends"},
      {"-i", nullptr, "Implies --foreground and --debug and --single-threaded, and writes "
                      "C:\\logs\\myfs as -the- log and also the "
                      "--trace-file-of-every-request-path too. Cached blocks are kept in the "
                      "directory given here or, when it is unset, in .cache under the root"}},
     ".Bl -tag -width Ds\n"
     ".It Fl k\n"
     "Keep this many blocks of every file in memory so that each read of the same part\n"
     "is served without asking the server again, at a cost of memory that stays taken\n"
     "until the mount ends\n"
     ".It Fl i\n"
     "Implies \\-\\-foreground and \\-\\-debug and \\-\\-single-threaded, and writes\n"
     "C:\\elogs\\emyfs as \\-the- log and also the \\-\\-trace-file-of-every-request-path\n"
     "too.\n"
     "Cached blocks are kept in the directory given here or, when it is unset, in\n"
     "\\&.cache under the root\n"
     ".El\n"},
    {"word_longer_than_a_line_stays_whole", mdoc, nullptr,
     {{"-x", nullptr, see_longer.c_str()}},
     ".Bl -tag -width Ds\n"
     ".It Fl x\n"
     "See\n" + longer_than_a_line + "\n"
     "for details.\n"
     ".El\n"},
};
// clang-format on

void PrintTo(const doc_case &c, std::ostream *os) {
    *os << c.name;
}

// Both sets of cases run through this one suite. Each case carries the function that writes its
// text, so a new writer with the same signature needs only a table and one more instantiation.
class Docs : public testing::TestWithParam<doc_case> {};

TEST_P(Docs, WriteTheWholeText) {
    const doc_case &c = GetParam();
    docs rows = ended(c.rows);
    // c.heading may be null, and the manual writer ignores it. rows is a local copy with its end
    // row added, so the shared case stays as it was for the tests that read help_cases again.
    written w = to_memory([&](FILE *f) { return c.write(f, c.heading, rows.data()); });
    EXPECT_EQ(w.rc, 0);
    EXPECT_EQ(w.text, c.expected);
}

// Generic, because two kinds of case share it: doc_case here and blocks_case further down. It asks
// only that the parameter has a `name`, which gtest needs to be unique within an instantiation and
// made of letters, digits and underscores.
auto case_name = [](const auto &info) { return std::string(info.param.name); };
// The prefixes Help and Mdoc keep the two sets apart in the test names, so a case name may appear
// in both tables.
INSTANTIATE_TEST_SUITE_P(Help, Docs, testing::ValuesIn(help_cases), case_name);
INSTANTIATE_TEST_SUITE_P(Mdoc, Docs, testing::ValuesIn(mdoc_cases), case_name);

using blocks = std::vector<vantok_help_block>;

// Like doc_case, but for several tables written in one go. The blocks hold plain pointers to their
// rows, which is why the docs they use are arrays that last as long as the program.
struct blocks_case {
    const char *name;
    blocks list; // without the block that ends it
    std::string expected;
};

// The joined second entry is the widest form here, "-p PORT, --port=PORT" with 20 characters, and
// puts help at column 26. The module's own docs alone would have theirs at 20, so a shared column
// is easy to see.
const vantok_opt_doc program_docs[] = {
    {"uid=%u",    "N",     "owner of every file"       },
    {"-p %u",     "PORT",  "port of the control socket"},
    {"--port=%u", nullptr, nullptr                     },
    VANTOK_OPT_DOC_END,
};
// Chosen so that nothing here may move the column from 20. The hidden form, "--internal-knob=N",
// is 17 wide and would push it to 23 if it were counted. The last form is 31 wide, over the limit
// of 24, so it takes a line of its own. Only -v is left to measure, and it is too short to matter.
const vantok_opt_doc short_docs[] = {
    {"-v",                             nullptr, "say more"                    },
    {"--internal-knob=%u",             "N",     ""                            },
    {"--cache-directory-of-blocks=%s", "DIR",   "where cached blocks are kept"},
    VANTOK_OPT_DOC_END,
};
// A table without rows is still a block: its heading is written if it has one, and the blocks
// after it follow. Null docs, in contrast, end the list.
const vantok_opt_doc empty_docs[] = {VANTOK_OPT_DOC_END};

// clang-format off
const blocks_case blocks_cases[] = {
    // The module's block lines up with the program's wider one.
    {"program_then_module",
     {{"myfs options:", program_docs}, {"vantok options:", vantok_cmdline_docs()}},
     "myfs options:\n"
     "    -o uid=N              owner of every file\n"
     "    -p PORT, --port=PORT  port of the control socket\n"
     "vantok options:\n"
     "    -h, --help            print help\n"
     "    -V, --version         print version\n"
     "    -d, -o debug          enable debug output, implies -f\n"
     "    -f                    foreground mode\n"
     "    -s                    single threaded mode (always enabled for now)\n"
     "    -o fsname=NAME        explicitly set the name of the file system\n"},
    // A later block's forms set the column of an earlier one; hidden
    // entries and forms too wide to stand beside count for none.
    {"later_block_sets_the_column",
     {{nullptr, short_docs}, {"myfs options:", program_docs}},
     "    -v                    say more\n"
     "    --cache-directory-of-blocks=DIR\n"
     "                          where cached blocks are kept\n"
     "myfs options:\n"
     "    -o uid=N              owner of every file\n"
     "    -p PORT, --port=PORT  port of the control socket\n"},
    {"short_blocks_keep_the_command_line_column",
     {{"short:", short_docs}, {nullptr, empty_docs}, {"empty:", empty_docs}},
     "short:\n"
     "    -v              say more\n"
     "    --cache-directory-of-blocks=DIR\n"
     "                    where cached blocks are kept\n"
     "empty:\n"},
    {"one_block_is_vantok_opt_help", {{"myfs options:", program_docs}},
     "myfs options:\n"
     "    -o uid=N              owner of every file\n"
     "    -p PORT, --port=PORT  port of the control socket\n"},
    {"no_blocks", {}, ""},
};
// clang-format on

void PrintTo(const blocks_case &c, std::ostream *os) {
    *os << c.name;
}

class HelpBlocks : public testing::TestWithParam<blocks_case> {};

// All blocks have to be measured before the first line is written, since a wide form in a later
// block moves the help of an earlier one: -v has its help at column 20 alone and at column 26 when
// program_docs follows.
TEST_P(HelpBlocks, WriteEveryBlockInOneColumn) {
    const blocks_case &c = GetParam();
    blocks list = c.list;
    // Null docs mark the end of the list even when a heading is set, so this heading must not
    // appear in the text. The reverse also holds: a null heading with docs is an ordinary block,
    // as the cases show.
    list.push_back({"never written", nullptr});
    // A complete block behind the end. It would be printed, and could widen the column, if the
    // writer went on past the end or measured further than it writes.
    list.push_back({"after the end", program_docs});
    written w = to_memory([&](FILE *f) { return vantok_opt_help_blocks(f, list.data()); });
    EXPECT_EQ(w.rc, 0);
    EXPECT_EQ(w.text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Help, HelpBlocks, testing::ValuesIn(blocks_cases), case_name);

TEST(HelpBlocks, OneBlockIsWhatVantokOptHelpWrites) {
    // Runs the help cases a second time through the other function, so the two cannot drift apart
    // on joined, hidden, wide or wrapped entries, on a null heading or on an empty table.
    for (const doc_case &c : help_cases) {
        docs rows = ended(c.rows);
        // The list ends with a block whose docs are null. The case's own heading may be null too,
        // so the heading could not serve as the mark.
        const vantok_help_block one[] = {
            {c.heading, rows.data()},
            {nullptr,   nullptr    }
        };
        written alone =
            to_memory([&](FILE *f) { return vantok_opt_help(f, c.heading, rows.data()); });
        written block = to_memory([&](FILE *f) { return vantok_opt_help_blocks(f, one); });
        EXPECT_EQ(block.rc, 0) << c.name;
        // The two results are compared with each other and not with c.expected, which the Docs
        // suite already checks for vantok_opt_help.
        EXPECT_EQ(block.text, alone.text) << c.name;
    }
    // A null list is taken as an empty one: nothing is written and the call succeeds.
    written none = to_memory([](FILE *f) { return vantok_opt_help_blocks(f, nullptr); });
    EXPECT_EQ(none.rc, 0);
    EXPECT_EQ(none.text, "");
}

// The module's entries for a page.
TEST(Mdoc, CommandLineDocs) {
    // Uses the table the module itself provides, so a change to its options or their wording has
    // to be made here as well as in the help tests above.
    written w = to_memory([](FILE *f) { return vantok_opt_mdoc(f, vantok_cmdline_docs()); });
    EXPECT_EQ(w.rc, 0);
    // Fl prints one dash by itself, so -h is written "Fl h" and --help needs only its second dash,
    // escaped, as in "Fl \-help". An item of a -o list is "Fl o Cm" and its name, and Ns joins '='
    // and the value to it without spaces. The dash of -f in a sentence is escaped too.
    EXPECT_EQ(w.text, ".Bl -tag -width Ds\n"
                      ".It Fl h , Fl \\-help\n"
                      "print help\n"
                      ".It Fl V , Fl \\-version\n"
                      "print version\n"
                      ".It Fl d , Fl o Cm debug\n"
                      "enable debug output, implies \\-f\n"
                      ".It Fl f\n"
                      "foreground mode\n"
                      ".It Fl s\n"
                      "single threaded mode (always enabled for now)\n"
                      ".It Fl o Cm fsname Ns = Ns Ar NAME\n"
                      "explicitly set the name of the file system\n"
                      ".El\n");
}

// Both flush and then look at the stream's error state, so a write that
// fails in stdio's buffer is still seen.
TEST(HelpAndMdoc, StreamThatCannotBeWrittenGivesMinusOne) {
    docs rows = ended({
        {"-v", nullptr, "say more"}
    });
    // /dev/full is a Linux device that opens normally and fails every write for lack of space. The
    // text is short enough to sit in stdio's buffer, so the failure comes only when the stream is
    // flushed.
    FILE *full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(vantok_opt_help(full, "myfs options:", rows.data()), -1);
    // The error state of a stream stays set until it is cleared. Without this the next writer
    // would return -1 for the failure before it, and its own handling would go untested.
    std::clearerr(full);
    EXPECT_EQ(vantok_opt_mdoc(full, rows.data()), -1);
    std::clearerr(full);
    const vantok_help_block list[] = {
        {"myfs options:", rows.data()},
        {nullptr,         nullptr    }
    };
    // Called on a stream whose error was just cleared, so the -1 comes from this call's own
    // writes.
    EXPECT_EQ(vantok_opt_help_blocks(full, list), -1);
    std::fclose(full);
    // A null stream gives -1 from all three functions although the docs are valid. Null docs or a
    // null list are read as empty, but with nowhere to write there is no result to call a success.
    EXPECT_EQ(vantok_opt_help(nullptr, "myfs options:", rows.data()), -1);
    EXPECT_EQ(vantok_opt_mdoc(nullptr, rows.data()), -1);
    EXPECT_EQ(vantok_opt_help_blocks(nullptr, list), -1);
}

} // namespace
