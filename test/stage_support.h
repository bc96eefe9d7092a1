// stage_support.h - for the tests of the stages that run before the parse:
// a directory of files made for one test program under the test's temp
// dir, and a log handler that records each line with its level.
#pragma once

#include "test_support.h"

#include <fuse_log.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vantok_test {

// Files written under a new directory, removed with it.
struct fixture_dir {
    std::string path;

    fixture_dir() {
        std::string templ = testing::TempDir() + "/vantok_stage_XXXXXX";
        std::vector<char> name(templ.begin(), templ.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) ADD_FAILURE() << "cannot make " << templ;
        path = name.data();
    }
    fixture_dir(const fixture_dir &) = delete;
    fixture_dir &operator=(const fixture_dir &) = delete;
    ~fixture_dir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }

    // Writes `content` to `name`, below the directory, making the
    // directories it needs; returns its path.
    std::string write(const std::string &name, const std::string &content) const {
        std::string file = path + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream out(file, std::ios::binary);
        out << content;
        if (!out) ADD_FAILURE() << "cannot write " << file;
        return file;
    }

    std::string make_dir(const std::string &name) const {
        std::string dir = path + "/" + name;
        std::filesystem::create_directories(dir);
        return dir;
    }

    // `text` with each '@' replaced by the directory's path.
    std::string at(const std::string &text) const {
        std::string out;
        for (char c : text)
            out += c == '@' ? path : std::string(1, c);
        return out;
    }
};

struct log_line {
    int level;
    std::string text;
    bool operator==(const log_line &o) const {
        return level == o.level && text == o.text;
    }
};
using log_lines = std::vector<log_line>;

inline std::ostream &operator<<(std::ostream &os, const log_line &l) {
    return os << "[" << l.level << "] " << l.text;
}

inline log_lines *&recording_lines() {
    static log_lines *lines = nullptr;
    return lines;
}

inline void record_level_line(fuse_log_level level, const char *fmt, va_list ap) {
    recording_lines()->push_back({level, format_line(fmt, ap)});
}

// The lines that `f` logs, each with its level.
template <typename F> log_lines record_log(F &&f) {
    log_lines lines;
    recording_lines() = &lines;
    fuse_set_log_func(record_level_line);
    f();
    fuse_set_log_func(nullptr);
    recording_lines() = nullptr;
    return lines;
}

} // namespace vantok_test
