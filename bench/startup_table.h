// startup_table.h - a file system's own table of 30 rows, the first
// stage of the start-up that the benchmarks time against the floor and
// that bench/count_startup.sh counts the instructions of: flags, NAME=%s,
// NAME=%u and key rows, and the processor that takes the cache mode.
#pragma once

#include <fuse.h>

#include <cstddef>
#include <cstring>

namespace vantok_bench {

struct fs_config {
    unsigned uid, gid, umask, timeout, retries, blksize, port;
    char *root, *log, *name;
    int verbose, trace, noatime, sync, cache, show_help, show_version;
};

enum { KEY_CACHE = 1, KEY_HELP, KEY_VERSION };

#define FS_OPT(templ, field, value)                                                                \
    { templ, int(offsetof(fs_config, field)), value }
// clang-format off
inline const fuse_opt fs_opts[] = {
    FS_OPT("uid=%u",     uid,     0),
    FS_OPT("gid=%u",     gid,     0),
    FS_OPT("umask=%o",   umask,   0),
    FS_OPT("timeout=%u", timeout, 0),
    FS_OPT("retries=%u", retries, 0),
    FS_OPT("blksize=%u", blksize, 0),
    FS_OPT("root=%s",    root,    0),
    FS_OPT("--root=%s",  root,    0),
    FS_OPT("log=%s",     log,     0),
    FS_OPT("--log=%s",   log,     0),
    FS_OPT("name=%s",    name,    0),
    FS_OPT("-p %u",      port,    0),
    FS_OPT("--port=%u",  port,    0),
    FS_OPT("-v",         verbose, 1),
    FS_OPT("--verbose",  verbose, 1),
    FS_OPT("-q",         verbose, 0),
    FS_OPT("--quiet",    verbose, 0),
    FS_OPT("--trace",    trace,   1),
    FS_OPT("trace",      trace,   1),
    FS_OPT("noatime",    noatime, 1),
    FS_OPT("atime",      noatime, 0),
    FS_OPT("sync",       sync,    1),
    FS_OPT("async",      sync,    0),
    FUSE_OPT_KEY("cache=",    KEY_CACHE),
    FUSE_OPT_KEY("-h",        KEY_HELP),
    FUSE_OPT_KEY("--help",    KEY_HELP),
    FUSE_OPT_KEY("-V",        KEY_VERSION),
    FUSE_OPT_KEY("--version", KEY_VERSION),
    FUSE_OPT_KEY("ro",        FUSE_OPT_KEY_KEEP),
    FUSE_OPT_KEY("nodev",     FUSE_OPT_KEY_DISCARD),
    FUSE_OPT_END,
};
// clang-format on
static_assert(sizeof fs_opts / sizeof fs_opts[0] == 31, "the start-up's table has 30 rows");

// The cache mode, or -1.
inline int cache_mode(const char *mode) {
    if (std::strcmp(mode, "none") == 0) return 0;
    if (std::strcmp(mode, "auto") == 0) return 1;
    if (std::strcmp(mode, "always") == 0) return 2;
    return -1;
}

// Takes the cache mode, notes help and version and keeps them for the
// next stage, and keeps everything else: options it does not know and
// the mount point are the next stage's.
inline int fs_proc(void *data, const char *arg, int key, fuse_args *) {
    auto c = static_cast<fs_config *>(data);
    switch (key) {
    case KEY_CACHE:
        c->cache = cache_mode(arg + 6);
        return c->cache < 0 ? -1 : 0;
    case KEY_HELP:
        c->show_help = 1;
        return 1;
    case KEY_VERSION:
        c->show_version = 1;
        return 1;
    default:
        return 1;
    }
}

// The start-up's command line: one "-o" list of 8 items, a %s value, two
// %u values, flags of both stages and a mount point; NULL-ended.
inline const char *const startup_line[] = {
    "myfs",
    "-o",
    "uid=1000,ro,allow_other,cache=none,default_permissions,noatime,max_read=131072,fsname=demo",
    "--root=/srv/myfs",
    "-p",
    "2222",
    "-v",
    "--trace",
    "-f",
    "-d",
    "-s",
    "/mnt/demo",
    nullptr,
};
constexpr int startup_argc = sizeof startup_line / sizeof startup_line[0] - 1;

} // namespace vantok_bench
