// mirror_table.h - a file system's own option table, written as its
// author would: the configuration of a mirroring file system, rows of
// every template form, and a processor that records what it is handed.
#pragma once

#include <fuse.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vantok_test {

struct mirror_cfg {
    unsigned uid, gid;
    char *root;
    unsigned port;
    int verbose;
    unsigned long cache_mb;
    unsigned umask;
    int timeout;
    int ro;
    int labelled;
    std::vector<std::string> *calls; // the processor's "key:arg" record, if set
};

enum { KEY_LABEL = 1, KEY_USER, KEY_EXCLUDE };

// clang-format off
#define MIRROR_OPT(templ, field, value) {templ, int(offsetof(mirror_cfg, field)), value}

const fuse_opt mirror_opts[] = {
    MIRROR_OPT("uid=%u",       uid,      0),
    MIRROR_OPT("gid=%u",       gid,      0),
    MIRROR_OPT("root=%s",      root,     0),
    MIRROR_OPT("-r %s",        root,     0),
    MIRROR_OPT("-p %u",        port,     0),
    MIRROR_OPT("--port=%u",    port,     0),
    MIRROR_OPT("-v",           verbose,  1),
    MIRROR_OPT("--verbose",    verbose,  1),
    MIRROR_OPT("cache_mb=%lu", cache_mb, 0),
    MIRROR_OPT("umask=%o",     umask,    0),
    MIRROR_OPT("-t %d",        timeout,  0),
    MIRROR_OPT("ro",           ro,       1),
    FUSE_OPT_KEY("ro",          FUSE_OPT_KEY_KEEP),
    MIRROR_OPT("-l ",          labelled, 1),
    FUSE_OPT_KEY("-l ",         KEY_LABEL),
    FUSE_OPT_KEY("-u %s",       KEY_USER),
    FUSE_OPT_KEY("exclude=%s,", KEY_EXCLUDE),
    FUSE_OPT_KEY("-q ",         FUSE_OPT_KEY_DISCARD),
    FUSE_OPT_END,
};
// clang-format on

// Records each call; fails on anything holding "!fail", takes the user
// ("-u") itself and keeps everything else.
inline int mirror_proc(void *data, const char *arg, int key, fuse_args *) {
    auto cfg = static_cast<mirror_cfg *>(data);
    if (cfg->calls) cfg->calls->push_back(std::to_string(key) + ":" + arg);
    if (std::strstr(arg, "!fail")) return -1;
    return key == KEY_USER ? 0 : 1;
}

// The fields that differ from zero, in declaration order: "uid=1 root=/a".
inline std::string describe(const mirror_cfg &c) {
    std::string s;
    auto add = [&](const char *name, const std::string &v) {
        s += (s.empty() ? "" : " ") + (name + ("=" + v));
    };
    if (c.uid) add("uid", std::to_string(c.uid));
    if (c.gid) add("gid", std::to_string(c.gid));
    if (c.root) add("root", c.root);
    if (c.port) add("port", std::to_string(c.port));
    if (c.verbose) add("verbose", std::to_string(c.verbose));
    if (c.cache_mb) add("cache_mb", std::to_string(c.cache_mb));
    if (c.umask) add("umask", std::to_string(c.umask));
    if (c.timeout) add("timeout", std::to_string(c.timeout));
    if (c.ro) add("ro", std::to_string(c.ro));
    if (c.labelled) add("labelled", std::to_string(c.labelled));
    return s;
}

} // namespace vantok_test
