// secret_test.cpp - what the messages of a start-up write of the user's
// text: never a secret's value, on any path from a config file or the
// command line to the last check; an unknown by its name alone; and every
// control byte escaped, so that one message is one line.

#include "stage_support.h"

#include <fuse_lowlevel.h>
#include <vantok.h>

#include <cstdlib>

using namespace vantok_test;

namespace {

// Every secret below holds this; no name does.
const char secret[] = "hunter";

// What fuse_opt_parse fills in during start_up. The char pointers end up holding allocated
// strings, which the loop at the end of start_up frees, so a new string option needs its field
// added to that loop as well.
struct vault_cfg {
    char *password, *token, *key, *legacy;
    unsigned port, uid;
    int writeback, verbose;
};

// clang-format off
const fuse_opt vault_opts[] = {
    VANTOK_OPT(vault_cfg, "password=%{secret}",                 password),
    VANTOK_OPT(vault_cfg, "--token=%{secret}",                  token),
    VANTOK_OPT_KIND(vault_cfg, "-k %{secret}", secret,          key),
    VANTOK_OPT(vault_cfg, "--legacy-pass=%{secret}",            legacy),
    VANTOK_OPT(vault_cfg, "-p %u",                              port),
    VANTOK_OPT(vault_cfg, "--port=%u",                          port),
    VANTOK_OPT(vault_cfg, "uid=%u",                             uid),
    VANTOK_OPT(vault_cfg, "writeback=%{bool}",                  writeback),
    VANTOK_OPT_SET(vault_cfg, "-v",                             verbose, 1),
    FUSE_OPT_KEY("--config=%s",                                 FUSE_OPT_KEY_DISCARD),
    FUSE_OPT_KEY("config=%s",                                   FUSE_OPT_KEY_DISCARD),
    FUSE_OPT_END,
};
// The templates repeat those of vault_opts word for word, kind included, and the list closes with
// its own end row. The argument name given here does not show up in a suggestion: "-p %u" is
// documented with PORT, yet the expected hint is '-p VALUE'.
const vantok_opt_doc vault_docs[] = {
    {"password=%{secret}",      nullptr, "the vault's password"},
    {"--token=%{secret}",       nullptr, "an access token"},
    {"-k %{secret}",            "KEY",   "the key"},
    {"--legacy-pass=%{secret}", nullptr, ""}, // retired: known, never offered
    {"-p %u",                   "PORT",  "the port"},
    {"--port=%u",               "PORT",  nullptr},
    {"uid=%u",                  "N",     "the owner"},
    {"writeback=%{bool}",       nullptr, "write back"},
    {"-v",                      nullptr, "say more"},
    {"--config=%s",             "FILE",  "read options from FILE"},
    {"config=%s",               "FILE",  nullptr},
    VANTOK_OPT_DOC_END,
};
// Both templates of a row keep the same form: item to item, whole option to whole option, value
// apart to value apart. The rows use plain %s although the new names are %{secret} options, so the
// warnings have to leave the value out without being told by the template that it is a secret. "-K
// hunter5" and "-Khunter6" both meet the last row but warn once.
const struct vantok_opt_rename vault_renames[] = {
    {"pass=%s",     "password=%s"},
    {"--passwd=%s", "--token=%s" },
    {"oldpass=%s",  nullptr      },
    {"-K %s",       "-k %s"      },
    {nullptr,       nullptr      },
};
// clang-format on
const char *const vault_files[] = {"--config=%s", "config=%s", nullptr};
// There are two levels of end mark: vault_opts closes with FUSE_OPT_END, and this list of tables
// closes with a null pointer. The same holds for the doc lists below.
const fuse_opt *const vault_tables[] = {vault_opts, nullptr};
const vantok_opt_doc *const vault_doc_lists[] = {vault_docs, nullptr};

// A start-up up to the last check: files, renames, the parse, the check,
// each stage only when the one before succeeded.
void start_up(const strings &argv) {
    // The pointers borrow the text of argv, which is not changed here and outlives the call.
    std::vector<const char *> ptrs;
    for (const std::string &a : argv)
        ptrs.push_back(a.c_str());
    caller_args in(ptrs);
    // Zeroed so that the frees below are harmless for options that were not given, and when an
    // early stage fails and the parse does not run.
    vault_cfg cfg{};
    // The order matters: lines from a file have to be in the list before the renames run, and the
    // parse and check know only the new names. With "pass=hunter2" in the file, the rename makes
    // it "password=hunter2", which the table then accepts. The parse gets no callback, so what it
    // does not know stays in the list for the check to report. The result of the check is dropped
    // because the tests judge a start-up by its messages alone.
    if (vantok_opt_read_files(&in.args, vault_files) == 0 &&
        vantok_opt_rename(&in.args, vault_renames) == 0 &&
        fuse_opt_parse(&in.args, &cfg, vault_opts, nullptr) == 0)
        vantok_opt_check_args_with_docs(&in.args, vault_tables, vault_doc_lists, nullptr);
    // Reached on success and on failure alike; freeing a null pointer does nothing.
    for (char *s : {cfg.password, cfg.token, cfg.key, cfg.legacy})
        std::free(s);
    // Frees the list only if the library has put an allocated one in place of the caller's.
    fuse_opt_free_args(&in.args);
}

// Adds the "fuse: " in front and the newline behind, so the table rows hold only the words
// between.
log_line err(const std::string &text) {
    return {FUSE_LOG_ERR, "fuse: " + text + "\n"};
}
log_line warning(const std::string &text) {
    return {FUSE_LOG_WARNING, "fuse: " + text + "\n"};
}

// One start-up and the exact messages it must give, in order. An empty list of lines means the
// start-up has to be silent, as for the rows whose secrets are all known options.
struct leak_case {
    const char *name;
    std::string file; // the text of vault.conf, which '@' in argv names
    strings argv;
    log_lines lines;
};

// Defined above the table because its rows copy both strings while they are initialised, and
// objects in one source file are initialised in order of definition. The '@' is still literal
// here; the test body puts the path in.
const std::string mnt = "/mnt/v", config = "--config=@";

// clang-format off
const leak_case leaks[] = {
    // From a config file: a misspelt line, blanks around its '=', an
    // option line split at its blank, a whole option unknown to the
    // table, a joined short option.
    {"file_misspelt_item", "pasword=hunter2\n", {"vaultfs", config, mnt},
     {err("unknown option '-o pasword'; did you mean '-o password=VALUE'?")}},
    {"file_blanks_around_equals", "password = hunter3\n", {"vaultfs", config, mnt},
     {err("unknown option (not a name)")}},
    {"file_option_split_at_blank", "--pasword hunter2\n", {"vaultfs", config, mnt},
     {err("unknown option '--pasword'; did you mean '-o password=VALUE'?"),
      err("extra argument '/mnt/v': only one mount point is taken")}},
    {"file_whole_option", "--password=hunter4\n", {"vaultfs", config, mnt},
     {err("unknown option '--password'; did you mean '-o password=VALUE'?")}},
    {"file_joined_short", "-Phunter2\n", {"vaultfs", config, mnt},
     {err("unknown option '-P'; did you mean '-p VALUE'?")}},
    {"file_item_with_blank", "pasword hunter2\n", {"vaultfs", config, mnt},
     {err("unknown option (not a name)")}},
    {"file_item_with_comma", "pasword=hun,ter2\nuid=1\n", {"vaultfs", config, mnt},
     {err("unknown option '-o pasword'; did you mean '-o password=VALUE'?")}},
    {"file_named_by_an_item", "passwrd=hunter2\n", {"vaultfs", "-o", "uid=1,config=@", mnt},
     {err("unknown option '-o passwrd'; did you mean '-o password=VALUE'?")}},
    {"file_secrets_known", "password=hunter2\n--token=hunter4\n-k hunter5\n",
     {"vaultfs", config, "-khunter6", mnt}, {}},

    // The same on the command line.
    {"apart_after_unknown", "", {"vaultfs", "--pasword", "hunter2", mnt},
     {err("unknown option '--pasword'; did you mean '-o password=VALUE'?"),
      err("extra argument '/mnt/v': only one mount point is taken")}},
    {"apart_after_mount_point", "", {"vaultfs", mnt, "--pasword", "hunter2", "/mnt/w"},
     {err("unknown option '--pasword'; did you mean '-o password=VALUE'?"),
      err("extra argument '/mnt/w' after '/mnt/v': only one mount point is taken")}},
    {"apart_after_short", "", {"vaultfs", "-P", "hunter2", mnt},
     {err("unknown option '-P'; did you mean '-p VALUE'?"),
      err("extra argument '/mnt/v': only one mount point is taken")}},
    {"joined_short", "", {"vaultfs", "-Phunter2", "-Q=hunter3", mnt},
     {err("unknown option '-P'; did you mean '-p VALUE'?"), err("unknown option '-Q'")}},
    {"joined_after_a_flag", "", {"vaultfs", "-vkhunter2", "-vvk", "hunter3", mnt},
     {err("unknown option '-vk'"), err("unknown option '-vvk'"),
      err("extra argument '/mnt/v': only one mount point is taken")}},
    {"item_and_whole_typos", "", {"vaultfs", "-o", "pasword=hunter2,uid=1", "--tokn=hunter3", mnt},
     {err("unknown option '-o pasword'; did you mean '-o password=VALUE'?"),
      err("unknown option '--tokn'; did you mean '--token=VALUE'?")}},
    // The word after is the option's value: one message for the pair.
    {"value_form_apart", "", {"vaultfs", "--token", "hunter7", mnt},
     {err("unknown option '--token'; did you mean '--token=VALUE'?")}},
    {"hidden_secret_typo", "", {"vaultfs", "--legacy-pas=hunter8", mnt},
     {err("unknown option '--legacy-pas'")}},
    {"secret_rows_known", "",
     {"vaultfs", "-o", "password=hunter2", "--token=hunter3", "-k", "hunter4", "--legacy-pass=hunter5",
      mnt}, {}},
    {"secret_missing_its_value", "", {"vaultfs", mnt, "-k"}, {err("missing argument after '-k'")}},
    {"secret_escaped_in_a_list", "", {"vaultfs", "-o", "pasword=hun\\,ter2\\\\,uid=1", mnt},
     {err("unknown option '-o pasword'; did you mean '-o password=VALUE'?")}},

    // Renames name the options, then the check sees the new names.
    {"renamed_secrets", "",
     {"vaultfs", "-o", "pass=hunter2,oldpass=hunter3", "--passwd=hunter4", "-K", "hunter5",
      "-Khunter6", mnt},
     {warning("option '-o pass' is now '-o password'"),
      warning("option '-o oldpass' is no longer used; ignored"),
      warning("option '--passwd' is now '--token'"),
      warning("option '-K' is now '-k'")}},
    {"renamed_from_a_file_then_misspelt", "pass=hunter2\npasword=hunter3\n", {"vaultfs", config, mnt},
     {warning("option '-o pass' is now '-o password'"),
      err("unknown option '-o pasword'; did you mean '-o password=VALUE'?")}},
};
// clang-format on

void PrintTo(const leak_case &c, std::ostream *os) {
    *os << c.name;
}

// Holds no state of its own: each case makes its directory and arguments in the test body.
class SecretLeaks : public testing::TestWithParam<leak_case> {};

// The exact lines, each through the handler; the same bytes on stderr
// without one; and the secret in neither.
TEST_P(SecretLeaks, NoMessageQuotesASecret) {
    const leak_case &c = GetParam();
    // A new directory for each case, so no case reads the vault.conf of another.
    fixture_dir dir;
    // Written even when the text is empty, and before the arguments are built, since they need its
    // path.
    std::string file = dir.write("vault.conf", c.file);
    strings argv;
    for (const std::string &a : c.argv) {
        std::string arg;
        // Every '@' is replaced, wherever it stands, so "uid=1,config=@" works as well as
        // "--config=@". An argument in the table therefore cannot hold a literal '@'.
        for (char ch : a)
            arg += ch == '@' ? file : std::string(1, ch);
        argv.push_back(arg);
    }
    log_lines lines = record_log([&] { start_up(argv); });
    // This comparison also covers the two rows that write the secret with a comma inside it, as in
    // "hun,ter2", where the search for "hunter" below would find nothing.
    EXPECT_EQ(lines, c.lines);
    // The texts joined in order, without their levels: what stderr must hold in the second run.
    std::string handed;
    for (const log_line &l : lines) {
        handed += l.text;
        EXPECT_EQ(l.text.find(secret), std::string::npos) << l.text;
    }
    // The same start-up again, now with no handler. It can be repeated because start_up builds its
    // own argument list and config each time and leaves argv and the file alone.
    streams io = capture([&] { start_up(argv); });
    EXPECT_EQ(io.err, handed);
    EXPECT_EQ(io.err.find(secret), std::string::npos) << io.err;
    // Messages go to stderr only, so stdout stays empty.
    EXPECT_EQ(io.out, "");
}

// The name of each row becomes part of the test's name, so it has to be unique in the table and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Secret, SecretLeaks, testing::ValuesIn(leaks),
                         [](const auto &info) { return std::string(info.param.name); });

// Text of the user's, wherever a message writes it, has its control
// bytes and backslashes escaped and every other byte as it is; only
// fuse_parse_cmdline's own message stands byte for byte.
enum class stage { parse, files, check, cmdline };

// One call that must fail, and all it writes. The line is the whole text, with prefix and newline,
// and may hold several messages joined, as in check_extra_after_a_value. An '@' in it stands for
// the directory too.
struct control_case {
    const char *name;
    stage run;
    strings argv; // '@' is the fixture directory
    std::string line;
};

// clang-format off
const fuse_opt control_opts[] = {
    {"uid=%u",                  0, 0},
    {"-p %u",                   0, 0},
    {"writeback=%{bool}",       0, 0},
    {"-W %{bool}",              0, 0},
    {"mode=%{none|auto}",       0, 0},
    {"size=%{size:1..4K}",      0, 0},
    FUSE_OPT_END,
};
const std::string long_text(300, '\x01'); // escaped on the heap
// Each of the 300 bytes becomes four characters, so the value takes 1200 characters in the
// message. It runs while the table below is initialised, so long_text has to be defined above that
// table.
std::string long_escaped() {
    std::string s;
    for (size_t i = 0; i < long_text.size(); i++)
        s += "\\x01";
    return s;
}
// Newline and tab are written as \n and \t, a backslash is doubled, and other control bytes become
// \x and two lowercase hex digits, so a carriage return is \x0d. Bytes above 0x7f stand, as the
// two of the accented letter in "caf\xc3\xa9" show. When adding a row, keep a hex digit from
// following a \x escape in the source: the compiler would read it as part of the same escape.
const control_case controls[] = {
    {"parse_joined_value", stage::parse, {"prog", "-o", "uid=1\n2"},
     "fuse: invalid value in option 'uid=1\\n2': not a number\n"},
    {"parse_value_apart", stage::parse, {"prog", "-p", "1\t\x7f\\"},
     "fuse: invalid value in option '-p 1\\t\\x7f\\\\': not a number\n"},
    {"parse_long_value", stage::parse, {"prog", "-o", "uid=" + long_text},
     "fuse: invalid value in option 'uid=" + long_escaped() + "': not a number\n"},
    {"kind_joined_value", stage::parse, {"prog", "-o", "writeback=\x1b[31m"},
     "fuse: invalid value in option 'writeback=\\x1b[31m': not a boolean\n"},
    {"kind_value_apart", stage::parse, {"prog", "-W", "y\r"},
     "fuse: invalid value in option '-W y\\x0d': not a boolean\n"},
    {"kind_choice", stage::parse, {"prog", "-o", "mode=aut\x7f"},
     "fuse: invalid value in option 'mode=aut\\x7f': not one of none, auto; did you mean 'auto'?\n"},
    {"kind_range", stage::parse, {"prog", "-o", "size=8K\x1f"},
     "fuse: invalid value in option 'size=8K\\x1f': not a size\n"},
    {"kind_other_bytes_stand", stage::parse, {"prog", "-o", "mode=caf\xc3\xa9"},
     "fuse: invalid value in option 'mode=caf\xc3\xa9': not one of none, auto\n"},
    {"files_cannot_read", stage::files, {"prog", "--config=@/no\nsuch\x02"},
     "fuse: cannot read '@/no\\nsuch\\x02': No such file or directory\n"},
    {"files_nul_byte", stage::files, {"prog", "--config=@/nul\t.conf"},
     "fuse: '@/nul\\t.conf' holds a NUL byte\n"},
    {"files_missing_after", stage::files, {"prog", "--config=@/back\\slash.conf"},
     "fuse: @/back\\\\slash.conf:2: missing argument after '-F'\n"},
    {"files_cycle", stage::files, {"prog", "--config=@/self\x1b.conf"},
     "fuse: @/self\\x1b.conf:1: 'self\\x1b.conf' is already being read\n"},
    {"check_extra_argument", stage::check, {"prog", "/mnt\n", "b\tc\\d\x7f\x1b\x01\xc3\xa9"},
     "fuse: extra argument 'b\\tc\\\\d\\x7f\\x1b\\x01\xc3\xa9' after '/mnt\\n': only one mount point "
     "is taken\n"},
    {"check_extra_after_a_value", stage::check, {"prog", "--zzzzz", "/a\n", "/b\n"},
     "fuse: unknown option '--zzzzz'\n"
     "fuse: extra argument '/b\\n': only one mount point is taken\n"},
    {"cmdline_byte_for_byte", stage::cmdline, {"prog", "/a", "/b\n\x1b"},
     "fuse: invalid argument: /b\n\x1b\n"},
};
// clang-format on

void PrintTo(const control_case &c, std::ostream *os) {
    *os << c.name;
}

// Stateless like SecretLeaks; what the cases share are the statics in the test body.
class ControlBytes : public testing::TestWithParam<control_case> {};

// Runs the stage named by the row twice, once with a log handler and once without, and expects the
// same bytes both times.
TEST_P(ControlBytes, AreEscapedInEveryMessageButTheModulesOwn) {
    const control_case &c = GetParam();
    // One directory serves all cases. Whichever case runs first writes the files, so a single case
    // picked by a filter still finds them.
    static const fixture_dir dir;
    static bool made = false;
    if (!made) {
        made = true;
        // The length is given because the text holds a NUL, at which a plain literal would end:
        // '-', 'v', newline, NUL, newline make 5.
        dir.write(std::string("nul\t.conf"), std::string("-v\n\0\n", 5));
        dir.write("back\\slash.conf", "-v\n-F\n");
        // The file names itself, relative to its own directory. The message quotes that name as
        // the file writes it, with only the place in front carrying the full path.
        dir.write("self\x1b.conf", "--config=self\x1b.conf\n");
    }
    strings argv;
    std::vector<const char *> ptrs;
    for (const std::string &a : c.argv)
        argv.push_back(dir.at(a));
    // A loop of its own, after argv is complete: growing the vector moves its strings, and a short
    // string keeps its text inside itself, so pointers taken earlier could dangle.
    for (const std::string &a : argv)
        ptrs.push_back(a.c_str());
    // Everything a stage may change is made anew inside the lambda, since it is called twice and
    // both calls have to start from the same arguments.
    auto run = [&] {
        caller_args in(ptrs);
        const char *const templs[] = {"--config=%s", "-F %s", nullptr};
        // Zeroed so that the mount point is null, and can be freed, if the call fails before
        // setting it.
        fuse_cmdline_opts opts{};
        int rc = 0;
        switch (c.run) {
        case stage::parse:
            // There is no struct to store into, so a row for this stage must hold a value that is
            // refused.
            rc = fuse_opt_parse(&in.args, nullptr, control_opts, nullptr);
            break;
        case stage::files:
            rc = vantok_opt_read_files(&in.args, templs);
            break;
        case stage::check:
            // With no table given, no option is known: "--zzzzz" is reported, and "/a\n" after it
            // counts as its value, not as a mount point. That is why the message for "/b\n" does
            // not say what it came after.
            rc = vantok_opt_check_args(&in.args, nullptr, nullptr);
            break;
        case stage::cmdline:
            rc = fuse_parse_cmdline(&in.args, &opts);
            // The call fails at the second path, when "/a" may already have been stored as the
            // mount point, so it is freed despite the failure.
            std::free(opts.mountpoint);
            break;
        }
        EXPECT_EQ(rc, -1);
        fuse_opt_free_args(&in.args);
    };
    // The directory goes in as it is, so the comparison relies on its path having no control bytes
    // or backslashes.
    std::string expected = dir.at(c.line);
    log_lines lines = record_log(run);
    std::string handed;
    for (const log_line &l : lines)
        handed += l.text;
    // Levels are not compared here, only the joined text.
    EXPECT_EQ(handed, expected);
    EXPECT_EQ(capture(run).err, expected);
}

// As above, row names have to be unique and valid in a test name.
INSTANTIATE_TEST_SUITE_P(Messages, ControlBytes, testing::ValuesIn(controls),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
