// completion_test.cpp - the completion scripts' lists as they are written
// for each shell: which words the docs offer, how each text is quoted,
// how a description is cut; and what the call refuses, with its message.
// The scripts' behaviour in the shells themselves is tested by
// completion_bash.sh, completion_zsh.zsh and completion_fish.fish.

#include "stage_support.h"

#include <vantok.h>

#include <cstdlib>

using namespace vantok_test;

namespace {

// What one call gave: its return value and the bytes that reached the stream. The text is kept for
// a failed call too, since the refusal tests check that it is empty when rc is -1.
struct written {
    int rc;
    std::string text;
};

// Runs the call against a stream in memory, so a test can compare the script byte for byte. The
// arguments go through unchanged, null ones included, which the refusal tests rely on.
written completion(const char *shell, const char *prog, const vantok_help_block *blocks) {
    char *buf = nullptr;
    size_t len = 0;
    FILE *m = open_memstream(&buf, &len);
    EXPECT_NE(m, nullptr);
    int rc = vantok_opt_completion(m, shell, prog, blocks);
    // open_memstream makes buf and len valid on a flush or a close, so the stream is closed before
    // either is read.
    std::fclose(m);
    // Built from pointer and length, so a NUL byte in the script would not cut the text short. It
    // copies the bytes, so the buffer, which is the caller's to free, can go right after.
    std::string text(buf, len);
    std::free(buf);
    return {rc, text};
}

// The script for one block of `rows`, and the module's block after it
// when `module`.
written of_docs(const char *shell, const std::vector<vantok_opt_doc> &rows, bool module = false) {
    // The cases list their rows without an end marker, and this copy is where it is added. The
    // copy must live until the call returns, because the block below points into it, and that
    // pointer is taken after the push_back, which may move the rows.
    std::vector<vantok_opt_doc> ended = rows;
    ended.push_back(VANTOK_OPT_DOC_END);
    // Without the module the second block keeps its title but has null docs; in the entry that
    // ends the list both are null.
    const vantok_help_block blocks[] = {
        {"options:",        ended.data()                            },
        {"vantok options:", module ? vantok_cmdline_docs() : nullptr},
        {nullptr,           nullptr                                 }
    };
    return completion(shell, "myfs", blocks);
}

// One call that must fail, with the whole log line it must give, newline included. A null shell or
// name is reported like an empty one, as ''. The row with "tcsh" and "my fs" has both faults and
// expects the message about the shell, which fixes the order of the two checks. In the last row
// the name's newline and backslash come out escaped, so the message stays on one line.
struct refusal {
    const char *shell;
    const char *prog;
    const char *message;
};

// clang-format off
const refusal refusals[] = {
    {"tcsh",  "myfs",    "fuse: no completion for shell 'tcsh'\n"},
    {"Bash",  "myfs",    "fuse: no completion for shell 'Bash'\n"},
    {"",      "myfs",    "fuse: no completion for shell ''\n"},
    {nullptr, "myfs",    "fuse: no completion for shell ''\n"},
    {"tcsh",  "my fs",   "fuse: no completion for shell 'tcsh'\n"},
    {"bash",  "my fs",   "fuse: cannot write completion for 'my fs': not a program name\n"},
    {"zsh",   "bin/myfs","fuse: cannot write completion for 'bin/myfs': not a program name\n"},
    {"fish",  "myfs;id", "fuse: cannot write completion for 'myfs;id': not a program name\n"},
    {"bash",  "$(id)",   "fuse: cannot write completion for '$(id)': not a program name\n"},
    {"bash",  "",        "fuse: cannot write completion for '': not a program name\n"},
    {"zsh",   nullptr,   "fuse: cannot write completion for '': not a program name\n"},
    // bash would read "complete -F fn -r" as its option that removes every
    // completion, zsh "#compdef -default-" as the one for every command.
    {"bash",  "-r",      "fuse: cannot write completion for '-r': not a program name\n"},
    {"zsh",   "-default-", "fuse: cannot write completion for '-default-': not a program name\n"},
    {"fish",  ".myfs",   "fuse: cannot write completion for '.myfs': not a program name\n"},
    {"bash",  "+x",      "fuse: cannot write completion for '+x': not a program name\n"},
    {"bash",  "my\nfs\\", "fuse: cannot write completion for 'my\\nfs\\\\': not a program name\n"},
};
// clang-format on

TEST(Completion, TakesEveryProgramName) {
    // A list that holds just its end, so the name alone decides the result. The names tried start
    // with a letter, a digit or an underscore; the refusals above cover a leading '-', '.' or '+',
    // which are accepted further on, as in "my-fs-" and "c++fs".
    const vantok_help_block none[] = {
        {nullptr, nullptr}
    };
    for (const char *prog : {"myfs", "_x", "9p", "fuse.sshfs", "c++fs", "my-fs-", "a"})
        for (const char *sh : {"bash", "zsh", "fish"}) {
            written w = completion(sh, prog, none);
            EXPECT_EQ(w.rc, 0) << sh << " " << prog;
        }
}

// A word that a script offers is one word: a blank or a control byte in
// a shown form's name or its arg cannot be, and the table is refused
// whole, with nothing written.
TEST(Completion, RefusesABlankOrControlByteInAShownForm) {
    // The cases mark the edges of the rule. One blank between an option and its value, as in "-x
    // %s", or at the end of "-y " belongs to the form, while the second blank in "-x  %s" is a
    // fault. An entry with empty help is hidden, so a blank in its name does no harm.
    struct table_case {
        std::vector<vantok_opt_doc> rows;
        const char *message; // NULL: written
    };
    // clang-format off
    const table_case cases[] = {
        {{{"-x %s", "DIR", "a spaced form's own blank"}, {"-y ", nullptr, "and a bare one's"}}, nullptr},
        {{{"--na me=%s", nullptr, "a blank"}}, "fuse: cannot complete '--na me=%s': it holds a blank or a control byte\n"},
        {{{"-v", nullptr, "fine"}, {"ro\tx", nullptr, nullptr}}, "fuse: cannot complete 'ro\\tx': it holds a blank or a control byte\n"},
        {{{"-x  %s", nullptr, "two blanks"}}, "fuse: cannot complete '-x  %s': it holds a blank or a control byte\n"},
        {{{"uid=%u", "N M", "an arg with a blank"}}, "fuse: cannot complete 'N M': it holds a blank or a control byte\n"},
        {{{"uid=%u", "N\x7f", "an arg with DEL"}}, "fuse: cannot complete 'N\\x7f': it holds a blank or a control byte\n"},
        {{{"--hid den", nullptr, ""}, {"-v", nullptr, "a hidden entry is not offered"}}, nullptr},
    };
    // clang-format on
    for (const table_case &c : cases)
        for (const char *sh : {"bash", "zsh", "fish"}) {
            written w{};
            // record_log gives back the logged lines, so the call's own result comes out through
            // w, captured by reference.
            log_lines lines = record_log([&] { w = of_docs(sh, c.rows); });
            std::string where = std::string(sh) + " " + c.rows[0].templ;
            if (!c.message) {
                EXPECT_EQ(w.rc, 0) << where;
                EXPECT_EQ(lines, log_lines{}) << where;
                continue;
            }
            EXPECT_EQ(w.rc, -1) << where;
            // The tab case has a good row, "-v", before the faulty one, so an empty text shows
            // that the rows are checked before the first byte goes out.
            EXPECT_EQ(w.text, "") << where;
            // Exactly one line, at error level. When the arg is at fault, the message quotes the
            // arg, 'N M', and not the template.
            EXPECT_EQ(lines, (log_lines{
                                 {FUSE_LOG_ERR, c.message}
            }))
                << where;
        }
}

TEST(Completion, RefusesAnUnknownShellAndABadNameAndWritesNothing) {
    const vantok_help_block none[] = {
        {nullptr, nullptr}
    };
    for (const refusal &r : refusals) {
        written w{};
        log_lines lines = record_log([&] { w = completion(r.shell, r.prog, none); });
        // The label tells a null shell or name from an empty one, which the message cannot, since
        // both print as ''.
        EXPECT_EQ(w.rc, -1) << (r.shell ? r.shell : "NULL") << " " << (r.prog ? r.prog : "NULL");
        EXPECT_EQ(w.text, "") << r.message;
        EXPECT_EQ(lines, (log_lines{
                             {FUSE_LOG_ERR, r.message}
        }));
    }
}

// Follows one name through the encoding: '-' becomes _2d, '_' becomes _5f, '.' becomes _2e and '+'
// becomes _2b, so My-fs_2.0+x gives My_2dfs_5f2_2e0_2bx. As the underscore is encoded too, two
// program names cannot share a function: a-b gives a_2db, while a_2db gives a_5f2db.
TEST(Completion, TakesEveryNameOfTheAllowedCharacters) {
    struct named {
        const char *shell, *registers;
    };
    // The function's name is the program's, each byte other than a letter
    // or digit written in hex; zsh's file is the function _PROG itself.
    const named shells[] = {
        {"bash", "\ncomplete -F _vantok_complete_My_2dfs_5f2_2e0_2bx My-fs_2.0+x\n"           },
        {"zsh",  "#compdef My-fs_2.0+x\n"                                                     },
        {"fish", "\ncomplete -c My-fs_2.0+x -f -a '(__vantok_complete_My_2dfs_5f2_2e0_2bx)'\n"},
    };
    for (const named &n : shells) {
        written w{};
        // A null block list is no fault: the script is still written, with nothing logged.
        log_lines lines = record_log([&] { w = completion(n.shell, "My-fs_2.0+x", nullptr); });
        EXPECT_EQ(w.rc, 0) << n.shell;
        EXPECT_EQ(lines, log_lines{}) << n.shell;
        // The bash and fish texts begin and end with a newline, so a whole line must match and not
        // a part of a longer one.
        EXPECT_NE(w.text.find(n.registers), std::string::npos) << n.shell << ":\n" << w.text;
    }
    // rfind at position 0 can match at the start alone, so this tests for a prefix. zsh's compinit
    // looks for the #compdef tag on a file's first line, and the search above would accept it
    // further down.
    EXPECT_EQ(completion("zsh", "myfs", nullptr).text.rfind("#compdef myfs\n", 0), 0u);
}

// Both flush and then read the stream's error state, as the help does.
TEST(Completion, StreamThatCannotBeWrittenGivesMinusOne) {
    // On Linux /dev/full opens for writing, but a write to it fails with ENOSPC. A buffered stream
    // may not show that before it is flushed.
    FILE *full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    for (const char *shell : {"bash", "zsh", "fish"}) {
        // A stream's error flag stays set until it is cleared. Without this, the zsh and fish
        // turns could give -1 because of the bash turn's failure and prove nothing about their own
        // writes.
        std::clearerr(full);
        EXPECT_EQ(vantok_opt_completion(full, shell, "myfs", nullptr), -1) << shell;
        EXPECT_EQ(vantok_opt_completion(nullptr, shell, "myfs", nullptr), -1) << shell;
    }
    std::fclose(full);
}

// One table and the pieces of script it must give. In the bash lists words stand in pairs: in opts
// and items the second is 1 when the value follows in the same word, so uid=%u gives 'uid=' 1, and
// empty when the word is complete, as for ro. "-p %u" gives '-p' '' there and again in takes, as
// its value is the next word. In takes and values the second tells what to offer: 'd' for DIR, 'f'
// for FILE, 'b' for a bool, 'c' and the words for a choice, or nothing.
struct list_case {
    const char *name;
    const char *shell;
    std::vector<vantok_opt_doc> rows;
    std::vector<std::string> lists; // each as it must stand in the script
    bool module = false;            // the module's docs follow the rows
};

// clang-format off
const list_case list_cases[] = {
    {"every_form_bash", "bash",
     {{"-v", nullptr, "say more"},
      {"--verbose", nullptr, nullptr},
      {"-p %u", "PORT", "port"},
      {"--port=%u", nullptr, nullptr},
      {"-D%s", "NAME", "define"},
      {"ro", nullptr, "read-only"},
      {"uid=%u", "N", "owner"},
      {"x-%s", nullptr, "fstab's"},
      {"%s", "ITEM", "any other item"},
      {"-oops", nullptr, "never matches"},
      {"--%s", nullptr, "any long option"}},
     {"    opts=(\n        '-v' ''\n        '--verbose' ''\n        '-p' ''\n"
      "        '--port=' 1\n        '-D' 1\n    )\n",
      "    items=(\n        'ro' ''\n        'uid=' 1\n        'x-' 1\n    )\n",
      "    takes=(\n        '-p' ''\n    )\n",
      "    values=(\n        '--port=' ''\n        'uid=' ''\n    )\n"}},
    {"value_kinds_bash", "bash",
     {{"cache=%{none|auto|always}", "MODE", "caching"},
      {"direct_io=%{bool}", nullptr, "bypass"},
      {"--root=%s", "DIR", "root"},
      {"-C %s", "DIR", "change"},
      {"--config=%s", "FILE", "config"},
      {"-l %{error|warn}", nullptr, "log"},
      {"--size=%{size:4K..1G}", "DIR", "a size, whatever its arg"}},
     {"    items=(\n        'cache=' 1\n        'direct_io=' 1\n        'direct_io' ''\n"
      "        'nodirect_io' ''\n    )\n",
      "    takes=(\n        '-C' 'd'\n        '-l' 'c error warn'\n    )\n",
      "    values=(\n        'cache=' 'c none auto always'\n        'direct_io=' 'b'\n"
      "        '--root=' 'd'\n        '--config=' 'f'\n        '--size=' 'd'\n    )\n"}},
    // A bool's negation, "noNAME" and "--no-NAME", is offered beside it.
    {"negated_bools_bash", "bash",
     {{"--writeback=%{bool}", nullptr, "write back"},
      {"sync=%{bool}", nullptr, "write through"},
      {"-W %{bool}", nullptr, "no bare form, so no negation"}},
     {"    opts=(\n        '--writeback=' 1\n        '--writeback' ''\n        '--no-writeback' ''\n"
      "        '-W' ''\n    )\n",
      "    items=(\n        'sync=' 1\n        'sync' ''\n        'nosync' ''\n    )\n"}},
    // A secret's value is offered nothing, whatever its docs call it.
    {"secrets_offer_nothing_bash", "bash",
     {{"password=%{secret}", nullptr, "the store's password"},
      {"--key-file=%{secret}", "FILE", "a key, though its arg says FILE"},
      {"-k %{secret}", "DIR", "a key"}},
     {"    takes=(\n        '-k' ''\n    )\n",
      "    values=(\n        'password=' ''\n        '--key-file=' ''\n    )\n"}},
    {"hidden_entries_and_their_rows", "bash",
     {{"--secret=%s", nullptr, ""},
      {"-S %s", "DIR", nullptr},
      {"secret", nullptr, nullptr},
      {"-v", nullptr, "say more"}},
     {"    opts=(\n        '-v' ''\n    )\n", "    items=(\n    )\n", "    takes=(\n    )\n",
      "    values=(\n    )\n"}},
    {"each_word_once", "bash",
     {{"-v", nullptr, "say more"},
      {"-v", nullptr, "again"},
      {"ro", nullptr, "read-only"},
      {"debug", nullptr, "the module's has it too"}},
     {"    opts=(\n        '-v' ''\n        '-h' ''\n        '--help' ''\n        '-V' ''\n"
      "        '--version' ''\n        '-d' ''\n        '-f' ''\n        '-s' ''\n    )\n",
      "    items=(\n        'ro' ''\n        'debug' ''\n        'fsname=' 1\n    )\n"},
     true},
    {"quotes_bash", "bash",
     {{"it's=%s", nullptr, "a quote"},
      {"a\\b", nullptr, "a backslash"}},
     {"    items=(\n        'it'\\''s=' 1\n        'a\\b' ''\n    )\n"}},
    {"quotes_zsh", "zsh",
     {{"it's", nullptr, "it's $(id) `id` \\ \"q\""},
      {"-v", nullptr, "line\none\t\ttwo  "}},
     {"items=(\n        'it'\\''s' '' 'it'\\''s $(id) `id` \\ \"q\"'\n    )\n",
      "opts=(\n        '-v' '' 'line one two'\n    )\n"}},
    {"quotes_fish", "fish",
     {{"it's", nullptr, "it's $(id) `id` \\ \"q\""},
      {"-v", nullptr, "  line\none\t\ttwo"}},
     {"set items \\\n        'it\\'s' 'it\\'s $(id) `id` \\\\ \"q\"'\n",
      "set opts \\\n        '-v' 'line one two'\n"}},
    // 60 bytes stay; 61 are cut to 57 and "..."; a cut inside "é" (2
    // bytes) or "€" (3) keeps the whole characters before it.
    {"descriptions_cut_zsh", "zsh",
     {{"a", nullptr, "123456789 123456789 123456789 123456789 123456789 1234567890"},
      {"b", nullptr, "123456789 123456789 123456789 123456789 123456789 12345678901"},
      {"c", nullptr, "123456789 123456789 123456789 123456789 123456789 123456é7890"},
      {"d", nullptr, "123456789 123456789 123456789 123456789 123456789 12345€7890"}},
     {"        'a' '' '123456789 123456789 123456789 123456789 123456789 1234567890'\n",
      "        'b' '' '123456789 123456789 123456789 123456789 123456789 1234567...'\n",
      "        'c' '' '123456789 123456789 123456789 123456789 123456789 123456...'\n",
      "        'd' '' '123456789 123456789 123456789 123456789 123456789 12345...'\n"}},
    {"descriptions_cut_fish", "fish",
     {{"c", nullptr, "123456789 123456789 123456789 123456789 123456789 123456é7890"},
      {"q", nullptr, "123456789 123456789 123456789 123456789 123456789 '''''''"}},
     {"        'c' '123456789 123456789 123456789 123456789 123456789 123456...'",
      "        'q' '123456789 123456789 123456789 123456789 123456789 \\'\\'\\'\\'\\'\\'\\''"}},
};
// clang-format on

TEST(Completion, ListsOfEachShell) {
    for (const list_case &c : list_cases) {
        written w = of_docs(c.shell, c.rows, c.module);
        EXPECT_EQ(w.rc, 0) << c.name;
        // Each piece is searched for on its own, so the order of the lists in the script is not
        // tested. A failure prints the script up to "# The words", or all of it if that text is
        // absent, since find then gives npos.
        for (const std::string &list : c.lists)
            EXPECT_NE(w.text.find(list), std::string::npos)
                << c.name << ": the script has no\n"
                << list << "\nin it:\n"
                << w.text.substr(0, w.text.find("# The words"));
    }
}

} // namespace
