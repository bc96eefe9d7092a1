// vantok_mount_docs.cpp - the docs of the standard mount options and of
// the file-system layer's options, which programs pass on rather than
// read, so that their help, manual and completion can show them as a
// block of their own. Each list documents its pass list entry for entry.

#include "vantok.h"

#include <cstring>

namespace {

// clang-format off
constexpr vantok_opt_doc mount_docs[] = {
    {"allow_other",         nullptr,   "allow access by other users"},
    {"allow_root",          nullptr,   "allow access by other users and root"},
    {"auto_unmount",        nullptr,   "unmount when the program ends"},
    {"default_permissions", nullptr,   "let the kernel check access by the file modes"},
    {"ro",                  nullptr,   "mount read-only"},
    {"rw",                  nullptr,   "mount read-write"},
    {"suid",                nullptr,   "honour set-user-ID and set-group-ID bits"},
    {"nosuid",              nullptr,   "ignore set-user-ID and set-group-ID bits"},
    {"dev",                 nullptr,   "interpret device files"},
    {"nodev",               nullptr,   "do not interpret device files"},
    {"exec",                nullptr,   "allow programs to run from the mount"},
    {"noexec",              nullptr,   "forbid programs to run from the mount"},
    {"sync",                nullptr,   "write synchronously"},
    {"async",               nullptr,   "write asynchronously"},
    {"dirsync",             nullptr,   "change directories synchronously"},
    {"mand",                nullptr,   "allow mandatory locks"},
    {"nomand",              nullptr,   "forbid mandatory locks"},
    {"silent",              nullptr,   "report fewer errors"},
    {"loud",                nullptr,   "report every error"},
    {"nosymfollow",         nullptr,   "follow no symbolic link in a path"},
    {"atime",               nullptr,   "update access times"},
    {"noatime",             nullptr,   "do not update access times"},
    {"diratime",            nullptr,   "update directories' access times"},
    {"nodiratime",          nullptr,   "do not update directories' access times"},
    {"relatime",            nullptr,   "update access times relative to changes"},
    {"norelatime",          nullptr,   "update access times without relatime"},
    {"strictatime",         nullptr,   "update access times on every access"},
    {"nostrictatime",       nullptr,   "update access times as the kernel chooses"},
    {"lazytime",            nullptr,   "keep times in memory, write them later"},
    {"nolazytime",          nullptr,   "write times as they change"},
    {"iversion",            nullptr,   "count changes of each inode"},
    {"noiversion",          nullptr,   "do not count changes of inodes"},
    {"subtype=",            "TYPE",    "the file system's subtype"},
    {"max_read=",           "N",       "the largest read request, in bytes"},
    {"blksize=",            "N",       "the block size of a block device"},
    {"blkdev",              nullptr,   "mount a block device"},
    {"context=",            "CONTEXT", "the security context of every file"},
    {"fscontext=",          "CONTEXT", "the security context of the file system"},
    {"defcontext=",         "CONTEXT", "the security context of unlabelled files"},
    {"rootcontext=",        "CONTEXT", "the security context of the root"},
    VANTOK_OPT_DOC_END,
};

// The entries stand in the order of VANTOK_FS_OPTIONS, because documents() walks both lists in
// step: an entry added, dropped or moved in only one of them stops the build. A template that ends
// in '=' has a name for its value in the second field; the others have nullptr there.
constexpr vantok_opt_doc fs_docs[] = {
    {"uid=",              "UID",     "owner of every file"},
    {"gid=",              "GID",     "group of every file"},
    {"umask=",            "MASK",    "permission bits to clear from every file"},
    {"kernel_cache",      nullptr,   "keep file contents cached across opens"},
    {"auto_cache",        nullptr,   "drop cached contents when a file changes"},
    {"entry_timeout=",    "SECONDS", "how long a name is cached"},
    {"negative_timeout=", "SECONDS", "how long a missing name is cached"},
    {"attr_timeout=",     "SECONDS", "how long attributes are cached"},
    {"ac_attr_timeout=",  "SECONDS", "how long auto_cache trusts attributes"},
    {"noforget",          nullptr,   "never forget an inode's number"},
    {"remember=",         "SECONDS", "how long to remember an inode's number"},
    {"use_ino",           nullptr,   "use the file system's own inode numbers"},
    {"readdir_ino",       nullptr,   "fill in inode numbers when listing"},
    {"direct_io",         nullptr,   "bypass the page cache"},
    {"hard_remove",       nullptr,   "remove an open file at once"},
    {"nopath",            nullptr,   "give no path to operations that need none"},
    {"intr",              nullptr,   "let a signal interrupt a request"},
    {"intr_signal=",      "NUM",     "the signal that interrupts a request"},
    {"modules=",          "NAMES",   "stack these modules, ':' between them"},
    VANTOK_OPT_DOC_END,
};
// clang-format on

// Each list documents its pass list exactly, in order: mount_docs lacks
// only fsname=, which the module's own docs hold.
constexpr const char *mount_options[] = {VANTOK_MOUNT_OPTIONS, nullptr};
// The closing nullptr is what documents() stops at, since it is given no length.
constexpr const char *fs_options[] = {VANTOK_FS_OPTIONS, nullptr};

// String equality that a constant expression can use, for the assertions below. Neither pointer
// may be null, so documents() tests a template before it passes it here.
constexpr bool same(const char *a, const char *b) {
    // Testing *a alone is enough: if b ends first, its NUL differs from a's byte and stops the
    // loop, so neither pointer runs past its terminator.
    while (*a && *a == *b) {
        a++;
        b++;
    }
    // True only when both stopped at their NUL. "intr" against "intr_signal=" stops at NUL and
    // '_', so a prefix does not count as equal.
    return *a == *b;
}

// Walks `pass` with i and `docs` with d, where d moves only past entries that were compared.
// `pass` must end in a null pointer and `docs` in an entry whose templ is null. A null `skip`
// leaves nothing out.
constexpr bool documents(const vantok_opt_doc *docs, const char *const *pass, const char *skip) {
    size_t d = 0;
    for (size_t i = 0; pass[i]; i++) {
        // Here i moves on while d stays, so the next pass entry meets the same doc. A doc written
        // for the skipped option would therefore fail the check.
        if (skip && same(pass[i], skip)) continue;
        // The null test comes first: when `docs` is the shorter list, docs[d] is its end entry,
        // which same() could not read and d must not pass. An empty help text fails like a missing
        // one.
        if (!docs[d].templ || !same(docs[d].templ, pass[i]) || !docs[d].help || !*docs[d].help)
            return false;
        d++;
    }
    // `pass` has run out, so `docs` must have too. With "ro", "rw" in `pass` and "ro", "rw",
    // "suid" in `docs`, d is 2 and stands at "suid", which gives false.
    return !docs[d].templ;
}
static_assert(documents(mount_docs, mount_options, "fsname="), "every mount option has its help");
static_assert(documents(fs_docs, fs_options, nullptr), "every file-system option has its help");

} // namespace

// The array is static, so the pointer stays valid while the program runs and the caller must not
// free it. No count comes with it: a reader stops at the entry whose templ is null.
extern "C" const vantok_opt_doc *vantok_mount_docs(void) {
    return mount_docs;
}

// The array is local to this source file, so other code reaches it through this call, on the same
// terms as vantok_mount_docs().
extern "C" const vantok_opt_doc *vantok_fs_docs(void) {
    return fs_docs;
}
