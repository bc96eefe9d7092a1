// locale_test.cpp - a file system that sets a locale whose decimal point
// is ',' still reads floating values with '.', and refuses ','. Its own
// process, since the locale is the whole process's.

#include "test_support.h"

#include <clocale>

using namespace vantok_test;

namespace {

struct audio_cfg {
    double timeout;
    float gain;
    long double drift;
};

const fuse_opt audio_opts[] = {
    {"--timeout=%lf", int(offsetof(audio_cfg, timeout)), 0},
    {"gain=%f",       int(offsetof(audio_cfg, gain)),    0},
    {"drift=%Lf",     int(offsetof(audio_cfg, drift)),   0},
    FUSE_OPT_END,
};

TEST(Locale, FloatingValuesTakeAPointWhateverTheLocale) {
    // The build makes this locale under LOCPATH when the system has none.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale here";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    audio_cfg cfg{};
    caller_args good({"audiofs", "--timeout=1.5", "-o", "gain=0.25,drift=2.5e-3"});
    ASSERT_EQ(fuse_opt_parse(&good.args, &cfg, audio_opts, nullptr), 0);
    EXPECT_EQ(cfg.timeout, 1.5);
    EXPECT_EQ(cfg.gain, 0.25f);
    EXPECT_EQ(cfg.drift, 2.5e-3L);
    fuse_opt_free_args(&good.args);

    caller_args bad({"audiofs", "--timeout=1,5"});
    streams io =
        capture([&] { EXPECT_EQ(fuse_opt_parse(&bad.args, &cfg, audio_opts, nullptr), -1); });
    EXPECT_EQ(io.err, "fuse: invalid value in option '--timeout=1,5': not a number\n");
    EXPECT_EQ(cfg.timeout, 1.5);
    caller_args bad_long({"audiofs", "-o", "drift=2\\,5"});
    io = capture([&] { EXPECT_EQ(fuse_opt_parse(&bad_long.args, &cfg, audio_opts, nullptr), -1); });
    EXPECT_EQ(io.err, "fuse: invalid value in option 'drift=2,5': not a number\n");
    std::setlocale(LC_ALL, "C");
}

} // namespace
