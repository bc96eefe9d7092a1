// test_support.h - building argument lists from literals, reading them
// back, and capturing what a call writes to the standard streams or hands
// to a log handler.
#pragma once

#include <fuse_opt.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace vantok_test {

using strings = std::vector<std::string>;

// A caller-owned argument list over literals (nullptr allowed), as main's
// argv would be; `ptrs` keeps the vector alive and lets a test check that
// the parser left it alone.
struct caller_args {
    std::vector<char *> ptrs;
    std::vector<std::string> texts; // what the strings held before the call
    fuse_args args;

    explicit caller_args(const std::vector<const char *> &argv) {
        for (const char *a : argv) {
            ptrs.push_back(const_cast<char *>(a));
            texts.push_back(a ? a : "<null>");
        }
        ptrs.push_back(nullptr);
        args = {int(argv.size()), ptrs.data(), 0};
    }

    // The caller's vector and strings are exactly as they were given.
    void expect_untouched() const {
        for (size_t i = 0; i + 1 < ptrs.size(); i++)
            EXPECT_EQ(ptrs[i] ? std::string(ptrs[i]) : "<null>", texts[i]) << "argv[" << i << "]";
        EXPECT_EQ(ptrs.back(), nullptr);
    }
};

inline strings list_of(const fuse_args &a) {
    strings out;
    for (int i = 0; i < a.argc; i++)
        out.push_back(a.argv[i] ? a.argv[i] : "<null>");
    return out;
}

// The list is well formed: NULL-terminated, no NULL inside.
inline void expect_terminated(const fuse_args &a) {
    ASSERT_NE(a.argv, nullptr);
    for (int i = 0; i < a.argc; i++)
        EXPECT_NE(a.argv[i], nullptr) << "argv[" << i << "]";
    EXPECT_EQ(a.argv[a.argc], nullptr);
}

// The message a log handler is handed, formatted whole, however long.
inline std::string format_line(const char *fmt, va_list ap) {
    va_list again;
    va_copy(again, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    std::string line(size_t(n > 0 ? n : 0), '\0');
    std::vsnprintf(&line[0], line.size() + 1, fmt, again);
    va_end(again);
    return line;
}

struct streams {
    std::string out, err;
};

template <typename F> streams capture(F &&f) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f();
    std::fflush(stdout);
    std::fflush(stderr);
    streams s;
    s.out = testing::internal::GetCapturedStdout();
    s.err = testing::internal::GetCapturedStderr();
    return s;
}

} // namespace vantok_test
