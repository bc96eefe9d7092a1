// vantok_lists.cpp - the lists that name a table's templates, checked
// against it: a rename's target, a rule's templates and an environment
// variable's must be options of the table, and a renamed option must be
// gone from it. The same check as vantok::lists_match, at run time.

#include "vantok.h"

template <typename T> static vantok_check::span<T> ended(const T *list, bool (*end)(const T &)) {
    long n = 0;
    while (list && !end(list[n]))
        n++;
    return {list, n};
}

extern "C" int vantok_opt_check_lists(const fuse_opt *const *tables, const char *const *pass,
                                      const struct vantok_opt_rename *renames,
                                      const vantok_opt_rule *rules, const vantok_opt_env *env) {
    if (!tables) return -1;
    using vantok_check::list_fault;
    int faults = vantok_check::lists(
        ended<const fuse_opt *>(tables, [](const fuse_opt *const &t) { return !t; }),
        ended<const char *>(pass, [](const char *const &t) { return !t; }),
        ended<struct vantok_opt_rename>(renames,
                                        [](const struct vantok_opt_rename &r) { return !r.from; }),
        ended<vantok_opt_rule>(rules, [](const vantok_opt_rule &r) { return !r.kind; }),
        ended<vantok_opt_env>(env, [](const vantok_opt_env &e) { return !e.var; }),
        [](list_fault f, const char *templ, const char *var) {
            switch (f) {
            case list_fault::renamed_to_nothing:
                fuse_log(FUSE_LOG_ERR, "fuse: rename to '%s' names no option of the table\n",
                         templ);
                break;
            case list_fault::still_in_table:
                fuse_log(FUSE_LOG_ERR, "fuse: '%s' is renamed but still in the table\n", templ);
                break;
            case list_fault::rule_names_nothing:
                fuse_log(FUSE_LOG_ERR, "fuse: rule names '%s', which is not in the table\n", templ);
                break;
            case list_fault::env_names_nothing:
                fuse_log(FUSE_LOG_ERR,
                         "fuse: environment variable '%s' names '%s', which is not in the table\n",
                         var, templ);
                break;
            }
        });
    return faults ? -1 : 0;
}
