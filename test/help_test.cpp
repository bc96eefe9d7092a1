// help_test.cpp - the help text and the manual fragment written from a
// table's docs, with their defaults when a record gives them, compared
// as whole strings, and what a stream that cannot be written gives.

#include "test_support.h"

#include <fuse_lowlevel.h>
#include <vantok.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace vantok_test;

namespace {

using docs = std::vector<vantok_opt_doc>;

// Pairs a writer's return value with the bytes it produced, so that a test checks both from one
// run. The text is a copy of its own and stays valid after the stream behind it is gone.
struct written {
    int rc;
    std::string text;
};

// What `write` puts into a stream, and what it returns.
template <typename F> written to_memory(F &&write) {
    // The stream keeps the addresses of buf and len and stores into them when it is flushed or
    // closed, so both have to stay in scope until fclose, and neither may be read as the result
    // before then.
    char *buf = nullptr;
    size_t len = 0;
    FILE *m = open_memstream(&buf, &len);
    // A failed open is only recorded here: gtest's ASSERT macros return without a value, which a
    // function that returns a struct does not allow.
    EXPECT_NE(m, nullptr);
    // The return value is taken while the stream is still open; closing comes afterwards and has
    // no part in what the writer reports.
    int rc = write(m);
    // Closing flushes what is left and settles buf and len. Building the string before this line
    // could miss text that still sits in the stream's buffer.
    std::fclose(m);
    // Built from pointer and length rather than as a C string, so a stray NUL byte in the output
    // would stay in the text and fail the comparison instead of cutting it short.
    std::string text(buf, len);
    // The memory of open_memstream belongs to the caller once the stream is closed; it is released
    // only after the copy above is made.
    std::free(buf);
    return {rc, text};
}

// Takes the rows by value, so the shared const tables stay as they are while the copy gets its end
// mark. The writers take a bare pointer and no count, so they need that mark to stop; an empty
// list becomes the mark alone. The result has to be held in a variable for as long as its data()
// is in use.
docs ended(docs d) {
    d.push_back(VANTOK_OPT_DOC_END);
    return d;
}

// This path is 77 bytes without a blank. Help text that starts after 20 columns and ends by column
// 79 has room for 59, so the word cannot fit there and is written whole past the edge. These
// strings have to stay above help_cases and mdoc_cases: objects in one source file are initialized
// in order, and the tables keep c_str() pointers into some of them.
const std::string long_word =
    "/usr/share/doc/myfs/examples/configuration/for/a/mount/with/many/options.conf";
// Puts the long word between shorter ones: the help is expected to break before it and again after
// it, giving "see", the path and "for details" a line each.
const std::string see_long_word = "see " + long_word + " for details";
// Here the long word opens the text, so it has to start beside its option. Breaking before it
// would only leave an empty description on the first line without making the word fit any better.
const std::string long_word_first = long_word + " then more";
// The manual's lines may hold 80 bytes, which the 77 of a single path would still fit; joining two
// makes a word that no line can hold.
const std::string longer_than_a_line = long_word + long_word; // 154 bytes
// The counterpart of see_long_word for the manual, written as a sentence with a capital and a full
// stop. It has to be a named object, since the table stores only a pointer to its characters.
const std::string see_longer = "See " + longer_than_a_line + " for details.";

using writer = int (*)(FILE *, const char *heading, const vantok_opt_doc *);

// Gives vantok_opt_mdoc the signature of vantok_opt_help by dropping the heading, which the
// manual's writer has no parameter for. That lets one case type and one test body serve both
// tables.
int mdoc(FILE *out, const char *, const vantok_opt_doc *docs) {
    return vantok_opt_mdoc(out, docs);
}

// One run of a writer over a list of docs. The rows hold plain pointers, to literals or to the
// strings defined above, so a string made on the spot for a row would dangle by the time the test
// runs.
struct doc_case {
    const char *name;
    // Chosen per case: vantok_opt_help for the rows of help_cases, the mdoc adapter for those of
    // mdoc_cases.
    writer write;
    const char *heading; // for the help
    // Listed without the end mark, which Docs adds through ended. Order matters, since a row with
    // neither an argument name nor a help text can join the entry above it as another form: "-v"
    // followed by a bare "--verbose" gives "-v, --verbose".
    docs rows;
    // Everything the writer should produce, final newline included. Padding, wrapping and the
    // order of entries are all part of the comparison, so a change to the layout shows up here.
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
      {"chunk=%{size:4K..1G}", "BYTES", "bytes fetched at once"},
      {"direct_io=%{bool}", nullptr, "bypass the page cache"},
      {"--writeback=%{bool}", "WHEN", "write back"},
      {"-W %{bool}", nullptr, nullptr},
      {"cache=%{none|auto}", nullptr, "caching of contents"},
      {"timeout=%{seconds:1..1h}", nullptr, "how long to wait"},
      {"-n %{int:-20..19}", nullptr, "niceness"},
      {"-p %{int}", "PORT", "the port"},
      {"--port=%{int}", nullptr, nullptr},
      {"password=%{secret}", nullptr, "the password"},
      {"--key=%{secret}", "KEY", "a secret named by its doc"},
      {"log=%{bogus}", nullptr, "a kind the parser refuses"}},
     "cachefs options:\n"
     "    -o cache_size=SIZE       how much to keep\n"
     "    -o chunk=BYTES (4K..1G)  bytes fetched at once\n"
     "    -o [no]direct_io[=BOOL]  bypass the page cache\n"
     "    --[no-]writeback[=WHEN], -W WHEN\n"
     "                             write back\n"
     "    -o cache=none|auto       caching of contents\n"
     "    -o timeout=SECONDS (1..1h)\n"
     "                             how long to wait\n"
     "    -n N (-20..19)           niceness\n"
     "    -p PORT, --port=PORT     the port\n"
     "    -o password=SECRET       the password\n"
     "    --key=KEY                a secret named by its doc\n"
     "    -o log=VALUE             a kind the parser refuses\n"},
    // A range follows each form whose template has one, as it is written
    // there, and counts in the form's width.
    {"ranges_after_each_form", vantok_opt_help, nullptr,
     {{"block_size=%{size:4K..1M}", nullptr, "bytes of a block"},
      {"-p %{int:1..65535}", "PORT", "port of the control socket"},
      {"--port=%{int:1..65535}", nullptr, nullptr},
      {"-n %{int:-5..}", nullptr, "niceness"},
      {"wait=%{seconds:..2h}", nullptr, "how long to wait"},
      {"-w %{seconds}", nullptr, nullptr},
      {"cache=%{none|auto}", nullptr, "a choice has no range"}},
     "    -o block_size=SIZE (4K..1M)\n"
     "                        bytes of a block\n"
     "    -p PORT (1..65535), --port=PORT (1..65535)\n"
     "                        port of the control socket\n"
     "    -n N (-5..)         niceness\n"
     "    -o wait=SECONDS (..2h), -w SECONDS\n"
     "                        how long to wait\n"
     "    -o cache=none|auto  a choice has no range\n"},
    // 20 forms of one option: broken after a comma wherever the next
    // form would pass column 79, each line indented as the first.
    {"twenty_forms_wrap_after_a_comma", vantok_opt_help, nullptr,
     {{"-C %s", "DIR", "where cached blocks are kept"},
      {"--cache-dir=%s", nullptr, nullptr}, {"--cache-directory=%s", nullptr, nullptr},
      {"cache_dir=%s", nullptr, nullptr}, {"cachedir=%s", nullptr, nullptr},
      {"--cachedir=%s", nullptr, nullptr}, {"cache-dir=%s", nullptr, nullptr},
      {"--cache_dir=%s", nullptr, nullptr}, {"blockdir=%s", nullptr, nullptr},
      {"--block-dir=%s", nullptr, nullptr}, {"-B %s", nullptr, nullptr},
      {"block_dir=%s", nullptr, nullptr}, {"--blocks=%s", nullptr, nullptr},
      {"store=%s", nullptr, nullptr}, {"--store=%s", nullptr, nullptr},
      {"-S %s", nullptr, nullptr}, {"spool=%s", nullptr, nullptr},
      {"--spool=%s", nullptr, nullptr}, {"--spool-dir=%s", nullptr, nullptr},
      {"spooldir=%s", nullptr, nullptr},
      {"-v", nullptr, "say more"}},
     "    -C DIR, --cache-dir=DIR, --cache-directory=DIR, -o cache_dir=DIR,\n"
     "    -o cachedir=DIR, --cachedir=DIR, -o cache-dir=DIR, --cache_dir=DIR,\n"
     "    -o blockdir=DIR, --block-dir=DIR, -B DIR, -o block_dir=DIR, --blocks=DIR,\n"
     "    -o store=DIR, --store=DIR, -S DIR, -o spool=DIR, --spool=DIR,\n"
     "    --spool-dir=DIR, -o spooldir=DIR\n"
     "                    where cached blocks are kept\n"
     "    -v              say more\n"},
    // A form that would end in column 79 stays on its line only when no
    // comma follows it; the last form may end there.
    {"a_full_line_keeps_its_comma", vantok_opt_help, nullptr,
     {{"--first-form-of-a-long-option=%s", "DIR", "its comma would pass column 79"},
      {"--second-form-of-that-option-is-long=%s", nullptr, nullptr},
      {"-x %s", nullptr, nullptr},
      {"--first-form-of-a-long-choice=%s", "DIR", "its comma ends in column 79"},
      {"--second-form-of-that-option-is-lon=%s", nullptr, nullptr},
      {"-y %s", nullptr, nullptr},
      {"--first-form-of-a-long-thingy=%s", "DIR", "the last form ends in column 79"},
      {"--second-form-of-this-option-is-long=%s", nullptr, nullptr}},
     "    --first-form-of-a-long-option=DIR,\n"
     "    --second-form-of-that-option-is-long=DIR, -x DIR\n"
     "                    its comma would pass column 79\n"
     "    --first-form-of-a-long-choice=DIR, --second-form-of-that-option-is-lon=DIR,\n"
     "    -y DIR\n"
     "                    its comma ends in column 79\n"
     "    --first-form-of-a-long-thingy=DIR, --second-form-of-this-option-is-long=DIR\n"
     "                    the last form ends in column 79\n"},
};
// clang-format on

// The library's own options, documented as a file system documents its
// own, give fuse_cmdline_help's text: the two blocks line up.
TEST(Help, LinesUpWithTheCommandLineHelp) {
    // The "debug" row has a null help text and so becomes a second form of "-d", printed as "-d,
    // -o debug". There are no rows for help and version because fuse_cmdline_help does not print
    // them; the next test adds those two lines itself.
    docs rows = ended({
        {"-d",      nullptr, "enable debug output, implies -f"              },
        {"debug",   nullptr, nullptr                                        },
        {"-f",      nullptr, "foreground mode"                              },
        {"-s",      nullptr, "single threaded mode (always enabled for now)"},
        {"fsname=", "NAME",  "explicitly set the name of the file system"   }
    });
    // The heading has to be the one fuse_cmdline_help prints, because it is part of the text
    // compared below.
    written w =
        to_memory([&](FILE *f) { return vantok_opt_help(f, "vantok options:", rows.data()); });
    EXPECT_EQ(w.rc, 0);
    // The expected text is captured from the real function rather than written out again, so a
    // change to its wording or its column fails here until the rows above follow.
    EXPECT_EQ(w.text, capture([] { fuse_cmdline_help(); }).out);
}

// The module's own docs give fuse_cmdline_help's text, with help and
// version at its head.
TEST(Help, CommandLineDocsAreTheCommandLineHelp) {
    // The lambda needs no captures: the module hands out a list that already carries its end mark,
    // so ended is not called here.
    written w = to_memory(
        [](FILE *f) { return vantok_opt_help(f, "vantok options:", vantok_cmdline_docs()); });
    EXPECT_EQ(w.rc, 0);
    std::string expected = capture([] { fuse_cmdline_help(); }).out;
    // find gives the end of the heading line, and one past it is the start of the first option
    // line, so the two entries land directly below the heading. Their help starts after 20 columns
    // like the rest: 4 of indent, 10 for "-h, --help" and 6 blanks.
    expected.insert(expected.find('\n') + 1, "    -h, --help      print help\n"
                                             "    -V, --version   print version\n");
    EXPECT_EQ(w.text, expected);
    // Two calls have to give the same address. A list built afresh for each call would fail this,
    // and the tests that call the function twice for one comparison would then be reading two
    // different lists.
    EXPECT_EQ(vantok_cmdline_docs(), vantok_cmdline_docs());
}

// A null list counts as an empty one and is no error: the heading is still written and the result
// is 0, the same text as the no_docs case gets from a list that holds just its end mark.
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
     ".It Fl o Oo Cm no Oc Ns Cm direct_io Ns Oo = Ns Ar BOOL Oc , Fl \\- Ns Oo Cm no\\- Oc Ns Cm "
     "writeback Ns Oo = Ns Ar WHEN Oc\n"
     "Bypass the page cache.\n"
     ".It Fl o Cm cache Ns = Ns Cm none|auto|always\n"
     "Caching.\n"
     ".It Fl t Ar SECONDS\n"
     "Wait.\n"
     ".El\n"},
    {"ranges_and_secrets", mdoc, nullptr,
     {{"block_size=%{size:4K..1M}", nullptr, "Bytes of a block."},
      {"-p %{int:1..65535}", "PORT", "Port."},
      {"--port=%{int:1..65535}", nullptr, nullptr},
      {"-n %{int:-5..}", nullptr, "Niceness."},
      {"wait=%{seconds:..2h}", nullptr, "Wait."},
      {"password=%{secret}", nullptr, "The password."},
      {"--key=%{secret}", "KEY", "A key."}},
     ".Bl -tag -width Ds\n"
     ".It Fl o Cm block_size Ns = Ns Ar SIZE Po 4K..1M Pc\n"
     "Bytes of a block.\n"
     ".It Fl p Ar PORT Po 1..65535 Pc , Fl \\-port Ns = Ns Ar PORT Po 1..65535 Pc\n"
     "Port.\n"
     ".It Fl n Ar N Po \\-5.. Pc\n"
     "Niceness.\n"
     ".It Fl o Cm wait Ns = Ns Ar SECONDS Po ..2h Pc\n"
     "Wait.\n"
     ".It Fl o Cm password Ns = Ns Ar SECRET\n"
     "The password.\n"
     ".It Fl \\-key Ns = Ns Ar KEY\n"
     "A key.\n"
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

// Shared by the help and the manual tables. What differs between them is carried in the parameter,
// so the fixture has no state and no setup.
class Docs : public testing::TestWithParam<doc_case> {};

// Runs one case from its rows to its text: end mark, writer, then return value and output. A
// failing return value does not stop the test, so the text is still compared and shows how far the
// writer got.
TEST_P(Docs, WriteTheWholeText) {
    const doc_case &c = GetParam();
    // Kept in a local because the writer is given rows.data(); the vector has to live until
    // to_memory returns.
    docs rows = ended(c.rows);
    // The heading is passed for both kinds of case. The mdoc adapter ignores it, which is why
    // those cases leave it null; for the help a null heading means that no heading line is
    // written.
    written w = to_memory([&](FILE *f) { return c.write(f, c.heading, rows.data()); });
    EXPECT_EQ(w.rc, 0);
    EXPECT_EQ(w.text, c.expected);
}

// A generic lambda, since the three parameter types used with it have only their name member in
// common. gtest accepts letters, digits and underscores in these names and wants each one unique
// within its instantiation, which limits what a new case may be called.
auto case_name = [](const auto &info) { return std::string(info.param.name); };
// The prefixes keep the two tables apart in test names, as in Help/Docs and Mdoc/Docs, so each can
// be run alone with a filter even though they share a body.
INSTANTIATE_TEST_SUITE_P(Help, Docs, testing::ValuesIn(help_cases), case_name);
INSTANTIATE_TEST_SUITE_P(Mdoc, Docs, testing::ValuesIn(mdoc_cases), case_name);

using blocks = std::vector<vantok_help_block>;

// A list of blocks and the one text they give together. Blocks are tested in lists because the
// column of the help is shared by all of them, so a block's own text can depend on its neighbours.
struct blocks_case {
    const char *name;
    blocks list; // without the block that ends it
    std::string expected;
};

// Its widest entry, "-p PORT, --port=PORT", takes 20 columns. With 4 of indent before it and 2
// blanks after, help starts after 26 columns, and any block listed with this one moves there too.
const vantok_opt_doc program_docs[] = {
    {"uid=%u",    "N",     "owner of every file"       },
    {"-p %u",     "PORT",  "port of the control socket"},
    {"--port=%u", nullptr, nullptr                     },
    VANTOK_OPT_DOC_END,
};
// Built so that nothing in it widens the column. "-v" is narrow, the knob has an empty help text
// and is hidden, and the directory form is 31 wide and goes on a line of its own. Counting the
// hidden form, 17 wide, would move the help from 20 columns to 23.
const vantok_opt_doc short_docs[] = {
    {"-v",                             nullptr, "say more"                    },
    {"--internal-knob=%u",             "N",     ""                            },
    {"--cache-directory-of-blocks=%s", "DIR",   "where cached blocks are kept"},
    VANTOK_OPT_DOC_END,
};
// A list with only its end mark is not the same as a null pointer in a block: this one writes its
// heading, if it has one, and lets the list go on, while null docs end the list.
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

// Needs no state of its own; the blocks point at docs with static lifetime, so nothing has to be
// kept alive for them.
class HelpBlocks : public testing::TestWithParam<blocks_case> {};

// Adds the end of the list and something behind it to every case, so each run also checks where
// the writer stops.
TEST_P(HelpBlocks, WriteEveryBlockInOneColumn) {
    const blocks_case &c = GetParam();
    // The parameter is const and shared, so the end mark goes into a copy.
    blocks list = c.list;
    // Null docs end the list even when the block has a heading. The heading is there on purpose: a
    // writer that printed it before looking at the docs would put "never written" into the text.
    list.push_back({"never written", nullptr});
    // A complete block past the end. Reading on would print its heading and options, and even just
    // measuring it would move the column of the short blocks from 20 to 26.
    list.push_back({"after the end", program_docs});
    written w = to_memory([&](FILE *f) { return vantok_opt_help_blocks(f, list.data()); });
    EXPECT_EQ(w.rc, 0);
    EXPECT_EQ(w.text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Help, HelpBlocks, testing::ValuesIn(blocks_cases), case_name);

// Runs every help case through both functions, so the wrapping, ranges and hidden entries covered
// by that table hold for blocks as well without a second set of expected texts.
TEST(HelpBlocks, OneBlockIsWhatVantokOptHelpWrites) {
    for (const doc_case &c : help_cases) {
        docs rows = ended(c.rows);
        // The block borrows the heading and the rows as they are, null headings included; the
        // second element has null docs and ends the list.
        const vantok_help_block one[] = {
            {c.heading, rows.data()},
            {nullptr,   nullptr    }
        };
        // Only the text of this call is compared. Its return value is checked for the same cases
        // by the Docs test.
        written alone =
            to_memory([&](FILE *f) { return vantok_opt_help(f, c.heading, rows.data()); });
        written block = to_memory([&](FILE *f) { return vantok_opt_help_blocks(f, one); });
        // All cases share one test here, so the name is added to the message to tell which of them
        // failed.
        EXPECT_EQ(block.rc, 0) << c.name;
        EXPECT_EQ(block.text, alone.text) << c.name;
    }
    // A null list of blocks is an empty one: nothing is written and the result is 0. No heading
    // can appear either, since headings live in the blocks.
    written none = to_memory([](FILE *f) { return vantok_opt_help_blocks(f, nullptr); });
    EXPECT_EQ(none.rc, 0);
    EXPECT_EQ(none.text, "");
}

// --- records: the same texts, with each entry's default ---

struct settings {
    // Four fields of one type, because %u, %o and %x each read an unsigned int. The type of a
    // field and the conversion in its row have to agree, since the table describes the field to
    // the library without the compiler checking the pair.
    unsigned uid, owner, mode, mask;
    // A double for %lf and, below, a float for %f: the two conversions expect objects of different
    // size, so the fields cannot be swapped.
    double ratio;
    float scale;
    // The size kind stores a count of bytes in 64 bits; the help turns it back into the short
    // form, so 67108864 is shown as 64M.
    uint64_t cache_size;
    // A count of seconds, which the help writes in the largest unit that divides it here: 5400 is
    // 90 whole minutes but not a whole number of hours, so it reads 90m.
    double timeout;
    // Four ints that mean different things to their rows: a truth value, the index of a word in a
    // list of choices, and two numbers with ranges. Only the template tells the writer which is
    // which.
    int direct_io, cache, port, level;
    // For strings a null pointer means unset and shows no default, while a zero in a number or a
    // truth value is a default like any other. The writers only read through these pointers, so
    // they may refer to static arrays.
    char *root, *label, *password;
    // Set by a flag row, which carries a fixed value to store and takes none from the user, so the
    // help shows no default for it even when the field is not 0.
    int verbose;
};

// A doc finds its row through the template, so the text in the docs has to match the one here.
// With "uid=%u" listed twice, the help has to show 1000 from uid and not 5 from owner. Both forms
// of the port store into one field, and the key row at the end has no field to show.
const fuse_opt settings_opts[] = {
    VANTOK_OPT(settings, "uid=%u", uid),
    VANTOK_OPT(settings, "uid=%u", owner), // the first row of a template shows
    VANTOK_OPT(settings, "mode=%o", mode),
    VANTOK_OPT(settings, "mask=%x", mask),
    VANTOK_OPT(settings, "ratio=%lf", ratio),
    VANTOK_OPT(settings, "scale=%f", scale),
    VANTOK_OPT(settings, "cache_size=%{size:1M..}", cache_size),
    VANTOK_OPT(settings, "timeout=%{seconds}", timeout),
    VANTOK_OPT(settings, "direct_io=%{bool}", direct_io),
    VANTOK_OPT(settings, "cache=%{none|auto|always}", cache),
    VANTOK_OPT(settings, "-p %{int:1..65535}", port),
    VANTOK_OPT(settings, "--port=%{int:1..65535}", port),
    VANTOK_OPT(settings, "level=%{int:0..9}", level),
    VANTOK_OPT(settings, "root=%s", root),
    VANTOK_OPT(settings, "label=%s", label),
    VANTOK_OPT(settings, "password=%{secret}", password),
    VANTOK_OPT_SET(settings, "-v", verbose, 1),
    FUSE_OPT_KEY("--config=%s", FUSE_OPT_KEY_DISCARD),
    FUSE_OPT_END,
};

// The widest form that still stands beside its help is "-o [no]direct_io[=BOOL]" with 23 columns,
// which puts the help after 4 + 23 + 2 = 29. The cache and cache_size forms are 25 wide and get
// lines of their own. The text of ratio is long enough to wrap, so its default is seen to follow
// the last word of the last line.
const vantok_opt_doc settings_docs[] = {
    {"uid=%u",                    "N",     "owner of every file"                                                },
    {"mode=%o",                   "MODE",  "mode of the root"                                                   },
    {"mask=%x",                   "MASK",  "what to log"                                                        },
    {"ratio=%lf",                 "R",     "share of the memory of the machine that the cache may take, at most"},
    {"scale=%f",                  "F",     "zoom"                                                               },
    {"cache_size=%{size:1M..}",   nullptr, "memory for cached blocks"                                           },
    {"timeout=%{seconds}",        nullptr, "how long to wait"                                                   },
    {"direct_io=%{bool}",         nullptr, "bypass the page cache"                                              },
    {"cache=%{none|auto|always}", nullptr, "caching of file contents"                                           },
    {"-p %{int:1..65535}",        "PORT",  "port of the control socket"                                         },
    {"--port=%{int:1..65535}",    nullptr, nullptr                                                              },
    {"level=%{int:0..9}",         nullptr, "out of its range, so with no text"                                  },
    {"root=%s",                   "DIR",   "directory to serve"                                                 },
    {"label=%s",                  "NAME",  "a label, unset"                                                     },
    {"password=%{secret}",        nullptr, "the password"                                                       },
    {"-v",                        nullptr, "say more"                                                           },
    {"--config=%s",               "FILE",  "read options from FILE"                                             },
    VANTOK_OPT_DOC_END,
};

// Mixes sentences with and without a full stop. After a full stop the default starts a new line as
// a sentence would. The ratio text has none, but it is 67 bytes, and a blank and the 14 of
// "(default: 0.1)" would make 82, past the limit of 80. The empty help of level hides that entry.
const vantok_opt_doc settings_page_docs[] = {
    {"uid=%u",                 "N",     "Owner of every file."                                               },
    {"ratio=%lf",              "R",     "share of the memory of the machine that the cache may take, at most"},
    {"-p %{int:1..65535}",     "PORT",  "Port of the control socket."                                        },
    {"--port=%{int:1..65535}", nullptr, nullptr                                                              },
    {"password=%{secret}",     nullptr, "The password."                                                      },
    {"level=%{int:0..9}",      nullptr, ""                                                                   },
    {"-v",                     nullptr, "Say more."                                                          },
    VANTOK_OPT_DOC_END,
};

// Its only entry is hidden, so the manual has nothing to list under the heading and is expected to
// leave out the subsection line as well as the list.
const vantok_opt_doc hidden_docs[] = {
    {"level=%{int:0..9}", nullptr, ""},
    VANTOK_OPT_DOC_END,
};

// Arrays and not literals, because the fields are pointers to non-const char, which a literal does
// not convert to in C++. The password is given a value so that its absence from the expected texts
// shows it was withheld and not merely unset.
char root_default[] = "/srv/myfs", password_default[] = "hunter2";
// The values follow the order of the fields, so a field added in the middle shifts all that come
// after it. The 1 under cache picks the second choice, auto; the 0 under direct_io reads as no;
// and 12 lies outside the 0..9 of level, which therefore shows no default. The null pointer is
// label.
const settings defaults = {1000, 5, 0755, 0x1f, 0.1,          0.5f,    uint64_t(64) << 20, 5400,
                           0,    1, 8080, 12,   root_default, nullptr, password_default,   1};

// Holds a double space, a tab, a newline and a trailing blank. The expected default has one space
// for each run inside and none at the end: "/srv/my files and more".
char spaced_root[] = "/srv/my  files\tand\nmore ";
// Only root matters here, since spaced_docs documents no other row with a value to show; the
// remaining fields are filler that keeps root in its place.
const settings spaced = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, spaced_root, nullptr, nullptr, 0};
// The first text is 49 characters. A blank and "(default:" would bring it to exactly 59, all the
// room there is between column 20 and column 79, so a default broken at its blanks like ordinary
// text would leave that word on the first line. Kept whole, it moves down in one piece. Changing
// the length of this text would lose that check.
const vantok_opt_doc spaced_docs[] = {
    {"root=%s", "DIR",   "the directory that this file system serves, below"},
    {"-v",      nullptr, "say more"                                         },
    VANTOK_OPT_DOC_END,
};

using records = std::vector<vantok_record>;
using records_writer = int (*)(FILE *, const vantok_record *);

// Like blocks_case, but each record also brings a table and the values to read defaults from, and
// the writer is part of the case.
struct records_case {
    const char *name;
    // Help and manual take the same arguments here, headings included, so no adapter is needed as
    // it is for mdoc.
    records_writer write;
    records list; // without the record that ends it
    std::string expected;
};

// clang-format off
const records_case records_cases[] = {
    // No default for a key row, a flag row, a NULL string, a value out of
    // its range or a secret; none for a record without values, which
    // still shares the column; a record without docs is its heading.
    {"help_defaults_of_every_kind", vantok_opt_help_records,
     {{"myfs options:", settings_opts, settings_docs, &defaults},
      {"empty:", settings_opts, nullptr, &defaults},
      {"vantok options:", nullptr, vantok_cmdline_docs(), nullptr}},
     "myfs options:\n"
     "    -o uid=N                 owner of every file (default: 1000)\n"
     "    -o mode=MODE             mode of the root (default: 0755)\n"
     "    -o mask=MASK             what to log (default: 0x1f)\n"
     "    -o ratio=R               share of the memory of the machine that the cache\n"
     "                             may take, at most (default: 0.1)\n"
     "    -o scale=F               zoom (default: 0.5)\n"
     "    -o cache_size=SIZE (1M..)\n"
     "                             memory for cached blocks (default: 64M)\n"
     "    -o timeout=SECONDS       how long to wait (default: 90m)\n"
     "    -o [no]direct_io[=BOOL]  bypass the page cache (default: no)\n"
     "    -o cache=none|auto|always\n"
     "                             caching of file contents (default: auto)\n"
     "    -p PORT (1..65535), --port=PORT (1..65535)\n"
     "                             port of the control socket (default: 8080)\n"
     "    -o level=N (0..9)        out of its range, so with no text\n"
     "    -o root=DIR              directory to serve (default: /srv/myfs)\n"
     "    -o label=NAME            a label, unset\n"
     "    -o password=SECRET       the password\n"
     "    -v                       say more\n"
     "    --config=FILE            read options from FILE\n"
     "empty:\n"
     "vantok options:\n"
     "    -h, --help               print help\n"
     "    -V, --version            print version\n"
     "    -d, -o debug             enable debug output, implies -f\n"
     "    -f                       foreground mode\n"
     "    -s                       single threaded mode (always enabled for now)\n"
     "    -o fsname=NAME           explicitly set the name of the file system\n"},
    // The default is kept whole on one line, as a word is; a value with
    // blanks in it is shown with one space for each run of them.
    {"help_default_kept_whole", vantok_opt_help_records,
     {{nullptr, settings_opts, spaced_docs, &spaced}},
     "    -o root=DIR     the directory that this file system serves, below\n"
     "                    (default: /srv/my files and more)\n"
     "    -v              say more\n"},
    // A heading becomes an .Ss line without its final ':', hyphens kept;
    // a block with nothing to show writes nothing, heading and all.
    {"mdoc_subsections_and_defaults", vantok_opt_mdoc_records,
     {{"my-fs options:", settings_opts, settings_page_docs, &defaults},
      {"hidden:", settings_opts, hidden_docs, &defaults},
      {"vantok options:", nullptr, vantok_cmdline_docs(), nullptr}},
     ".Ss my-fs options\n"
     ".Bl -tag -width Ds\n"
     ".It Fl o Cm uid Ns = Ns Ar N\n"
     "Owner of every file.\n"
     "(default: 1000)\n"
     ".It Fl o Cm ratio Ns = Ns Ar R\n"
     "share of the memory of the machine that the cache may take, at most\n"
     "(default: 0.1)\n"
     ".It Fl p Ar PORT Po 1..65535 Pc , Fl \\-port Ns = Ns Ar PORT Po 1..65535 Pc\n"
     "Port of the control socket.\n"
     "(default: 8080)\n"
     ".It Fl o Cm password Ns = Ns Ar SECRET\n"
     "The password.\n"
     ".It Fl v\n"
     "Say more.\n"
     ".El\n"
     ".Ss vantok options\n"
     ".Bl -tag -width Ds\n"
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
     ".El\n"},
    {"help_no_records", vantok_opt_help_records, {}, ""},
    {"mdoc_no_records", vantok_opt_mdoc_records, {}, ""},
};
// clang-format on

void PrintTo(const records_case &c, std::ostream *os) {
    *os << c.name;
}

// Covers both writers of records; the parameter says which one to call.
class Records : public testing::TestWithParam<records_case> {};

// Adds an end and a decoy to each list as the test of blocks does, then compares the whole text,
// so a default that is missing or should not be there fails as surely as a wrong one.
TEST_P(Records, WriteTheWholeTextWithDefaults) {
    const records_case &c = GetParam();
    records list = c.list;
    // A record with neither table nor docs ends the list, and its heading must not be written. A
    // missing half alone is no end: the "empty:" record has a table and no docs, the module's has
    // docs and no table, and the list goes on after the first of these.
    list.push_back({"never written", nullptr, nullptr, nullptr});
    // Has everything a record can have, so going past the end would add a full block of options
    // and defaults to the text.
    list.push_back({"after the end", settings_opts, settings_docs, &defaults});
    written w = to_memory([&](FILE *f) { return c.write(f, list.data()); });
    EXPECT_EQ(w.rc, 0);
    EXPECT_EQ(w.text, c.expected);
}

// One prefix is enough, because the names of the cases already say whether they write help or a
// manual page.
INSTANTIATE_TEST_SUITE_P(HelpAndMdoc, Records, testing::ValuesIn(records_cases), case_name);

// A record without a table or without values is a block of docs: what
// vantok_opt_help_blocks and vantok_opt_mdoc write for it, ranges and
// all, with no default; so is a NULL list.
TEST(Records, WithoutValuesTheyWriteTheBlocks) {
    const settings *no_data = nullptr;
    // The two passes take away one half each: first the table is null and the values are given,
    // then the table is given and the values are null. The cast is needed because a bare nullptr
    // and an array in one braced list do not deduce to a common type.
    for (const fuse_opt *opts : {static_cast<const fuse_opt *>(nullptr), settings_opts}) {
        // The opposite of opts, so that exactly one of the two is missing in either pass.
        const settings *data = opts ? no_data : &defaults;
        // The module's record comes along so that the column shared between blocks is compared
        // too, not just the text of a single one.
        const vantok_record recs[] = {
            {"myfs options:",   opts,    settings_docs,         data   },
            {"vantok options:", nullptr, vantok_cmdline_docs(), nullptr},
            {nullptr,           nullptr, nullptr,               nullptr}
        };
        const vantok_help_block blocks[] = {
            {"myfs options:",   settings_docs        },
            {"vantok options:", vantok_cmdline_docs()},
            {nullptr,           nullptr              }
        };
        written help = to_memory([&](FILE *f) { return vantok_opt_help_records(f, recs); });
        written want = to_memory([&](FILE *f) { return vantok_opt_help_blocks(f, blocks); });
        EXPECT_EQ(help.rc, 0);
        // Equality alone would also hold if both functions went wrong in the same way, so the two
        // checks after it look for the absence of defaults and the presence of a range directly.
        EXPECT_EQ(help.text, want.text);
        EXPECT_EQ(help.text.find("(default:"), std::string::npos);
        // Ranges come from the template in the docs and not from the table, so they have to be
        // there even in the pass without one.
        EXPECT_NE(help.text.find("(1..65535)"), std::string::npos);

        // One record without a heading, since vantok_opt_mdoc writes a single list and no
        // subsection line; with a heading the two texts could not be equal.
        const vantok_record one[] = {
            {nullptr, opts,    settings_docs, data   },
            {nullptr, nullptr, nullptr,       nullptr}
        };
        written page = to_memory([&](FILE *f) { return vantok_opt_mdoc_records(f, one); });
        written list = to_memory([&](FILE *f) { return vantok_opt_mdoc(f, settings_docs); });
        EXPECT_EQ(page.rc, 0);
        EXPECT_EQ(page.text, list.text);
        EXPECT_EQ(page.text.find("(default:"), std::string::npos);
    }
    // A null list gives an empty text and 0 from both writers, the same as a list that holds only
    // its end.
    written help = to_memory([](FILE *f) { return vantok_opt_help_records(f, nullptr); });
    written page = to_memory([](FILE *f) { return vantok_opt_mdoc_records(f, nullptr); });
    EXPECT_EQ(help.rc, 0);
    EXPECT_EQ(page.rc, 0);
    // The joined text is empty only if both parts are, so one comparison covers the two.
    EXPECT_EQ(help.text + page.text, "");
}

// The module's entries for a page.
TEST(Mdoc, CommandLineDocs) {
    // Called with the docs alone, so the text starts at the list and has no subsection line,
    // unlike the same entries written from a record with a heading.
    written w = to_memory([](FILE *f) { return vantok_opt_mdoc(f, vantok_cmdline_docs()); });
    EXPECT_EQ(w.rc, 0);
    // The texts of the module end without a full stop and are kept so. The hyphen that starts "-f"
    // inside a help text is escaped, as are the two before long names; for the latter the first
    // hyphen comes from Fl and only the second is written out.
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
    // A short list is enough: the few bytes it gives stay in the stream's buffer, so the write
    // does not fail until the buffer is flushed.
    docs rows = ended({
        {"-v", nullptr, "say more"}
    });
    // On Linux this device accepts being opened for writing and then fails each write as a full
    // disk would, which gives a real error without filling anything.
    FILE *full = std::fopen("/dev/full", "w");
    // Has to stop the test, because the calls below would otherwise use a null stream where an
    // open one is meant.
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(vantok_opt_help(full, "myfs options:", rows.data()), -1);
    // The error state of a stream stays set until it is cleared. Without this the next writer
    // could return -1 for the failure of the one before it, and its own check would prove nothing.
    // The same holds for each clearerr that follows.
    std::clearerr(full);
    EXPECT_EQ(vantok_opt_mdoc(full, rows.data()), -1);
    std::clearerr(full);
    const vantok_help_block list[] = {
        {"myfs options:", rows.data()},
        {nullptr,         nullptr    }
    };
    EXPECT_EQ(vantok_opt_help_blocks(full, list), -1);
    std::clearerr(full);
    // Uses the full table with its values, so that the failure is also seen on the path that
    // writes defaults.
    const vantok_record recs[] = {
        {"myfs options:", settings_opts, settings_docs, &defaults},
        {nullptr,         nullptr,       nullptr,       nullptr  }
    };
    EXPECT_EQ(vantok_opt_help_records(full, recs), -1);
    std::clearerr(full);
    EXPECT_EQ(vantok_opt_mdoc_records(full, recs), -1);
    // The result is not looked at, since a stream that cannot be written may fail to close cleanly
    // too.
    std::fclose(full);
    // A null stream gives -1 from each of the five writers, the same answer as a failed write, so
    // a caller can pass on the result of an open that failed. The lists are valid here, which
    // leaves the stream as the one cause.
    EXPECT_EQ(vantok_opt_help(nullptr, "myfs options:", rows.data()), -1);
    EXPECT_EQ(vantok_opt_mdoc(nullptr, rows.data()), -1);
    EXPECT_EQ(vantok_opt_help_blocks(nullptr, list), -1);
    EXPECT_EQ(vantok_opt_help_records(nullptr, recs), -1);
    EXPECT_EQ(vantok_opt_mdoc_records(nullptr, recs), -1);
}

} // namespace
