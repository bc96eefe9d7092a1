// log_test.cpp - the log hook: every diagnostic reaches a handler that the
// program sets, whole and in one call, with nothing written to stderr
// meanwhile; without a handler, stderr gets the same bytes as before.

#include "mirror_table.h"
#include "test_support.h"

#include <fuse_log.h>
#include <fuse_lowlevel.h>

#include <cstdarg>
#include <syslog.h>

using namespace vantok_test;

namespace {

// One call of the handler. The level is kept as an int so that it compares directly with the
// FUSE_LOG_ values.
struct logged {
    int level;
    std::string text;
};
std::vector<logged> records; // the handler's calls, for this test only

// A plain function has no state of its own, so it appends to the global records. The text is
// formatted here because ap is valid only during the call.
void record(enum fuse_log_level level, const char *fmt, va_list ap) {
    records.push_back({level, format_line(fmt, ap)});
}

// Every place where the library says what went wrong, with its message.
struct diagnostic_case {
    const char *name;
    // May hold a null entry, as in null_argument, where the message counts the program name as
    // argument 0 and so names argument 2.
    std::vector<const char *> argv;
    bool cmdline; // fuse_parse_cmdline, else fuse_opt_parse with the table below
    std::string message;
};

// The template itself is refused: its case passes only the program name, so no argument can cause
// the error.
const fuse_opt bad_template[] = {
    {"size=%c", 0, 0},
    FUSE_OPT_END
};

// clang-format off
const diagnostic_case diagnostics[] = {
    {"second_non_option", {"prog", "/mnt/a", "/mnt/b"}, true, "fuse: invalid argument: /mnt/b\n"},
    {"o_without_list", {"prog", "-o"}, true, "fuse: missing argument after '-o'\n"},
    {"null_argument", {"prog", "-f", nullptr}, true,
     "fuse: invalid argument list: argument 2 is null\n"},
    {"missing_value", {"prog", "-p"}, false, "fuse: missing argument after '-p'\n"},
    {"bad_value", {"prog", "-o", "uid=12x"}, false,
     "fuse: invalid value in option 'uid=12x': not a number\n"},
    {"value_out_of_range", {"prog", "--port=4294967296"}, false,
     "fuse: invalid value in option '--port=4294967296': out of range for unsigned int\n"},
    {"bad_template", {"prog"}, false,
     "fuse: invalid option template 'size=%c': unsupported conversion; use %s, an integer or a "
     "floating conversion\n"},
};
// clang-format on

int run(const diagnostic_case &c) {
    // Built afresh on each run, so the handler run and the stderr run of a case start from the
    // same arguments.
    caller_args in(c.argv);
    int rc;
    if (c.cmdline) {
        fuse_cmdline_opts opts;
        rc = fuse_parse_cmdline(&in.args, &opts);
        // Runs after a failed parse too, and opts is not initialised here, so this relies on
        // fuse_parse_cmdline setting mountpoint on every path.
        std::free(opts.mountpoint);
    } else {
        // Zeroed so that root is null, and free does nothing, when no root option was stored.
        mirror_cfg cfg{};
        // The table is picked by the case's name. Under another name, that row would parse a lone
        // program name against mirror_opts and meet no bad template.
        const fuse_opt *table = std::string(c.name) == "bad_template" ? bad_template : mirror_opts;
        rc = fuse_opt_parse(&in.args, &cfg, table, nullptr);
        std::free(cfg.root);
    }
    fuse_opt_free_args(&in.args);
    return rc;
}

TEST(Log, EveryDiagnosticReachesTheHandlerWholeAndNothingElse) {
    for (const diagnostic_case &c : diagnostics) {
        records.clear();
        fuse_set_log_func(record);
        streams io = capture([&] { EXPECT_EQ(run(c), -1) << c.name; });
        // Null puts the default handler back, before any check can leave the test.
        fuse_set_log_func(nullptr);
        EXPECT_EQ(io.err, "") << c.name;
        EXPECT_EQ(io.out, "") << c.name;
        // Exactly one record shows that the message was not split over calls. It is an ASSERT
        // because records[0] is read next.
        ASSERT_EQ(records.size(), 1u) << c.name;
        EXPECT_EQ(records[0].level, FUSE_LOG_ERR) << c.name;
        EXPECT_EQ(records[0].text, c.message) << c.name;

        // The default handler, put back, writes the same bytes to stderr.
        records.clear();
        io = capture([&] { EXPECT_EQ(run(c), -1) << c.name; });
        EXPECT_EQ(io.err, c.message) << c.name;
        EXPECT_TRUE(records.empty()) << c.name;
    }
}

TEST(Log, ProgramsMessagesGoThroughTheSameHandler) {
    records.clear();
    fuse_set_log_func(record);
    fuse_log(FUSE_LOG_WARNING, "myfs: %d of %s\n", 3, "four");
    // The lowest level arrives as well, so nothing is filtered out ahead of the handler.
    fuse_log(FUSE_LOG_DEBUG, "plain\n");
    fuse_set_log_func(nullptr);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, FUSE_LOG_WARNING);
    EXPECT_EQ(records[0].text, "myfs: 3 of four\n");
    EXPECT_EQ(records[1].level, FUSE_LOG_DEBUG);
    EXPECT_EQ(records[1].text, "plain\n");

    streams io = capture([] { fuse_log(FUSE_LOG_INFO, "back to %s\n", "stderr"); });
    EXPECT_EQ(io.err, "back to stderr\n");
}

TEST(Log, LevelsHaveSyslogsValues) {
    const std::pair<int, int> levels[] = {
        {FUSE_LOG_EMERG,   LOG_EMERG  },
        {FUSE_LOG_ALERT,   LOG_ALERT  },
        {FUSE_LOG_CRIT,    LOG_CRIT   },
        {FUSE_LOG_ERR,     LOG_ERR    },
        {FUSE_LOG_WARNING, LOG_WARNING},
        {FUSE_LOG_NOTICE,  LOG_NOTICE },
        {FUSE_LOG_INFO,    LOG_INFO   },
        {FUSE_LOG_DEBUG,   LOG_DEBUG  },
    };
    for (auto [ours, syslogs] : levels)
        EXPECT_EQ(ours, syslogs);
}

TEST(Log, HelpIsNotADiagnostic) {
    records.clear();
    fuse_set_log_func(record);
    streams io = capture([] { fuse_cmdline_help(); });
    fuse_set_log_func(nullptr);
    EXPECT_TRUE(records.empty());
    // Searching back from position 0 can match only at the start, so 0 means that the output
    // begins with this heading.
    EXPECT_EQ(io.out.rfind("vantok options:\n", 0), 0u);
}

} // namespace
