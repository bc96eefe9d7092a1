// bad_docs.cpp - documented tables that must not compile as C++17: the
// compile-time drift check refuses each. Each case is built alone
// (-DCASE=N), and the compiler must say what its comment says. Each
// message is split in two literals, so that only the compiler's own
// report of the failed assertion holds it whole, not the quoted source.
#include <vantok.h>

struct cfg {
    unsigned uid;
    char *root;
    int verbose;
};

enum { KEY_CACHE = 1 };

constexpr fuse_opt rows[] = {
    VANTOK_OPT(cfg, "uid=%u", uid),
    VANTOK_OPT(cfg, "root=%s", root),
    VANTOK_OPT_SET(cfg, "-v", verbose, 1),
    {"--verbose", offsetof(cfg, verbose), 1},
    FUSE_OPT_KEY("cache=%s", KEY_CACHE),
    VANTOK_OPT_MOUNT_HELPER,
    FUSE_OPT_END,
};

constexpr vantok_opt_doc docs[] = {
#if CASE == 2
    {"--verbose", nullptr, nullptr               },
#endif
#if CASE != 1
    {"uid=%u",    "N",     "owner of every file" },
#endif
    {"root=%s",   "DIR",   "directory to serve"  },
    {"-v",        nullptr, "say more"            },
#if CASE != 3
    {"--verbose", nullptr, nullptr               },
#endif
#if CASE != 4
    {"cache=%s",  "MODE",  "none, auto or always"},
#endif
#if CASE == 5
    {"--colour",  nullptr, "paint the output"    },
#endif
    VANTOK_OPT_DOC_END,
};

#if CASE == 1 // expect: myfs: the VANTOK_OPT row 'uid=%u' has no help
static_assert(vantok::documented(rows, docs), "myfs: "
                                              "the VANTOK_OPT row 'uid=%u' has no help");
#elif CASE == 2 // expect: myfs: help joins no entry
static_assert(vantok::documented(rows, docs), "myfs: "
                                              "help joins no entry");
#elif CASE == 3 // expect: myfs: the plain row '--verbose' has no help
static_assert(vantok::documented(rows, docs), "myfs: "
                                              "the plain row '--verbose' has no help");
#elif CASE == 4 // expect: myfs: the key row 'cache=%s' has no help
static_assert(vantok::documented(rows, docs), "myfs: "
                                              "the key row 'cache=%s' has no help");
#elif CASE == 5 // expect: myfs: help names what the table lacks
static_assert(vantok::documented(rows, docs), "myfs: "
                                              "help names what the table lacks");
#endif
