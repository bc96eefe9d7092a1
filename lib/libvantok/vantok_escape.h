// vantok_escape.h - text of the user's as a message writes it: a control
// byte or a backslash escaped, so that one message is one line whatever a
// command line or a file holds. Only a message's path takes it.
#pragma once

#include <cstddef>

namespace vantok_impl {

// Whether a message writes byte `c` escaped: 0x00-0x1f, 0x7f and '\'.
constexpr bool needs_escape(unsigned char c) {
    return c < 0x20 || c == 0x7f || c == '\\';
}

// `len` bytes of `s` as a message writes them, for "%.*s": "\n", "\t",
// "\\" and "\xhh" (lower-case hex) for the other control bytes, every
// other byte as it is. Text with nothing to escape is `s` itself; other
// text is written on the stack unless it is long. When memory is short
// for a long one, its start is written, then "...": the message is given
// all the same.
struct shown {
    const char *p;
    int n;
    char local[128];
    char *heap = nullptr;
    shown(const char *s, size_t len);
    explicit shown(const char *s);
    shown(const shown &) = delete;
    shown &operator=(const shown &) = delete;
    ~shown();
};

} // namespace vantok_impl
