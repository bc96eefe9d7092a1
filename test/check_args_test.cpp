// check_args_test.cpp - vantok_opt_check_args over a table of command
// lines: what it judges, the lines it logs and the suggestions in them;
// names longer than any buffer; the mount helper's rows in a parse; and
// the check between the stages of a start-up and after them.

#include "mirror_table.h"
#include "test_support.h"

#include <fuse_lowlevel.h>
#include <vantok.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <optional>

using namespace vantok_test;

namespace {

// The handler has no argument of its own, so the lines go where this
// points while a test records them.
strings *recording;

// Besides storing the line, this checks its level, so every test that records through logged()
// also requires each message to be an error.
void record_line(fuse_log_level level, const char *fmt, va_list ap) {
    std::string line = format_line(fmt, ap);
    EXPECT_EQ(level, FUSE_LOG_ERR) << line;
    recording->push_back(line);
}

// Runs `f` and returns what was logged meanwhile, one string per handler call. `recording` has to
// point at the local list before the handler is installed, and the handler has to be gone before
// the pointer is cleared. Calls must not be nested: the inner one would leave the outer without
// handler or list.
template <typename F> strings logged(F &&f) {
    strings lines;
    recording = &lines;
    fuse_set_log_func(record_line);
    f();
    fuse_set_log_func(nullptr);
    recording = nullptr;
    return lines;
}

using table_list = std::optional<std::vector<const fuse_opt *>>; // nullopt: NULL
using pass_list = std::optional<std::vector<const char *>>;

// The numbers start at 1 and only tell the rows apart. The check calls no processor, so a key
// matters here just for making its template known.
enum { KEY_CONFIG = 1, KEY_BLOCK, KEY_CACHE };

// clang-format off
const fuse_opt config_opts[] = {
    FUSE_OPT_KEY("--config=%s",  KEY_CONFIG),
    FUSE_OPT_KEY("blockSize=%s", KEY_BLOCK),
    FUSE_OPT_END,
};
const fuse_opt helper_opts[] = {
    FUSE_OPT_KEY("cache=%s", KEY_CACHE),
    VANTOK_OPT_MOUNT_HELPER,
    FUSE_OPT_END,
};
// clang-format on
const fuse_opt keep_nofail[] = {FUSE_OPT_KEY("nofail", FUSE_OPT_KEY_KEEP), FUSE_OPT_END};
const fuse_opt far_swap[] = {FUSE_OPT_KEY("abcxyz=%s", 1), FUSE_OPT_END};
const fuse_opt tie_a[] = {FUSE_OPT_KEY("alphb=%s", 1), FUSE_OPT_KEY("alpha=%s", 1), FUSE_OPT_END};
const fuse_opt tie_b[] = {FUSE_OPT_KEY("alphc=%s", 1), FUSE_OPT_END};
const fuse_opt debut[] = {FUSE_OPT_KEY("debut", FUSE_OPT_KEY_KEEP), FUSE_OPT_END};
const fuse_opt noatimx[] = {FUSE_OPT_KEY("noatimx", FUSE_OPT_KEY_KEEP), FUSE_OPT_END};
const fuse_opt dash_ofoo[] = {FUSE_OPT_KEY("-ofoo", 1), FUSE_OPT_END};
const fuse_opt only_v[] = {FUSE_OPT_KEY("-v", FUSE_OPT_KEY_KEEP), FUSE_OPT_END};
const fuse_opt bool_rows[] = {
    {"writeback=%{bool}", 0, 0},
    {"--flush=%{bool}",   0, 0},
    FUSE_OPT_END
};

// Both forms of one entry, the whole option's first.
const fuse_opt both_forms[] = {
    FUSE_OPT_KEY("--blockSize=%s", FUSE_OPT_KEY_KEEP),
    FUSE_OPT_KEY("blockSize=%s", FUSE_OPT_KEY_KEEP),
    {"prefetch=%{bool}", 0, 0},
    FUSE_OPT_END
};

// These name the usual arguments of a case. In the table below, {} in the place of tables or pass
// gives an empty optional, which becomes a NULL argument, and not a list without entries.
const table_list mirror = std::vector<const fuse_opt *>{mirror_opts};
const table_list config = std::vector<const fuse_opt *>{config_opts};
const table_list helper = std::vector<const fuse_opt *>{helper_opts};
const pass_list mount = std::vector<const char *>{VANTOK_MOUNT_OPTIONS};

// One command line with the result and the exact log text expected for it. The text is compared
// whole, newline included, so a change to any message's wording has to be made in the cases too.
struct check_case {
    const char *name;
    table_list t;
    pass_list pass;
    // argv[0] is the program name and is not judged. A nullptr among the later entries is a real
    // null argument, which the check reports by its index: in {"myfs", "-v", nullptr, "--zzzzz"}
    // that is argument 2, and --zzzzz after it is not reported.
    std::vector<const char *> argv;
    // The result goes with the lines: 0 where none are expected and -1 where there is at least
    // one, however many.
    int result;
    // In the order logged, which is argument order. The suggestions in them follow the length of
    // the unknown name: two letters must match apart from case (RO, not rx), three or four may be
    // one edit off (uix, not uixx), and from five on two edits are allowed (uidxx for uid, but not
    // umasqqq for umask, which needs three).
    strings lines;
};

// clang-format off
const check_case cases[] = {
    // A typo is suggested in the form it was typed in, when the table has both.
    {"both_forms_item", std::vector<const fuse_opt *>{both_forms}, {}, {"myfs", "-o", "blokSize=1M"}, -1,
     {"fuse: unknown option '-o blokSize'; did you mean '-o blockSize=VALUE'?\n"}},
    {"both_forms_whole", std::vector<const fuse_opt *>{both_forms}, {}, {"myfs", "--blokSize=1M"}, -1,
     {"fuse: unknown option '--blokSize'; did you mean '--blockSize=VALUE'?\n"}},
    // A negated bool is known; one with a value is not, and is never told
    // its un-negated name.
    {"negated_bool_known", std::vector<const fuse_opt *>{both_forms}, {}, {"myfs", "-o", "noprefetch"}, 0, {}},
    {"negated_bool_with_value", std::vector<const fuse_opt *>{both_forms}, {}, {"myfs", "-o", "noprefetch=yes"}, -1,
     {"fuse: unknown option '-o noprefetch'\n"}},
    // The request's own examples.
    {"item_typo", mirror, {}, {"myfs", "-o", "uidd=5"}, -1,
     {"fuse: unknown option '-o uidd'; did you mean '-o uid=VALUE'?\n"}},
    {"whole_option_for_item", mirror, {}, {"myfs", "--uid=5"}, -1,
     {"fuse: unknown option '--uid'; did you mean '-o uid=VALUE'?\n"}},
    {"case_of_module_item", mirror, {}, {"myfs", "-o", "Debug"}, -1,
     {"fuse: unknown option '-o Debug'; did you mean '-o debug'?\n"}},
    {"value_form_without_value", config, {}, {"myfs", "--config"}, -1,
     {"fuse: unknown option '--config'; did you mean '--config=VALUE'?\n"}},
    // A whole option known only as NAME=VALUE, given apart from its
    // value: the word after is its value, and blames nothing after it.
    {"config_apart_value_taken", config, {}, {"mirrorfs", "--config", "/etc/m.conf", "/mnt/m"}, -1,
     {"fuse: unknown option '--config'; did you mean '--config=VALUE'?\n"}},
    {"valued_form_then_two_more", config, {}, {"mirrorfs", "--config", "/etc/m.conf", "/a", "/b"}, -1,
     {"fuse: unknown option '--config'; did you mean '--config=VALUE'?\n",
      "fuse: extra argument '/b' after '/a': only one mount point is taken\n"}},
    // Not an option after it, nor "--", nor nothing.
    {"valued_form_before_an_option", config, {}, {"mirrorfs", "--config", "-x", "/mnt/m"}, -1,
     {"fuse: unknown option '--config'; did you mean '--config=VALUE'?\n",
      "fuse: unknown option '-x'\n"}},
    {"valued_form_before_dashes", config, {}, {"mirrorfs", "--config", "--", "/a", "/b"}, -1,
     {"fuse: unknown option '--config'; did you mean '--config=VALUE'?\n",
      "fuse: extra argument '/b' after '/a': only one mount point is taken\n"}},
    {"valued_form_takes_a_dash", config, {}, {"mirrorfs", "--config", "-", "/mnt/m"}, -1,
     {"fuse: unknown option '--config'; did you mean '--config=VALUE'?\n"}},
    // A near name is no such form: its word is its value, but still the
    // first non-option, as fuse_parse_cmdline would take it.
    {"near_valued_form_value_unnamed", config, {}, {"mirrorfs", "--confg", "/etc/m.conf", "/mnt/m"}, -1,
     {"fuse: unknown option '--confg'; did you mean '--config=VALUE'?\n",
      "fuse: extra argument '/mnt/m': only one mount point is taken\n"}},
    // The form must be offered, and the hint is that form, not a nearer
    // row's.
    {"valued_form_of_an_item_is_no_form", mirror, {}, {"myfs", "--uid", "5", "/mnt"}, -1,
     {"fuse: unknown option '--uid'; did you mean '-o uid=VALUE'?\n",
      "fuse: extra argument '/mnt': only one mount point is taken\n"}},
    {"users_value_never_shown", config, {}, {"myfs", "-o", "blocksize=1M"}, -1,
     {"fuse: unknown option '-o blocksize'; did you mean '-o blockSize=VALUE'?\n"}},
    {"empty_value", mirror, {}, {"myfs", "-o", "uidd="}, -1,
     {"fuse: unknown option '-o uidd'; did you mean '-o uid=VALUE'?\n"}},
    {"spaced_long_form", mirror, {}, {"myfs", "--port", "22"}, -1,
     {"fuse: unknown option '--port'; did you mean '--port=VALUE'?\n"}},

    // The distance allowed grows with the length of the unknown's name.
    {"two_chars_same", mirror, {}, {"myfs", "-o", "RO"}, -1,
     {"fuse: unknown option '-o RO'; did you mean '-o ro'?\n"}},
    {"two_chars_one_off", mirror, {}, {"myfs", "-o", "rx"}, -1,
     {"fuse: unknown option '-o rx'\n"}},
    {"three_chars_one_off", mirror, {}, {"myfs", "-o", "uix=5"}, -1,
     {"fuse: unknown option '-o uix'; did you mean '-o uid=VALUE'?\n"}},
    {"four_chars_two_off", mirror, {}, {"myfs", "-o", "uixx=5"}, -1,
     {"fuse: unknown option '-o uixx'\n"}},
    {"five_chars_two_off", mirror, {}, {"myfs", "-o", "uidxx=5"}, -1,
     {"fuse: unknown option '-o uidxx'; did you mean '-o uid=VALUE'?\n"}},
    {"seven_chars_three_off", mirror, {}, {"myfs", "-o", "umasqqq=22"}, -1,
     {"fuse: unknown option '-o umasqqq'\n"}},

    // Neighbours swapped count one; an edit inside a swap does not.
    {"swap_in_short_name", mirror, {}, {"myfs", "-o", "gdi=5"}, -1,
     {"fuse: unknown option '-o gdi'; did you mean '-o gid=VALUE'?\n"}},
    {"swap_in_long_name", mirror, {}, {"myfs", "--verbsoe"}, -1,
     {"fuse: unknown option '--verbsoe'; did you mean '--verbose'?\n"}},
    {"no_edit_inside_a_swap", std::vector<const fuse_opt *>{far_swap}, {}, {"myfs", "-o", "caxyz=1"}, -1,
     {"fuse: unknown option '-o caxyz'\n"}},

    // '-' and '_' alike, case ignored.
    {"dash_for_underscore", mirror, {}, {"myfs", "--cache-mb=64"}, -1,
     {"fuse: unknown option '--cache-mb'; did you mean '-o cache_mb=VALUE'?\n"}},
    {"dash_and_case_in_pass", {}, mount, {"myfs", "-o", "Allow-Other"}, -1,
     {"fuse: unknown option '-o Allow-Other'; did you mean '-o allow_other'?\n"}},
    {"dash_for_underscore_beside_two_typos", {}, mount, {"myfs", "-o", "alow-ohter"}, -1,
     {"fuse: unknown option '-o alow-ohter'; did you mean '-o allow_other'?\n"}},

    // Each form shown as it is typed.
    {"next_argument_form_with_value", mirror, {}, {"myfs", "--p=22"}, -1,
     {"fuse: unknown option '--p'; did you mean '-p VALUE'?\n"}},
    {"next_argument_form", mirror, {}, {"myfs", "-o", "p"}, -1,
     {"fuse: unknown option '-o p'; did you mean '-p VALUE'?\n"}},
    {"next_argument_key_row", mirror, {}, {"myfs", "--q"}, -1,
     {"fuse: unknown option '--q'; did you mean '-q VALUE'?\n"}},
    // A value for a row that takes none is shown as a suggestion shows
    // one, so that the unknown is not named as the known option is.
    {"no_value_form", mirror, {}, {"myfs", "--verbose=1"}, -1,
     {"fuse: unknown option '--verbose=VALUE'; did you mean '--verbose'?\n"}},
    {"no_value_item_given_one", mirror, {}, {"myfs", "-o", "ro=1"}, -1,
     {"fuse: unknown option '-o ro=VALUE'; did you mean '-o ro'?\n"}},
    {"no_value_item", mirror, {}, {"myfs", "--ro"}, -1,
     {"fuse: unknown option '--ro'; did you mean '-o ro'?\n"}},
    {"pass_entry_with_value", {}, mount, {"myfs", "-o", "max-read=4096"}, -1,
     {"fuse: unknown option '-o max-read'; did you mean '-o max_read=VALUE'?\n"}},

    // Ties go to the tables in order, each in row order, then the
    // module's options, then the pass entries; a nearer one beats order.
    {"tie_row_order", std::vector<const fuse_opt *>{tie_a}, {}, {"myfs", "-o", "alphz=1"}, -1,
     {"fuse: unknown option '-o alphz'; did you mean '-o alphb=VALUE'?\n"}},
    {"tie_table_order", std::vector<const fuse_opt *>{tie_b, tie_a}, {}, {"myfs", "-o", "alphz=1"}, -1,
     {"fuse: unknown option '-o alphz'; did you mean '-o alphc=VALUE'?\n"}},
    {"nearer_beats_order", std::vector<const fuse_opt *>{tie_a}, {}, {"myfs", "-o", "alpxa=1"}, -1,
     {"fuse: unknown option '-o alpxa'; did you mean '-o alpha=VALUE'?\n"}},
    {"table_before_module", std::vector<const fuse_opt *>{debut}, {}, {"myfs", "-o", "debu"}, -1,
     {"fuse: unknown option '-o debu'; did you mean '-o debut'?\n"}},
    {"module_without_table", {}, {}, {"myfs", "-o", "debu"}, -1,
     {"fuse: unknown option '-o debu'; did you mean '-o debug'?\n"}},
    {"module_before_pass", {}, std::vector<const char *>{"fsnamf="}, {"myfs", "-o", "fsnam=x"}, -1,
     {"fuse: unknown option '-o fsnam'; did you mean '-o fsname=VALUE'?\n"}},
    {"table_before_pass", std::vector<const fuse_opt *>{noatimx}, mount, {"myfs", "-o", "noatim"}, -1,
     {"fuse: unknown option '-o noatim'; did you mean '-o noatimx'?\n"}},
    {"pass_when_nearest", {}, mount, {"myfs", "-o", "noatim"}, -1,
     {"fuse: unknown option '-o noatim'; did you mean '-o noatime'?\n"}},

    // The mount helper's rows are offered as any other row: a typo in
    // nofail is the one that stops a boot.
    {"helper_row_suggested", helper, {}, {"myfs", "-o", "nofial"}, -1,
     {"fuse: unknown option '-o nofial'; did you mean '-o nofail'?\n"}},
    {"helper_row_suggested_with_dashes", helper, {}, {"myfs", "-o", "_netdevv"}, -1,
     {"fuse: unknown option '-o _netdevv'; did you mean '-o _netdev'?\n"}},
    {"helper_prefix_row_suggested", helper, {}, {"myfs", "-o", "commnet=foo"}, -1,
     {"fuse: unknown option '-o commnet'; did you mean '-o comment=VALUE'?\n"}},
    {"same_word_kept_is_suggested", std::vector<const fuse_opt *>{keep_nofail}, {},
     {"myfs", "-o", "nofial"}, -1,
     {"fuse: unknown option '-o nofial'; did you mean '-o nofail'?\n"}},
    // Nor is a row that starts with "-o": it never matches.
    {"dash_o_row_not_suggested", std::vector<const fuse_opt *>{dash_ofoo}, {}, {"myfs", "--ofoo"},
     -1, {"fuse: unknown option '--ofoo'\n"}},
    {"helper_words_known", helper, {},
     {"myfs", "-o", "nofail,_netdev,x-systemd.automount,user=bob,comment=foo,defaults,cache=x"}, 0, {}},

    // Pass entries let through what a later stage takes.
    {"mount_options_pass", mirror, mount,
     {"myfs", "-o", "ro,allow_other,noatime,nodev,fsname=x,max_read=4096,blksize=4096,subtype=y",
      "-o", "context=system_u:object_r:fusefs_t:s0,blkdev,default_permissions,auto_unmount", "/mnt"},
     0, {}},
    {"null_pass", mirror, {}, {"myfs", "-o", "allow_other"}, -1,
     {"fuse: unknown option '-o allow_other'\n"}},
    {"pass_whole_options", {}, std::vector<const char *>{"--trace", "-j %s"},
     {"myfs", "--trace", "-j", "--zzzzz", "-jx"}, 0, {}},
    {"pass_whole_option_suggested", {}, std::vector<const char *>{"--trace"}, {"myfs", "--traec"},
     -1, {"fuse: unknown option '--traec'; did you mean '--trace'?\n"}},

    // What is not judged as an option.
    {"after_separator", mirror, {}, {"myfs", "-v", "--", "--zzzzz"}, 0, {}},
    {"only_before_separator", mirror, {}, {"myfs", "--zzzzz", "--", "--more"}, -1,
     {"fuse: unknown option '--zzzzz'\n"}},

    // The non-options: one mount point, not empty, before "--" or after.
    {"one_mount_point", mirror, {}, {"myfs", "-v", "/mnt", "-o", "ro"}, 0, {}},
    {"dash_is_a_mount_point", mirror, {}, {"myfs", "-"}, 0, {}},
    {"source_first", mirror, {}, {"tagfs", "tagserver", "/mnt/t"}, -1,
     {"fuse: extra argument '/mnt/t' after 'tagserver': only one mount point is taken\n"}},
    {"every_extra_after_the_first", mirror, {}, {"myfs", "/mnt", "-", "", "x=y"}, -1,
     {"fuse: extra argument '-' after '/mnt': only one mount point is taken\n",
      "fuse: extra argument '' after '/mnt': only one mount point is taken\n",
      "fuse: extra argument 'x=y' after '/mnt': only one mount point is taken\n"}},
    {"extra_after_separator", mirror, {}, {"myfs", "-v", "/mnt", "--", "--zzzzz", "-o"}, -1,
     {"fuse: extra argument '--zzzzz' after '/mnt': only one mount point is taken\n",
      "fuse: extra argument '-o' after '/mnt': only one mount point is taken\n"}},
    {"second_separator_is_a_non_option", mirror, {}, {"myfs", "--", "--", "/mnt"}, -1,
     {"fuse: extra argument '/mnt' after '--': only one mount point is taken\n"}},
    {"empty_mount_point", mirror, {}, {"myfs", "-v", ""}, -1,
     {"fuse: the mount point is an empty string\n"}},
    {"empty_after_separator", mirror, {}, {"myfs", "--", ""}, -1,
     {"fuse: the mount point is an empty string\n"}},
    {"empty_then_another", mirror, {}, {"myfs", "", "/mnt"}, -1,
     {"fuse: the mount point is an empty string\n",
      "fuse: extra argument '/mnt' after '': only one mount point is taken\n"}},
    {"options_and_mount_points_in_order", mirror, {},
     {"myfs", "/a", "--zzzzz", "/b", "/c", "-o", "qqqqq"}, -1,
     {"fuse: unknown option '--zzzzz'\n",
      "fuse: extra argument '/c' after '/a': only one mount point is taken\n",
      "fuse: unknown option '-o qqqqq'\n"}},
    // Only the argument right after an unknown whole option is its value:
    // not one after a known option, an item, "--" or an empty list.
    {"value_only_right_after", mirror, {},
     {"myfs", "/a", "-v", "/b", "-o", "zzzzz", "/c", "--yyyyy", "-o", ",", "/d", "--xxxxx", "--",
      "/e"},
     -1,
     {"fuse: extra argument '/b' after '/a': only one mount point is taken\n",
      "fuse: unknown option '-o zzzzz'\n",
      "fuse: extra argument '/c' after '/a': only one mount point is taken\n",
      "fuse: unknown option '--yyyyy'\n",
      "fuse: extra argument '/d' after '/a': only one mount point is taken\n",
      "fuse: unknown option '--xxxxx'\n",
      "fuse: extra argument '/e' after '/a': only one mount point is taken\n"}},
    {"value_first_then_extras", mirror, {}, {"myfs", "--zzzzz", "", "/a", "-", "--yyyyy", "/b"}, -1,
     {"fuse: unknown option '--zzzzz'\n",
      "fuse: extra argument '/a': only one mount point is taken\n",
      "fuse: extra argument '-': only one mount point is taken\n",
      "fuse: unknown option '--yyyyy'\n"}},
    {"value_of_a_bundle_and_of_a_non_name", mirror, {}, {"myfs", "-fd", "/a", "--a b", "/b", "/c"},
     -1,
     {"fuse: unknown option '-fd'; did you mean '-f -d'?\n",
      "fuse: unknown option (not a name)\n",
      "fuse: extra argument '/c': only one mount point is taken\n"}},
    {"taken_values_are_no_mount_points", mirror, {}, {"myfs", "-r", "/srv", "-u", "", "/mnt"}, 0, {}},

    // Short flags are not bundled: each letter a known flag, they are
    // offered apart, in place of a near name.
    {"bundled_module_flags", {}, {}, {"myfs", "-fd"}, -1,
     {"fuse: unknown option '-fd'; did you mean '-f -d'?\n"}},
    {"bundled_table_flag", mirror, {}, {"myfs", "-vf"}, -1,
     {"fuse: unknown option '-vf'; did you mean '-v -f'?\n"}},
    {"bundled_four", mirror, {}, {"myfs", "-fdsh"}, -1,
     {"fuse: unknown option '-fdsh'; did you mean '-f -d -s -h'?\n"}},
    {"bundled_repeat", {}, {}, {"myfs", "-dd"}, -1,
     {"fuse: unknown option '-dd'; did you mean '-d -d'?\n"}},
    {"bundled_pass_flag", {}, std::vector<const char *>{"-j"}, {"myfs", "-jV"}, -1,
     {"fuse: unknown option '-jV'; did you mean '-j -V'?\n"}},
    {"bundle_with_unknown_letter", {}, {}, {"myfs", "-fx"}, -1,
     {"fuse: unknown option '-fx'\n"}},
    {"bundle_with_valued_letter", mirror, {}, {"myfs", "-fq"}, -1,
     {"fuse: unknown option '-fq'\n"}},
    {"o_is_never_a_flag", mirror, std::vector<const char *>{"-o"}, {"myfs", "-fv", "-vo"}, -1,
     {"fuse: unknown option '-fv'; did you mean '-f -v'?\n",
      "fuse: unknown option '-vo'\n"}},
    {"bundle_of_letters_only", {}, {}, {"myfs", "-f1", "-f-d", "--fd"}, -1,
     {"fuse: unknown option '-f1'\n", "fuse: unknown option '-f-d'\n",
      "fuse: unknown option '--fd'\n"}},
    {"one_letter_is_no_bundle", {}, {}, {"myfs", "-x"}, -1,
     {"fuse: unknown option '-x'\n"}},
    {"case_counts_in_a_bundle", {}, {}, {"myfs", "-fD"}, -1,
     {"fuse: unknown option '-fD'\n"}},

    // A name is quoted, never a value: text up to the first '=', 1 to 64
    // bytes of [A-Za-z0-9_.+-] after the dashes; else nothing of it. A
    // joined short option is named by its two bytes unless they are an
    // option.
    {"joined_short_by_two_bytes", mirror, {}, {"myfs", "-Phunter2", "-Z=x", "-Zy"}, -1,
     {"fuse: unknown option '-P'; did you mean '-p VALUE'?\n", "fuse: unknown option '-Z'\n",
      "fuse: unknown option '-Z'\n"}},
    {"joined_after_a_known_option", mirror, {}, {"myfs", "-vxyz=1", "-p", "1", "-tx"}, -1,
     {"fuse: unknown option '-vxyz'\n"}},
    {"not_names", mirror, {},
     {"myfs", "--pass word", "--=x", "-=x", "-\x01x", "--x\x7f", "-o", "pass word=x,=x,caf\xc3\xa9",
      "--uid:5"},
     -1,
     {"fuse: unknown option (not a name)\n", "fuse: unknown option (not a name)\n",
      "fuse: unknown option (not a name)\n", "fuse: unknown option (not a name)\n",
      "fuse: unknown option (not a name)\n", "fuse: unknown option (not a name)\n",
      "fuse: unknown option (not a name)\n", "fuse: unknown option (not a name)\n",
      "fuse: unknown option (not a name)\n"}},
    {"every_name_byte", {}, {}, {"myfs", "---aZ09_.+-=x", "-o", "-A.b+c-d_9"}, -1,
     {"fuse: unknown option '---aZ09_.+-'\n", "fuse: unknown option '-o -A.b+c-d_9'\n"}},
    {"bool_row_by_its_bare_name", std::vector<const fuse_opt *>{bool_rows}, {},
     {"myfs", "-o", "writebak=yes", "--flsh=no", "-o", "writeback=VALUE"}, -1,
     {"fuse: unknown option '-o writebak'; did you mean '-o writeback'?\n",
      "fuse: unknown option '--flsh'; did you mean '--flush'?\n"}},
    {"next_argument_values", mirror, {},
     {"myfs", "-r", "--zzzzz", "-q", "-x", "-l", "-o", "-u", "--", "-p", "22", "/mnt"}, 0, {}},
    {"joined_value_leaves_next", mirror, {}, {"myfs", "-r/a", "--zzzzz"}, -1,
     {"fuse: unknown option '--zzzzz'\n"}},
    // An item is judged as an item: a whole-option row never matches it.
    {"item_is_not_a_whole_option", std::vector<const fuse_opt *>{only_v}, {}, {"myfs", "-o", "-v"},
     -1, {"fuse: unknown option '-o -v'; did you mean '-v'?\n"}},
    {"o_without_list", mirror, {}, {"myfs", "-v", "-o"}, 0, {}},
    {"value_missing_at_end", mirror, {}, {"myfs", "-r"}, 0, {}},

    // Only the module's options are known without tables.
    {"null_tables_module", {}, {}, {"myfs", "-d", "-f", "-s", "-h", "--help", "-V", "--version",
                                    "-o", "debug,fsname=x", "/mnt"}, 0, {}},
    {"null_tables_unknown", {}, {}, {"myfs", "-o", "uid=5"}, -1,
     {"fuse: unknown option '-o uid'\n"}},
    {"null_tables_suggestion", {}, {}, {"myfs", "--hepl"}, -1,
     {"fuse: unknown option '--hepl'; did you mean '--help'?\n"}},

    // Every unknown, in argument order; items split and unescaped as the
    // parser does.
    {"argument_order", mirror, {}, {"myfs", "--zzzzz", "-o", "uidd=1,ro,qqqqq", "-x", "/mnt"}, -1,
     {"fuse: unknown option '--zzzzz'\n",
      "fuse: unknown option '-o uidd'; did you mean '-o uid=VALUE'?\n",
      "fuse: unknown option '-o qqqqq'\n",
      "fuse: unknown option '-x'\n"}},
    {"joined_and_repeated_lists", mirror, {}, {"myfs", "-o", "ro", "-ouidd=5", "-o", "gid=1,zz"}, -1,
     {"fuse: unknown option '-o uidd'; did you mean '-o uid=VALUE'?\n",
      "fuse: unknown option '-o zz'\n"}},
    // Unescaped, an item that holds a ',' or a '\\' looks like no name.
    {"escaped_comma", mirror, {}, {"myfs", "-o", "ro,a\\,b,root=/x\\,y"}, -1,
     {"fuse: unknown option (not a name)\n"}},
    {"escapes_and_lone_backslash", mirror, {}, {"myfs", "-o", "x\\yz,zz\\"}, -1,
     {"fuse: unknown option '-o xyz'\n", "fuse: unknown option (not a name)\n"}},
    {"empty_items", mirror, {}, {"myfs", "-o", ",,ro,,", "-o", ","}, 0, {}},
    {"program_only", mirror, {}, {"myfs"}, 0, {}},
    {"null_argument", mirror, {}, {"myfs", "-v", nullptr, "--zzzzz"}, -1,
     {"fuse: invalid argument list: argument 2 is null\n"}},
    {"null_list", mirror, {}, {"myfs", "-o", nullptr}, -1,
     {"fuse: invalid argument list: argument 2 is null\n"}},
    {"null_value", mirror, {}, {"myfs", "-r", nullptr}, -1,
     {"fuse: invalid argument list: argument 2 is null\n"}},
};
// clang-format on

void PrintTo(const check_case &c, std::ostream *os) {
    *os << c.name;
}

// The NULL-ended lists the call takes, or NULL.
struct lists {
    // These vectors own the arrays that `tables` and `pass` point into, so a lists object must
    // outlive the call that uses it, and a copy would still point into the original's arrays.
    std::vector<const fuse_opt *> t;
    std::vector<const char *> p;
    // Stays null when the optional is empty, which is how a case asks for the call without tables;
    // `pass` works the same way.
    const fuse_opt *const *tables = nullptr;
    const char *const *pass = nullptr;
    lists(const table_list &ts, const pass_list &ps) {
        if (ts) {
            t = *ts;
            // The end marker goes in before data() is taken, because push_back may move the array
            // and leave an earlier pointer dangling.
            t.push_back(nullptr);
            tables = t.data();
        }
        // An engaged but empty list would still give a valid pointer to a lone null, which is a
        // different input from NULL.
        if (ps) {
            p = *ps;
            p.push_back(nullptr);
            pass = p.data();
        }
    }
};

// The fixture holds no state; it only ties the test body to check_case, so that each row of
// `cases` runs and is reported as a test of its own.
class CheckArgsTable : public testing::TestWithParam<check_case> {};

// Without docs, or with docs that hide nothing, the check with docs is
// the check without them.
TEST_P(CheckArgsTable, JudgesAndSuggests) {
    const check_case &tc = GetParam();
    // Neither entry has an empty help text, the mark that hides an entry; the null help of
    // --verbose joins it to -v above. Many cases use tables without these options, and for them
    // the docs must not make -v or --verbose known either.
    const vantok_opt_doc shown[] = {
        {"-v",        nullptr, "say more"},
        {"--verbose", nullptr, nullptr   },
        VANTOK_OPT_DOC_END,
    };
    // A list that holds just its end marker and a list with one doc table, to stand beside a NULL
    // docs argument.
    const vantok_opt_doc *const no_docs[] = {nullptr}, *const shown_docs[] = {shown, nullptr};
    for (const vantok_opt_doc *const *docs :
         {(const vantok_opt_doc *const *)nullptr, no_docs, shown_docs}) {
        for (bool with_docs : {false, true}) {
            // The plain call takes no docs, so it runs once, in the pass where docs is NULL. Each
            // case therefore runs four times: once plain, and with docs as NULL, as an empty list
            // and as the shown table.
            if (!with_docs && docs) continue;
            // Built anew for each run, so that a change made by one call cannot carry over into
            // the next.
            caller_args in(tc.argv);
            lists l(tc.t, tc.pass);
            int rc = 0;
            strings lines = logged([&] {
                rc = with_docs ? vantok_opt_check_args_with_docs(&in.args, l.tables, docs, l.pass)
                               : vantok_opt_check_args(&in.args, l.tables, l.pass);
            });
            // The streamed flag tells in a failure message which of the two functions gave the
            // wrong answer.
            EXPECT_EQ(rc, tc.result) << with_docs;
            EXPECT_EQ(lines, tc.lines) << with_docs;
            // The check only reads. Besides the strings, the vector's address and the count must
            // be the caller's own, so a rebuilt list with equal contents would fail as well.
            in.expect_untouched();
            EXPECT_EQ(in.args.argv, in.ptrs.data());
            EXPECT_EQ(in.args.argc, int(tc.argv.size()));
        }
    }
}

// The case name becomes part of the test's name, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(CheckArgs, CheckArgsTable, testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

// What the docs change: a hidden entry's templates, its own and those
// of the rows that join it, are known but never offered.
// clang-format off
const fuse_opt tagfs_opts[] = {
    FUSE_OPT_KEY("--debug-tags",    FUSE_OPT_KEY_KEEP),
    FUSE_OPT_KEY("legacy_xattr",    FUSE_OPT_KEY_KEEP),
    FUSE_OPT_KEY("legacy_xattrs",   FUSE_OPT_KEY_KEEP),
    FUSE_OPT_KEY("--internal=%u",   FUSE_OPT_KEY_KEEP),
    FUSE_OPT_KEY("-k %u",           FUSE_OPT_KEY_KEEP),
    FUSE_OPT_KEY("--tags=%s",       FUSE_OPT_KEY_KEEP),
    FUSE_OPT_KEY("-x",              FUSE_OPT_KEY_KEEP),
    FUSE_OPT_END,
};
// An empty help text hides an entry, and a null one joins its template to the entry above. So -k
// %u is hidden through --internal=%u, although its own help is not empty. legacy_xattr is hidden
// while legacy_xattrs is shown: for legacy_xatr the hidden name is one edit away and the shown one
// two, so the docs move the suggestion to the farther name.
const vantok_opt_doc tagfs_docs[] = {
    {"--tags=%s",     "LIST",  "tags to show"},
    {"--debug-tags",  nullptr, ""},
    {"legacy_xattr",  nullptr, ""},
    {"legacy_xattrs", nullptr, "keep the old attribute names"},
    {"--internal=%u", "N",     ""},
    {"-k %u",         nullptr, nullptr},
    {"-x",            nullptr, ""},
    VANTOK_OPT_DOC_END,
};
// A second list: hidden there is hidden too, and a doc of a template no
// table has knows nothing.
const vantok_opt_doc extra_docs[] = {
    {"--ghost", nullptr, "not in any table"},
    {"cache=%s", "MODE", ""},
    VANTOK_OPT_DOC_END,
};
// clang-format on

struct docs_case {
    // Printed with each comparison, since all the cases run in one test body.
    const char *name;
    std::vector<const char *> argv;
    // One value serves both calls: hiding an entry changes what is suggested, not whether an
    // argument is known.
    int result;
    strings lines;        // with the docs
    strings without_docs; // from vantok_opt_check_args
};

// clang-format off
const docs_case hidden_cases[] = {
    {"hidden_by_own_help", {"tagfs", "--debug-tag"}, -1,
     {"fuse: unknown option '--debug-tag'\n"},
     {"fuse: unknown option '--debug-tag'; did you mean '--debug-tags'?\n"}},
    {"hidden_nearest_gives_way", {"tagfs", "-o", "legacy_xatr"}, -1,
     {"fuse: unknown option '-o legacy_xatr'; did you mean '-o legacy_xattrs'?\n"},
     {"fuse: unknown option '-o legacy_xatr'; did you mean '-o legacy_xattr'?\n"}},
    {"hidden_by_the_entry_joined", {"tagfs", "--k"}, -1,
     {"fuse: unknown option '--k'\n"},
     {"fuse: unknown option '--k'; did you mean '-k VALUE'?\n"}},
    {"hidden_entry_itself", {"tagfs", "--internl=3"}, -1,
     {"fuse: unknown option '--internl'\n"},
     {"fuse: unknown option '--internl'; did you mean '--internal=VALUE'?\n"}},
    {"shown_entry_offered", {"tagfs", "--tag=a"}, -1,
     {"fuse: unknown option '--tag'; did you mean '--tags=VALUE'?\n"},
     {"fuse: unknown option '--tag'; did you mean '--tags=VALUE'?\n"}},
    {"hidden_still_known", {"tagfs", "--debug-tags", "-o", "legacy_xattr", "-k", "1", "--internal=2"},
     0, {}, {}},
    {"hidden_flag_is_no_bundle", {"tagfs", "-fx"}, -1,
     {"fuse: unknown option '-fx'\n"},
     {"fuse: unknown option '-fx'; did you mean '-f -x'?\n"}},
    {"docs_know_nothing", {"tagfs", "--ghost"}, -1,
     {"fuse: unknown option '--ghost'\n"},
     {"fuse: unknown option '--ghost'\n"}},
    {"hidden_in_second_list", {"tagfs", "-o", "cahce=none"}, -1,
     {"fuse: unknown option '-o cahce'\n"},
     {"fuse: unknown option '-o cahce'; did you mean '-o cache=VALUE'?\n"}},
};
// clang-format on

TEST(CheckArgsWithDocs, HiddenEntriesAreKnownButNeverOffered) {
    // The cache row has a table to itself and its doc is in the second doc list, so that a check
    // which read just the first of either list would fail a case.
    const fuse_opt cache_opts[] = {FUSE_OPT_KEY("cache=%s", KEY_CACHE), FUSE_OPT_END};
    const fuse_opt *const tables[] = {tagfs_opts, cache_opts, nullptr};
    // The doc lists are not paired with the tables by position: a doc applies to its template in
    // whichever table holds it. As with the tables, a null ends the array.
    const vantok_opt_doc *const docs[] = {tagfs_docs, extra_docs, nullptr};
    for (const docs_case &c : hidden_cases) {
        caller_args in(c.argv);
        int rc = 0;
        // With docs first. For -fx this expects no suggestion, since -x is hidden and a bundle is
        // split only into flags that may be offered.
        strings lines =
            logged([&] { rc = vantok_opt_check_args_with_docs(&in.args, tables, docs, nullptr); });
        EXPECT_EQ(rc, c.result) << c.name;
        EXPECT_EQ(lines, c.lines) << c.name;
        // The same arguments go through the plain check, which shows that the suggestion was there
        // to be hidden. Without this, a case could pass just because its typo was too far from any
        // name.
        strings plain = logged([&] { rc = vantok_opt_check_args(&in.args, tables, nullptr); });
        EXPECT_EQ(rc, c.result) << c.name;
        EXPECT_EQ(plain, c.without_docs) << c.name;
        // Placed after both calls, so it covers the two together.
        in.expect_untouched();
    }
}

// All the calls share one recording, and it must stay empty: even the two that fail on a null
// argument list return -1 without logging a line.
TEST(CheckArgs, NullAndEmptyLists) {
    strings lines = logged([] {
        EXPECT_EQ(vantok_opt_check_args(nullptr, nullptr, nullptr), -1);
        EXPECT_EQ(vantok_opt_check_args_with_docs(nullptr, nullptr, nullptr, nullptr), -1);
        // A list with no arguments, not even a program name, has nothing to judge, so it is
        // accepted.
        fuse_args none = FUSE_ARGS_INIT(0, nullptr);
        EXPECT_EQ(vantok_opt_check_args(&none, nullptr, nullptr), 0);
        char *argv[] = {nullptr};
        fuse_args stray = {3, nullptr, 0}; // a count with no vector reads as empty
        EXPECT_EQ(vantok_opt_check_args(&stray, nullptr, nullptr), 0);
        fuse_args program = {1, argv, 0}; // argv[0] is never judged, NULL or not
        EXPECT_EQ(vantok_opt_check_args(&program, nullptr, nullptr), 0);
    });
    EXPECT_EQ(lines, strings{});
}

// Items longer than the stack buffer are judged as short ones are. A
// name of 64 bytes is named and told of a near one; a longer one looks
// like no name, and is named by nothing of its text.
TEST(CheckArgs, LongItemsAndNames) {
    const std::string value(300, 'a'), name(300, 'n'), name64(64, 'm');
    const std::string long_templ = name + "=%s", templ64 = name64 + "=%s";
    const fuse_opt long_opts[] = {FUSE_OPT_KEY(long_templ.c_str(), 1),
                                  FUSE_OPT_KEY(templ64.c_str(), 1), FUSE_OPT_END};
    const fuse_opt *const both[] = {mirror_opts, long_opts, nullptr};
    struct long_case {
        std::string item;
        int result;
        std::string line;
    };
    const std::string near = name.substr(0, 299) + "m";    // one changed
    const std::string lengthened = name + "nnn";           // three more
    const std::string near64 = name64.substr(0, 63) + "x"; // one changed, 64 bytes
    const std::string longer64 = name64 + "m";             // 65 bytes, one more
    // An item unescaped on the heap, then one of 256 bytes, one too many
    // for the stack with its NUL.
    const std::string roots = "root=" + std::string(295, 'a') + ",root=" + std::string(251, 'b');
    const std::string not_a_name = "fuse: unknown option (not a name)\n";
    const long_case long_cases[] = {
        {"root=" + value,      0,  ""                                                                },
        {"rooot=" + value,     -1, "fuse: unknown option '-o rooot'; did you mean '-o root=VALUE'?\n"},
        {"a\\," + value,       -1, not_a_name                                                        },
        {name + "=1",          0,  ""                                                                },
        {near + "=1",          -1, not_a_name                                                        },
        {lengthened,           -1, not_a_name                                                        },
        {name64 + "=1",        0,  ""                                                                },
        {near64 + "=" + value, -1,
         "fuse: unknown option '-o " + near64 + "'; did you mean '-o " + name64 + "=VALUE'?\n"       },
        {longer64 + "=1",      -1, not_a_name                                                        },
        {roots,                0,  ""                                                                },
    };
    for (const long_case &c : long_cases) {
        for (bool apart : {true, false}) {
            std::string joined = "-o" + c.item;
            caller_args in(apart
                               ? std::vector<const char *>{"myfs", "-o", c.item.c_str(), "-o", "ro"}
                               : std::vector<const char *>{"myfs", joined.c_str(), "ro=x"});
            int rc = 0;
            strings lines = logged([&] { rc = vantok_opt_check_args(&in.args, both, nullptr); });
            EXPECT_EQ(rc, c.result) << c.item;
            EXPECT_EQ(lines, c.line.empty() ? strings{} : strings{c.line}) << c.item;
        }
    }
}

TEST(CheckArgs, EveryModuleOptionIsKnown) {
    // Both the long and short spellings are listed, each on a command line of its own, so that a
    // missing one is named by the failure message.
    for (const char *opt : {"-h", "--help", "-V", "--version", "-d", "-f", "-s"}) {
        caller_args in({"myfs", opt});
        // Starts at a value that is not the expected one, so the comparison below cannot pass
        // unless the call has stored its result.
        int rc = 1;
        EXPECT_EQ(logged([&] { rc = vantok_opt_check_args(&in.args, nullptr, nullptr); }),
                  strings{});
        EXPECT_EQ(rc, 0) << opt;
    }
}

// The mount helper's rows drop exactly fstab's own words from a parse.
TEST(MountHelperRows, DropFstabWordsOnly) {
    // Just the helper rows, so whatever leaves the list was dropped by them and not by some other
    // row.
    const fuse_opt table[] = {VANTOK_OPT_MOUNT_HELPER, FUSE_OPT_END};
    // An item and whether the parse is to remove it; the expected list is built from these two.
    struct word {
        const char *item;
        bool dropped;
    };
    // The kept words mark the edges of the rows. user= matches with an empty value but users=x
    // does not, since users takes none; comment without its = is kept; x- matches as a bare
    // prefix, but X-mount.mkdir and xsystemd do not, as case and the dash count. nofail2 and
    // default show that a plain word has to match whole.
    const word words[] = {
        {"_netdev",             true },
        {"_rnetdev",            true },
        {"nofail",              true },
        {"auto",                true },
        {"noauto",              true },
        {"user",                true },
        {"nouser",              true },
        {"users",               true },
        {"owner",               true },
        {"group",               true },
        {"defaults",            true },
        {"user=bob",            true },
        {"user=",               true },
        {"comment=systemd.x",   true },
        {"x-systemd.automount", true },
        {"x-gvfs-show",         true },
        {"x-",                  true },
        {"ro",                  false},
        {"users=x",             false},
        {"usr",                 false},
        {"comment",             false},
        {"X-mount.mkdir",       false},
        {"xsystemd",            false},
        {"nofail2",             false},
        {"default",             false},
        {"allow_other",         false},
    };
    for (const word &w : words) {
        caller_args in({"myfs", "-o", w.item, "/mnt"});
        // No record and no processor are given: the helper rows have to drop their words without
        // storing anything, and an item that matches no row is kept by default.
        ASSERT_EQ(fuse_opt_parse(&in.args, nullptr, table, nullptr), 0) << w.item;
        // When the one item is dropped, its -o goes too, so no empty option is left behind. A kept
        // item comes back joined to -o as a single argument.
        strings expected = w.dropped ? strings{"myfs", "/mnt"}
                                     : strings{"myfs", std::string("-o") + w.item, "/mnt"};
        EXPECT_EQ(list_of(in.args), expected) << w.item;
        // The parse has replaced the caller's list with one of its own, which is released in each
        // round.
        fuse_opt_free_args(&in.args);
    }
    // Dropped and kept words mixed in one list: of eight items, uid=5 and ro remain, in their
    // first order and joined by a single comma.
    caller_args in({"myfs", "-o",
                    "_netdev,nofail,x-systemd.automount,comment=foo,uid=5,user=bob,defaults,ro"});
    ASSERT_EQ(fuse_opt_parse(&in.args, nullptr, table, nullptr), 0);
    EXPECT_EQ(list_of(in.args), (strings{"myfs", "-ouid=5,ro"}));
    fuse_opt_free_args(&in.args);
}

// VANTOK_MOUNT_OPTIONS entry by entry, each written out with an item it
// lets through the check: a loop over the macro itself could not notice
// an entry that was dropped. The macro holds these templates and no other.
TEST(MountOptions, EachEntryPassesTheCheck) {
    // clang-format off
    const char *const items[] = {
        "allow_other", "allow_root", "auto_unmount", "default_permissions",
        "ro", "rw", "suid", "nosuid", "dev", "nodev", "exec", "noexec",
        "sync", "async", "dirsync", "mand", "nomand", "silent", "loud", "nosymfollow",
        "atime", "noatime", "diratime", "nodiratime", "relatime", "norelatime",
        "strictatime", "nostrictatime", "lazytime", "nolazytime", "iversion", "noiversion",
        "fsname=myfs", "subtype=mirror", "max_read=131072", "blksize=4096", "blkdev",
        "context=system_u:object_r:tmp_t:s0", "fscontext=system_u:object_r:tmp_t:s0",
        "defcontext=system_u:object_r:tmp_t:s0", "rootcontext=system_u:object_r:tmp_t:s0",
    };
    // clang-format on
    static const char *const pass[] = {VANTOK_MOUNT_OPTIONS, nullptr};
    // Gathers the template that each item stands for, to be compared with the macro's entries
    // after the loop.
    strings templates;
    for (const char *item : items) {
        // No table is given, so an item can be known only through the pass list or as one of the
        // module's own.
        caller_args in({"myfs", "-o", item, "/mnt"});
        int rc = 1;
        EXPECT_EQ(logged([&] { rc = vantok_opt_check_args(&in.args, nullptr, pass); }), strings{})
            << item;
        EXPECT_EQ(rc, 0) << item;
        // An item with a value is cut just after its =, so fsname=myfs gives the template fsname=
        // and max_read=131072 gives max_read=; a plain word is its own template.
        const char *eq = std::strchr(item, '=');
        templates.push_back(eq ? std::string(item, size_t(eq - item) + 1) : item);
    }
    // The count leaves out the final null, because a std::string cannot be made from a null
    // pointer.
    strings listed(pass, pass + sizeof pass / sizeof pass[0] - 1);
    // Both sides are sorted, so the order of the macro's entries does not matter.
    std::sort(templates.begin(), templates.end());
    std::sort(listed.begin(), listed.end());
    // Comparing whole lists works in both directions: it finds an entry that is gone from the
    // macro, one added without an item here, and one that is listed twice.
    EXPECT_EQ(listed, templates);
}

// The program's own stage, the check, then fuse_parse_cmdline: a misused
// option is named before anything is said about the mount point.
TEST(CheckArgsStartUp, NamesTheOptionBeforeTheMountPoint) {
    caller_args in({"mirrorfs", "--config", "/etc/m.conf", "/mnt/m"});
    const fuse_opt *const stages[] = {config_opts, nullptr};
    strings lines = logged([&] {
        ASSERT_EQ(fuse_opt_parse(&in.args, nullptr, config_opts, nullptr), 0);
        EXPECT_EQ(vantok_opt_check_args(&in.args, stages, nullptr), -1);
        fuse_cmdline_opts opts;
        EXPECT_EQ(fuse_parse_cmdline(&in.args, &opts), -1);
        std::free(opts.mountpoint);
    });
    EXPECT_EQ(lines, (strings{"fuse: unknown option '--config'; did you mean '--config=VALUE'?\n",
                              "fuse: invalid argument: /mnt/m\n"}));
    fuse_opt_free_args(&in.args);
}

// After every stage, fuse_parse_cmdline included: what is left is what
// goes to the mount, the default name among it.
TEST(CheckArgsStartUp, AfterEveryStage) {
    // The - 1 leaves out the end marker of mirror_opts: rows added after a marker would not be
    // reached.
    std::vector<fuse_opt> table(std::begin(mirror_opts), std::end(mirror_opts) - 1);
    const fuse_opt helper_rows[] = {VANTOK_OPT_MOUNT_HELPER, FUSE_OPT_END};
    // The helper rows bring the end marker of the combined table with them.
    table.insert(table.end(), std::begin(helper_rows), std::end(helper_rows));
    // Taken after the insert, which may have moved the vector's storage; the table must not grow
    // from here on.
    const fuse_opt *const stages[] = {table.data(), nullptr};
    static const char *const pass[] = {VANTOK_MOUNT_OPTIONS, nullptr};
    // `left` is the argument list after both parses, and `lines` covers the parses as well as the
    // check, so the parses are required to log nothing.
    struct stage_case {
        std::vector<const char *> argv;
        int result;
        strings left, lines;
    };
    // In the first case uid=5 and -p 22 go to the program's table, nofail and the x- word to the
    // helper rows, and -d and /mnt to fuse_parse_cmdline, which adds the default fsname. The check
    // has to accept that added item through the pass list. In the second case the two typos
    // survive both parses and are reported in argument order.
    const stage_case stage_cases[] = {
        {{"myfs", "-o", "ro,allow_other,uid=5,nofail,x-systemd.automount", "-d", "-p", "22",
          "/mnt"},
         0,  {"myfs", "-oro,allow_other", "-ofsname=vantok:myfs"},
         {}                                                              },
        {{"myfs", "-o", "allow_ohter,noatime", "--verbos", "/mnt"},
         -1,
         {"myfs", "-oallow_ohter,noatime", "--verbos", "-ofsname=vantok:myfs"},
         {"fuse: unknown option '-o allow_ohter'; did you mean '-o allow_other'?\n",
          "fuse: unknown option '--verbos'; did you mean '--verbose'?\n"}},
    };
    for (const stage_case &c : stage_cases) {
        caller_args in(c.argv);
        // Zeroed, so that cfg.root can be freed below although neither case gives a root.
        mirror_cfg cfg{};
        fuse_cmdline_opts opts;
        // Neither case expects 1, so if an assertion ends the lambda before the check has run, the
        // comparison of rc fails as well.
        int rc = 1;
        strings lines = logged([&] {
            // The program's own options have to be taken first; fuse_parse_cmdline would otherwise
            // leave them in the list as unknown.
            ASSERT_EQ(fuse_opt_parse(&in.args, &cfg, table.data(), mirror_proc), 0);
            ASSERT_EQ(fuse_parse_cmdline(&in.args, &opts), 0);
            // The mount point is already out of the list here, so this call judges just options,
            // against the same table that the first parse used.
            rc = vantok_opt_check_args(&in.args, stages, pass);
        });
        // Read after the check, so it also shows that the check took nothing out of the list.
        EXPECT_EQ(list_of(in.args), c.left);
        EXPECT_EQ(rc, c.result);
        EXPECT_EQ(lines, c.lines);
        // The two strings belong to the caller and are freed apart from the list, which has its
        // own release call.
        std::free(cfg.root);
        std::free(opts.mountpoint);
        fuse_opt_free_args(&in.args);
    }
}

} // namespace
