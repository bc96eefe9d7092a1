// mount_docs_test.cpp - the docs of the mount options and of the
// file-system layer's options: a block of the help and of completion,
// and the pass lists they document, known to the last-stage check.

#include "stage_support.h"

#include <vantok.h>

#include <cstdlib>

using namespace vantok_test;

namespace {

std::string help_of(const vantok_opt_doc *docs) {
    char *buf = nullptr;
    size_t len = 0;
    FILE *m = open_memstream(&buf, &len);
    const vantok_help_block blocks[] = {
        {"mount options:", docs   },
        {nullptr,          nullptr}
    };
    EXPECT_EQ(vantok_opt_help_blocks(m, blocks), 0);
    std::fclose(m);
    std::string text(buf, len);
    std::free(buf);
    return text;
}

TEST(MountDocs, EveryPassEntryIsShownOnce) {
    const char *const mount[] = {VANTOK_MOUNT_OPTIONS, nullptr};
    const char *const fs[] = {VANTOK_FS_OPTIONS, nullptr};
    struct list {
        const vantok_opt_doc *docs;
        const char *const *pass;
        size_t lines; // entries shown
    } lists[] = {
        {vantok_mount_docs(), mount, sizeof mount / sizeof mount[0] - 2}, // all but fsname=
        {vantok_fs_docs(),    fs,    sizeof fs / sizeof fs[0] - 1      },
    };
    for (const list &l : lists) {
        std::string help = help_of(l.docs);
        size_t entries = 0;
        for (size_t at = 0; (at = help.find("\n    -o ", at)) != std::string::npos; at++)
            entries++;
        EXPECT_EQ(entries, l.lines) << help;
    }
    std::string help = help_of(vantok_mount_docs());
    EXPECT_NE(help.find("\n    -o ro "), std::string::npos) << help;
    EXPECT_NE(help.find("mount read-only\n"), std::string::npos) << help;
    EXPECT_EQ(help.find("fsname"), std::string::npos) << help;
    EXPECT_NE(help_of(vantok_fs_docs()).find("-o entry_timeout=SECONDS"), std::string::npos);
}

TEST(MountDocs, ThePassListsAreKnownToTheCheck) {
    const char *const pass[] = {VANTOK_MOUNT_OPTIONS, VANTOK_FS_OPTIONS, nullptr};
    caller_args in(
        {"myfs", "-o", "ro,uid=1000,kernel_cache,entry_timeout=1.5,modules=subdir", "/mnt"});
    EXPECT_EQ(vantok_opt_check_args(&in.args, nullptr, pass), 0);
}

} // namespace
