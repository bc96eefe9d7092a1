// bad_docs.cpp - documented tables that must not compile as C++17: the
// compile-time drift check stops at the first fault. Each case is built
// alone (-DCASE=N), and one line of the compiler's report must name the
// faulty template, quoted as a string, and then what is wrong with it, as
// its comment says. No line of this file holds both, so a compiler that
// only quoted the source would not pass.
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

// Docs that leave out every row but the first: only the first of the
// faults is named.
constexpr vantok_opt_doc docs_short[] = {
    {"uid=%u", "N", "owner of every file"},
    VANTOK_OPT_DOC_END,
};

#if CASE == 1 // expect: "uid=%u" ... has no help
static_assert(vantok::documented(rows, docs), "myfs: a VANTOK_OPT row without help");
#elif CASE == 2 // expect: "--verbose" ... joins no entry
static_assert(vantok::documented(rows, docs), "myfs: a first doc row that joins nothing");
#elif CASE == 3 // expect: "--verbose" ... has no help
static_assert(vantok::documented(rows, docs), "myfs: a plain row without help");
#elif CASE == 4 // expect: "cache=%s" ... has no help
static_assert(vantok::documented(rows, docs), "myfs: a key row without help");
#elif CASE == 5 // expect: "--colour" ... is not in the table
static_assert(vantok::documented(rows, docs), "myfs: help for what the table lacks");
// A fault stops the compile even where the check's false is what is
// asserted: a constant evaluation never yields it.
#elif CASE == 6 // expect: "root=%s" ... has no help
static_assert(!vantok::documented(rows, docs_short));
#elif CASE == 7 // expect: "uid=%u" ... is not in the table
static_assert(!vantok::documented(rows + 1, docs));
#elif CASE == 8 // expect: "uid=%u" ... has no help
// Any constant evaluation stops, not only a static_assert's.
constexpr bool ok = vantok::documented(rows, nullptr);
#endif
