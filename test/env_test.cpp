// env_test.cpp - vantok_opt_read_env over a table of environments, each
// set with setenv in a child process of its own, so that no case sees
// another's variables: the arguments each template makes and where they
// stand, bools, escaping, and the message for a bad bool, which never
// quotes the value.

#include "stage_support.h"

#include <vantok.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace vantok_test;

namespace {

// clang-format off
const vantok_opt_env myfs_env[] = {
    {"MYFS_UID",     "uid=%u"},
    {"MYFS_PORT",    "--port=%u"},
    {"MYFS_HOST",    "-H %s"},
    {"MYFS_DEFINE",  "-D%s"},
    {"MYFS_DEBUG",   "-d"},
    {"MYFS_RO",      "ro"},
    {"MYFS_LABEL",   "label=%s"},
    {nullptr,        nullptr},
};
// clang-format on

struct env_case {
    const char *name;
    std::vector<std::pair<const char *, const char *>> vars;
    int rc;
    std::string result; // the list, '|' between its arguments, or every message
};

// clang-format off
const env_case env_cases[] = {
    {"none_set", {}, 0, "myfs|--port=1|/mnt"},
    {"every_form", {{"MYFS_UID", "1000"}, {"MYFS_PORT", "22"}, {"MYFS_HOST", "h.example"},
                    {"MYFS_DEFINE", "x=1"}},
     0, "myfs|-ouid=1000|--port=22|-H|h.example|-Dx=1|--port=1|/mnt"},
    {"list_order_not_environment_order", {{"MYFS_RO", "yes"}, {"MYFS_UID", "7"}}, 0,
     "myfs|-ouid=7|-oro|--port=1|/mnt"},
    {"an_empty_variable_is_unset", {{"MYFS_UID", ""}}, 0, "myfs|--port=1|/mnt"},
    {"bools", {{"MYFS_DEBUG", "ON"}, {"MYFS_RO", "0"}}, 0, "myfs|-d|--port=1|/mnt"},
    {"an_item_is_escaped", {{"MYFS_LABEL", "a,b\\c"}}, 0, "myfs|-olabel=a\\,b\\\\c|--port=1|/mnt"},
    {"bad_bools", {{"MYFS_DEBUG", "hunter2"}, {"MYFS_RO", "maybe"}, {"MYFS_UID", "5"}}, -1,
     "fuse: MYFS_DEBUG: invalid value: not a boolean\n"
     "fuse: MYFS_RO: invalid value: not a boolean\n(as given)"},
};
// clang-format on

// Runs one case in a child, which sets its variables, reads them and
// writes what it found down a pipe.
std::string run_in_child(const env_case &c, int *rc) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        for (const vantok_opt_env *e = myfs_env; e->var; e++)
            unsetenv(e->var);
        for (const auto &v : c.vars)
            setenv(v.first, v.second, 1);
        caller_args in({"myfs", "--port=1", "/mnt"});
        char **given = in.args.argv;
        int got = 0;
        log_lines lines = record_log([&] { got = vantok_opt_read_env(&in.args, myfs_env); });
        std::string out = std::to_string(got) + ":";
        if (got == 0) {
            for (int i = 0; i < in.args.argc; i++)
                out += (i ? "|" : "") + std::string(in.args.argv[i]);
        } else {
            for (const log_line &l : lines)
                out += l.text;
            if (in.args.argv == given && in.args.argc == 3) out += "(as given)";
        }
        fuse_opt_free_args(&in.args);
        ssize_t w = write(fds[1], out.data(), out.size());
        _exit(w == ssize_t(out.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string got;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        got.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    size_t colon = got.find(':');
    *rc = colon == std::string::npos ? 99 : std::stoi(got.substr(0, colon));
    return colon == std::string::npos ? got : got.substr(colon + 1);
}

TEST(Env, TableOfEnvironments) {
    for (const env_case &c : env_cases) {
        int rc = 0;
        std::string got = run_in_child(c, &rc);
        EXPECT_EQ(rc, c.rc) << c.name;
        EXPECT_EQ(got, c.result) << c.name;
        EXPECT_EQ(got.find("hunter2"), std::string::npos) << c.name;
    }
}

TEST(Env, NoListIsEmpty) {
    caller_args in({"myfs", "/mnt"});
    EXPECT_EQ(vantok_opt_read_env(&in.args, nullptr), 0);
    EXPECT_EQ(list_of(in.args), (strings{"myfs", "/mnt"}));
    fuse_opt_free_args(&in.args);
    EXPECT_EQ(vantok_opt_read_env(nullptr, myfs_env), -1);
}

} // namespace
