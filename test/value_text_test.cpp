// value_text_test.cpp - vantok_opt_value_text: the text of each
// conversion and kind, each read back through its row with
// fuse_opt_parse and compared bit for bit with the value it came from;
// the values that have no text; durations by the thousand against the
// parser; and that nothing is ever logged.

#include "test_support.h"

#include <vantok.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

using namespace vantok_test;

namespace {

// A field of any type at the start of a record, given as its bytes.
struct field {
    std::vector<unsigned char> bytes;
    size_t compared; // the bytes that hold the value: not a long double's padding
};

// Takes the object representation of `v` by memcpy, so values that compare equal but differ in
// bits, such as 0.0 and -0.0, stay distinct. `T` has to be trivially copyable. For a pointer type
// the pointer itself is copied, not the characters, so the string must outlive the field.
template <typename T> field of(T v) {
    field f;
    f.bytes.resize(sizeof v);
    std::memcpy(f.bytes.data(), &v, sizeof v);
    f.compared = sizeof v;
    // Sixty-four mantissa digits mark the x87 format, whose value fills 10 bytes of a larger
    // object. The remaining bytes are padding with unspecified contents, and comparing them could
    // fail a correct round trip. In any other format the whole of `sizeof v` is compared.
    if (std::is_same_v<T, long double> && std::numeric_limits<long double>::digits == 64)
        f.compared = 10; // x87's 80 bits
    return f;
}

struct record {
    // Every field sits at offset 0, so the alignment of 16 suits the strictest type used here,
    // long double, and 32 bytes leave room beyond the widest one.
    alignas(16) unsigned char bytes[32];
};

// Shared by the tests in this file. A test that asserts on it has to zero it first, as the count
// carries over from whatever ran before.
int logged_lines;
void count_line(fuse_log_level, const char *, va_list) {
    logged_lines++;
}

// vantok_opt_value_text of row {templ, 0, value} over `f`; "<none>" when
// it gives no text.
std::string text_of(const char *templ, int value, const field &f) {
    // Zeroed first because the field's bytes cover just the start of the record.
    record r{};
    std::memcpy(r.bytes, f.bytes.data(), f.bytes.size());
    const fuse_opt row = {templ, 0, value};
    char *text = reinterpret_cast<char *>(1);
    int rc = vantok_opt_value_text(&row, &r, &text);
    EXPECT_EQ(rc, 0) << templ;
    std::string s = text ? text : "<none>";
    std::free(text);
    return s;
}

// The text read back through its row, a whole option "--v=TEXT" (or the
// bare template, for a flag's "yes"), into a record of other bytes: the
// stored bytes, or a message when the parse fails.
std::string read_back(const char *templ, int value, const std::string &text, const field &f,
                      bool *same) {
    record r;
    // The filler keeps a field that was not written from passing as correct. Over a zeroed record,
    // an option that matched no row would still compare equal to a value of 0.
    std::memset(r.bytes, 0xa5, sizeof r.bytes);
    const fuse_opt rows[] = {
        {templ, 0, value},
        FUSE_OPT_END
    };
    // A template without '%' takes no text. Giving the option makes the parser store the row's
    // `value`, so `text` goes unused on this path.
    bool flag = !std::strchr(templ, '%');
    // Everything before the directive, which decides how the option is spelled: "--v=%d" gives
    // "--v=", "-v %u" gives "-v " and "v=%s" gives "v=".
    std::string prefix(templ, std::strcspn(templ, "%"));
    std::vector<std::string> words = {"prog"};
    if (flag) {
        words.push_back(templ);
    } else if (prefix.back() == ' ') {
        // A trailing space in a template means the value is an argument of its own, so "-v %u"
        // with 22 becomes the two words "-v" and "22".
        words.push_back(prefix.substr(0, prefix.size() - 1));
        words.push_back(text);
    } else if (prefix[0] == '-') {
        // A template with its own dash is one word, prefix and text joined: "--v=" and "4K" give
        // "--v=4K".
        words.push_back(prefix + text);
    } else {
        // A template with no dash names an item of a -o list. Commas separate items there and a
        // backslash escapes, so both are escaped: "v=" with "hello, world" becomes "-ov=hello\,
        // world". Left bare, the comma would end the value at "hello".
        std::string item = "-o";
        for (char c : prefix + text)
            item += c == ',' || c == '\\' ? std::string("\\") + c : std::string(1, c);
        words.push_back(item);
    }
    // These pointers borrow from `words`, which therefore must not change from here until the
    // parse is done.
    std::vector<const char *> argv;
    for (const std::string &w : words)
        argv.push_back(w.c_str());
    caller_args in(argv);
    // There is no processing function, so an option that matches no row is kept as an argument and
    // the parse still returns 0. The filler bytes then show up as a mismatch in `*same`.
    int rc = fuse_opt_parse(&in.args, &r, rows, nullptr);
    fuse_opt_free_args(&in.args);
    if (rc != 0) {
        *same = false;
        // A message rather than an assertion, so the caller's expectation can print the template
        // and text with it. On success the result is "" and the verdict on the bits is in `*same`.
        return "parse failed";
    }
    // What follows the '%', or "" for a flag. It is matched whole, so "s" and "{secret}" are the
    // two directives treated as strings.
    const char *directive = std::strchr(templ, '%') ? std::strchr(templ, '%') + 1 : "";
    bool string = !std::strcmp(directive, "s") || !std::strcmp(directive, "{secret}");
    // The parser stores a pointer to a copy of its own, so the pointer bits differ from the
    // original's even when the text is right. Strings are therefore compared by their characters.
    if (string) {
        char *stored, *given;
        // The record is raw bytes, so the pointer is copied out instead of being read through a
        // cast.
        std::memcpy(&stored, r.bytes, sizeof stored);
        std::memcpy(&given, f.bytes.data(), sizeof given);
        *same = std::strcmp(stored, given) == 0;
        // The copy made by the parse belongs to the caller. `given` points at an array defined in
        // this file and must not be freed.
        std::free(stored);
        return "";
    }
    *same = std::memcmp(r.bytes, f.bytes.data(), f.compared) == 0;
    return "";
}

// One row of the table: a template and a row value, the bytes stored in the field, and the exact
// text expected. An entry that has a text is also parsed back, so a new entry needs a template
// that `read_back` can spell as an option.
struct text_case {
    const char *templ;
    int value; // the row's
    field f;
    // Compared exactly, so the choice of unit counts too. 1536 << 10 bytes is 1.5M, not whole in
    // M, and gives "1536K"; 4097 is no multiple of 1024 and stays "4097"; UINT64_MAX - 1023 is
    // 1024 times 18014398509481983 and takes a K. A value outside the row's range, such as 4095
    // under 4K..1M, expects NULL.
    const char *text; // NULL: no text
};

// Writable arrays rather than literals, because the table stores them as `char *`, to which a
// string literal does not convert.
char greeting[] = "hello, world";
char empty_string[] = "";
char password[] = "hunter2 #1";
char *null_string = nullptr;

// Besides being a table input, this is what `parsed_seconds` returns for a refused text.
const double nan_value = std::numeric_limits<double>::quiet_NaN();
const double inf_value = std::numeric_limits<double>::infinity();

// clang-format off
const text_case text_cases[] = {
    // every integer type at its edges, and each base
    {"--v=%hhd", 0, of<signed char>(SCHAR_MIN),          "-128"},
    {"--v=%hhi", 0, of<signed char>(SCHAR_MAX),          "127"},
    {"--v=%hhu", 0, of<unsigned char>(UCHAR_MAX),        "255"},
    {"--v=%hho", 0, of<unsigned char>(UCHAR_MAX),        "0377"},
    {"--v=%hhx", 0, of<unsigned char>(UCHAR_MAX),        "0xff"},
    {"--v=%hd",  0, of<short>(SHRT_MIN),                 "-32768"},
    {"--v=%hi",  0, of<short>(SHRT_MAX),                 "32767"},
    {"--v=%hu",  0, of<unsigned short>(USHRT_MAX),       "65535"},
    {"--v=%ho",  0, of<unsigned short>(0),               "0"},
    {"--v=%hx",  0, of<unsigned short>(0),               "0"},
    {"--v=%d",   0, of<int>(INT_MIN),                    "-2147483648"},
    {"--v=%d",   0, of<int>(INT_MAX),                    "2147483647"},
    {"--v=%i",   0, of<int>(-493),                       "-493"},
    {"--v=%i",   0, of<int>(0755),                       "493"},
    {"--v=%u",   0, of<unsigned>(UINT_MAX),              "4294967295"},
    {"--v=%o",   0, of<unsigned>(0755),                  "0755"},
    {"--v=%x",   0, of<unsigned>(0x1f),                  "0x1f"},
    {"--v=%x",   0, of<unsigned>(0),                     "0"},
    {"--v=%ld",  0, of<long>(LONG_MIN),                  "-9223372036854775808"},
    {"--v=%li",  0, of<long>(LONG_MAX),                  "9223372036854775807"},
    {"--v=%lu",  0, of<unsigned long>(ULONG_MAX),        "18446744073709551615"},
    {"--v=%lo",  0, of<unsigned long>(ULONG_MAX),        "01777777777777777777777"},
    {"--v=%lx",  0, of<unsigned long>(ULONG_MAX),        "0xffffffffffffffff"},
    {"--v=%lld", 0, of<long long>(LLONG_MIN),            "-9223372036854775808"},
    {"--v=%lli", 0, of<long long>(-1),                   "-1"},
    {"--v=%llu", 0, of<unsigned long long>(ULLONG_MAX),  "18446744073709551615"},
    {"--v=%llo", 0, of<unsigned long long>(8),           "010"},
    {"--v=%llx", 0, of<unsigned long long>(0xdeadbeef),  "0xdeadbeef"},
    {"--v=%jd",  0, of<intmax_t>(INTMAX_MIN),            "-9223372036854775808"},
    {"--v=%ji",  0, of<intmax_t>(INTMAX_MAX),            "9223372036854775807"},
    {"--v=%ju",  0, of<uintmax_t>(UINTMAX_MAX),          "18446744073709551615"},
    {"--v=%jo",  0, of<uintmax_t>(1),                    "01"},
    {"--v=%jx",  0, of<uintmax_t>(UINTMAX_MAX),          "0xffffffffffffffff"},
    {"--v=%zd",  0, of<ptrdiff_t>(PTRDIFF_MIN),          "-9223372036854775808"},
    {"--v=%zi",  0, of<ptrdiff_t>(PTRDIFF_MAX),          "9223372036854775807"},
    {"--v=%zu",  0, of<size_t>(SIZE_MAX),                "18446744073709551615"},
    {"--v=%zo",  0, of<size_t>(0644),                    "0644"},
    {"--v=%zx",  0, of<size_t>(4096),                    "0x1000"},
    {"--v=%td",  0, of<ptrdiff_t>(-7),                   "-7"},
    {"--v=%ti",  0, of<ptrdiff_t>(PTRDIFF_MIN),          "-9223372036854775808"},
    {"--v=%tu",  0, of<size_t>(SIZE_MAX),                "18446744073709551615"},
    {"--v=%to",  0, of<size_t>(SIZE_MAX),                "01777777777777777777777"},
    {"--v=%tx",  0, of<size_t>(10),                      "0xa"},
    {"-v %u",    0, of<unsigned>(22),                    "22"},
    {"v=%u",     0, of<unsigned>(1000),                  "1000"},
    {"v=%s",     0, of<char *>(greeting),                "hello, world"},

    // floating values: the shortest text that reads back, of each type
    {"--v=%f",   0, of<float>(0.1f),                     "0.1"},
    {"--v=%e",   0, of<float>(16777217.0f),              "16777216"},
    {"--v=%g",   0, of<float>(FLT_MAX),                  "3.4028235e+38"},
    {"--v=%a",   0, of<float>(FLT_TRUE_MIN),             "1e-45"},
    {"--v=%F",   0, of<float>(FLT_MIN),                  "1.1754944e-38"},
    {"--v=%E",   0, of<float>(-0.0f),                    "-0"},
    {"--v=%G",   0, of<float>(1.0f / 3),                 "0.33333334"},
    {"--v=%A",   0, of<float>(-2.5f),                    "-2.5"},
    {"--v=%lf",  0, of<double>(0.1),                     "0.1"},
    {"--v=%le",  0, of<double>(0.1 + 0.2),               "0.30000000000000004"},
    {"--v=%lg",  0, of<double>(1e300),                   "1e+300"},
    {"--v=%la",  0, of<double>(1e-5),                    "1e-05"},
    {"--v=%lF",  0, of<double>(DBL_TRUE_MIN),            "5e-324"},
    {"--v=%lE",  0, of<double>(DBL_MIN / 3),             "7.41691286169067e-309"},
    {"--v=%lG",  0, of<double>(DBL_MAX),                 "1.7976931348623157e+308"},
    {"--v=%lA",  0, of<double>(-0.0),                    "-0"},
    {"--v=%lf",  0, of<double>(9007199254740993.0),      "9007199254740992"},
    {"--v=%lf",  0, of<double>(2.2250738585072014e-308), "2.2250738585072014e-308"},
    {"--v=%Lf",  0, of<long double>(0.1L),               "0.1"},
    {"--v=%Le",  0, of<long double>(LDBL_MAX),           "1.189731495357231765e+4932"},
    {"--v=%Lg",  0, of<long double>(LDBL_TRUE_MIN),      "4e-4951"},
    {"--v=%La",  0, of<long double>(-0.0L),              "-0"},
    {"--v=%LF",  0, of<long double>(1.0L / 3),           "0.33333333333333333334"},
    {"--v=%LE",  0, of<long double>(1e-4000L),           "1e-4000"},
    {"--v=%LG",  0, of<long double>(12345.5L),           "12345.5"},
    {"--v=%LA",  0, of<long double>(1e18L + 1),          "1000000000000000001"},

    // sizes in the largest unit in which they are whole
    {"--v=%{size}",         0, of<uint64_t>(0),                      "0"},
    {"--v=%{size}",         0, of<uint64_t>(4096),                   "4K"},
    {"--v=%{size}",         0, of<uint64_t>(64 << 20),               "64M"},
    {"--v=%{size}",         0, of<uint64_t>(1536 << 10),             "1536K"},
    {"--v=%{size}",         0, of<uint64_t>(4097),                   "4097"},
    {"--v=%{size}",         0, of<uint64_t>(1023),                   "1023"},
    {"--v=%{size}",         0, of<uint64_t>(uint64_t(3) << 40),      "3T"},
    {"--v=%{size}",         0, of<uint64_t>(uint64_t(5) << 50),      "5P"},
    {"--v=%{size}",         0, of<uint64_t>(uint64_t(15) << 60),     "15E"},
    {"--v=%{size}",         0, of<uint64_t>(uint64_t(1) << 63),      "8E"},
    {"--v=%{size}",         0, of<uint64_t>(UINT64_MAX),             "18446744073709551615"},
    {"--v=%{size}",         0, of<uint64_t>(UINT64_MAX - 1023),      "18014398509481983K"},
    {"--v=%{size:4K..1M}",  0, of<uint64_t>(4096),                   "4K"},
    {"--v=%{size:4K..1M}",  0, of<uint64_t>(1 << 20),                "1M"},

    // durations: the largest unit with a whole count that reads back
    {"--v=%{seconds}",      0, of<double>(5400),                     "90m"},
    {"--v=%{seconds}",      0, of<double>(0.25),                     "250ms"},
    {"--v=%{seconds}",      0, of<double>(0.1),                      "100ms"},
    {"--v=%{seconds}",      0, of<double>(172800),                   "2d"},
    {"--v=%{seconds}",      0, of<double>(0),                        "0"},
    {"--v=%{seconds}",      0, of<double>(1.5),                      "1500ms"},
    {"--v=%{seconds}",      0, of<double>(5),                        "5s"},
    {"--v=%{seconds}",      0, of<double>(7200),                     "2h"},
    {"--v=%{seconds}",      0, of<double>(0.001),                    "1ms"},
    {"--v=%{seconds}",      0, of<double>(0.3),                      "300ms"},
    {"--v=%{seconds}",      0, of<double>(86400.5),                  "86400500ms"},
    // whole in no unit: seconds, in fixed point
    {"--v=%{seconds}",      0, of<double>(0.0001),                   "0.0001"},
    {"--v=%{seconds}",      0, of<double>(1.0000000000000002),       "1.0000000000000002"},
    {"--v=%{seconds}",      0, of<double>(0.1 + 0.2),                "0.30000000000000004"},
    {"--v=%{seconds}",      0, of<double>(1e-20),                    "0.00000000000000000001"},
    {"--v=%{seconds}",      0, of<double>(2.5e-4),                   "0.00025"},
    // so large that a whole count of days reads back
    {"--v=%{seconds}",      0, of<double>(0x1p80),                   "13992196986280430263d"},
    {"--v=%{seconds}",      0, of<double>(0x1p53 * 86400),           "9007199254740992d"},
    {"--v=%{seconds:1..1h}",0, of<double>(3600),                     "1h"},
    {"--v=%{seconds:1..1h}",0, of<double>(1),                        "1s"},

    {"--v=%{bool}",         0, of<int>(1),                           "yes"},
    {"--v=%{bool}",         0, of<int>(0),                           "no"},
    {"--v=%{none|auto|always}", 0, of<int>(0),                       "none"},
    {"--v=%{none|auto|always}", 0, of<int>(2),                       "always"},
    {"--v=%{a|b}",          VANTOK_KIND_CODE_choice, of<int>(1),     "b"},
    {"--v=%{int}",          0, of<int>(INT_MIN),                     "-2147483648"},
    {"--v=%{int:-5..5}",    0, of<int>(-5),                          "-5"},
    {"--v=%{int:1..}",      VANTOK_KIND_CODE_int, of<int>(INT_MAX),  "2147483647"},
    {"--v=%s",              0, of<char *>(greeting),                 "hello, world"},
    {"--v=%s",              0, of<char *>(empty_string),             ""},
    {"--v=%{secret}",       0, of<char *>(password),                 "hunter2 #1"},
    {"--v",                 7, of<int>(7),                           "yes"},
    {"--v",                 7, of<int>(0),                           "no"},

    // no text
    {"--v=%lf",             0, of<double>(nan_value),                nullptr},
    {"--v=%lf",             0, of<double>(-inf_value),               nullptr},
    {"--v=%f",              0, of<float>(INFINITY),                  nullptr},
    {"--v=%Lf",             0, of<long double>(NAN),                 nullptr},
    {"--v=%{seconds}",      0, of<double>(-1),                       nullptr},
    {"--v=%{seconds}",      0, of<double>(-0.0),                     nullptr},
    {"--v=%{seconds}",      0, of<double>(nan_value),                nullptr},
    {"--v=%{seconds}",      0, of<double>(inf_value),                nullptr},
    {"--v=%{seconds}",      0, of<double>(DBL_MAX),                  nullptr},
    {"--v=%{seconds:1..1h}",0, of<double>(3600.5),                   nullptr},
    {"--v=%{seconds:1..1h}",0, of<double>(0.5),                      nullptr},
    {"--v=%{size:4K..1M}",  0, of<uint64_t>(4095),                   nullptr},
    {"--v=%{size:4K..1M}",  0, of<uint64_t>((1 << 20) + 1),          nullptr},
    {"--v=%{int:-5..5}",    0, of<int>(6),                           nullptr},
    {"--v=%{int:1..}",      0, of<int>(0),                           nullptr},
    {"--v=%{bool}",         0, of<int>(2),                           nullptr},
    {"--v=%{bool}",         0, of<int>(-1),                          nullptr},
    {"--v=%{none|auto|always}", 0, of<int>(3),                       nullptr},
    {"--v=%{none|auto|always}", 0, of<int>(-1),                      nullptr},
    {"--v=%s",              0, of<char *>(null_string),              nullptr},
    {"--v=%{secret}",       0, of<char *>(null_string),              nullptr},
    {"--v",                 7, of<int>(1),                           nullptr},
    {"--v",                 0, of<int>(1),                           nullptr},
    // rows that read no value: a key row, and templates the parser refuses
    {"--v=%c",              0, of<int>(1),                           nullptr},
    {"--v=%ux",             0, of<unsigned>(1),                      nullptr},
    {"--v=%{int}x",         0, of<int>(1),                           nullptr},
    {"--v=%{size}",         VANTOK_KIND_CODE_int, of<uint64_t>(1),   nullptr},
    {"--v=%{color}",        0, of<int>(1),                           nullptr},
};
// clang-format on

TEST(ValueText, EachTextReadsBackToTheSameBits) {
    logged_lines = 0;
    // Installed before the first conversion, so a line logged while a text is being made reaches
    // the counter.
    fuse_set_log_func(count_line);
    for (const text_case &c : text_cases) {
        std::string got = text_of(c.templ, c.value, c.f);
        EXPECT_EQ(got, c.text ? c.text : "<none>") << c.templ;
        // A row without text has nothing to parse, and a wrong text has already been reported
        // above, so neither goes on to the parser.
        if (!c.text || got != c.text) continue;
        if (!std::strchr(c.templ, '%') && got == "no") continue; // a flag's "no" has no option
        // The count is meant for the conversion alone. The default logger is put back around the
        // parse, so whatever the parser logs is left out of the count and a failure still prints
        // its reason.
        fuse_set_log_func(nullptr);
        // Starts false so that a parse that fails cannot count as a match.
        bool same = false;
        EXPECT_EQ(read_back(c.templ, c.value, got, c.f, &same), "") << c.templ << " " << got;
        EXPECT_TRUE(same) << c.templ << ": '" << got << "' stores other bits";
        // Counting resumes before the next row's conversion. Leaving this out would let the later
        // rows log unnoticed.
        fuse_set_log_func(count_line);
    }
    fuse_set_log_func(nullptr);
    EXPECT_EQ(logged_lines, 0) << "vantok_opt_value_text logged";
}

TEST(ValueText, KeyRowsAndMissingArgumentsGiveNoText) {
    unsigned v = 5;
    // FUSE_OPT_KEY gives the row an offset of all ones in place of a field's position, so there is
    // no value to read, although the template looks like an ordinary %u.
    const fuse_opt key = FUSE_OPT_KEY("--v=%u", FUSE_OPT_KEY_KEEP);
    const fuse_opt row = {"--v=%u", 0, 0};
    // Reset to the marker before each call below that expects no text, so a null seen afterwards
    // was stored by that call and not left by the one before.
    char *text = reinterpret_cast<char *>(1);
    EXPECT_EQ(vantok_opt_value_text(&key, &v, &text), 0);
    EXPECT_EQ(text, nullptr);
    text = reinterpret_cast<char *>(1);
    EXPECT_EQ(vantok_opt_value_text(&row, nullptr, &text), 0);
    EXPECT_EQ(text, nullptr);
    text = reinterpret_cast<char *>(1);
    EXPECT_EQ(vantok_opt_value_text(nullptr, &v, &text), 0);
    EXPECT_EQ(text, nullptr);
    // With nowhere to store the result the call reports -1. A missing row or record, by contrast,
    // is a success without text.
    EXPECT_EQ(vantok_opt_value_text(&row, &v, nullptr), -1);
    // The same row and value as above, now with every argument present, give a text. This shows
    // that the nulls above came from what was missing and not from the row. ASSERT stops the test
    // before a text that was not made is read.
    ASSERT_EQ(vantok_opt_value_text(&row, &v, &text), 0);
    EXPECT_STREQ(text, "5");
    std::free(text);
}

// Floating values of every exponent, of each of the three types: each
// text is one the parser takes, and gives back the same bits.
TEST(ValueText, FloatingValuesOfEveryExponentReadBack) {
    // A fixed seed makes the sequence the same on each run, so a failing value can be reproduced.
    std::mt19937_64 rng(28);
    fuse_set_log_func(count_line);
    logged_lines = 0;
    for (int i = 0; i < 3000; i++) {
        // One draw feeds two types: all 64 bits become the double and the low 32 the float. Random
        // bit patterns spread evenly over sign and exponent, so tiny and huge values come up as
        // often as ordinary ones, which a uniform range of numbers would not give.
        uint64_t bits = rng();
        uint32_t small = uint32_t(bits);
        float f;
        double d;
        std::memcpy(&f, &small, sizeof f);
        std::memcpy(&d, &bits, sizeof d);
        // Built by arithmetic, since random bytes could form invalid x87 encodings. The shifted
        // draw is below 2^63 and fits a 64-bit mantissa exactly; the exponent runs from -16000 to
        // 15999, so in x87's range the result stays finite.
        long double ld = std::ldexp((long double)(rng() >> 1), int(rng() % 32000) - 16000);
        // The construction above yields no negative numbers, so every other one is negated.
        if (i % 2) ld = -ld;
        const std::pair<const char *, field> values[] = {
            {"--v=%g",  of(f) },
            {"--v=%lg", of(d) },
            {"--v=%Lg", of(ld)}
        };
        for (const auto &[templ, value] : values) {
            std::string text = text_of(templ, 0, value);
            // Random bits also form infinities and NaNs, which have no text and so nothing to read
            // back.
            bool finite = text != "<none>";
            if (!finite) continue;
            // Restricts the text to plain decimal, with or without an exponent, as in
            // "3.4028235e+38". A hexadecimal float, "inf" or "nan" would contain a character
            // outside this set.
            EXPECT_EQ(text.find_first_not_of("+-.0123456789e"), std::string::npos) << text;
            bool same = false;
            EXPECT_EQ(read_back(templ, 0, text, value, &same), "") << templ << " " << text;
            EXPECT_TRUE(same) << templ << ": '" << text << "' stores other bits";
        }
    }
    fuse_set_log_func(nullptr);
    // The counter stayed installed during the parses as well, unlike in the table test, so zero
    // here also means that the parser logged nothing about these texts.
    EXPECT_EQ(logged_lines, 0);
}

// What the parser stores for "--v=TEXT" through a %{seconds} row, or NaN
// when it refuses the text.
double parsed_seconds(const std::string &text) {
    const fuse_opt rows[] = {
        {"--v=%{seconds}", 0, 0},
        FUSE_OPT_END
    };
    // Held in a named string so that the pointer passed on below stays valid throughout the parse.
    std::string arg = "--v=" + text;
    caller_args in({"prog", arg.c_str()});
    double v = nan_value;
    int rc = fuse_opt_parse(&in.args, &v, rows, nullptr); // a refusal is logged to count_line
    fuse_opt_free_args(&in.args);
    // The return code decides, not `v`, so a refused text gives NaN whatever the parse left in the
    // variable.
    return rc == 0 ? v : nan_value;
}

// Compares representations, so -0.0 differs from 0.0, which == would hold equal. A NaN from
// `parsed_seconds` matches no finite value, so a refused text counts as not reading back.
bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Durations of every shape: whole counts of each unit, their neighbours
// one ulp away, and doubles of any exponent. Each text reads back to its
// value, and no larger unit than the one it uses has a count that does:
// the nearest two counts of each larger unit are read by the parser too.
TEST(ValueText, DurationsReadBackInTheLargestUnit) {
    // Ordered from largest to smallest, and the checks below rely on it: the units before index k
    // are exactly the larger ones. Each name must be a suffix that the %{seconds} parser knows.
    static const struct {
        const char *name;
        double seconds;
    } units[] = {
        {"d",  86400},
        {"h",  3600 },
        {"m",  60   },
        {"s",  1    },
        {"ms", 0.001},
    };
    std::mt19937_64 rng(28);
    std::vector<double> values;
    for (int i = 0; i < 400; i++) {
        // From 1 to 100000. Zero is left out because its text is a bare "0" with no unit.
        double n = double(rng() % 100000 + 1);
        for (const auto &u : units) {
            // Milliseconds are divided by 1000 because 0.001 has no exact double. n / 1000 rounds
            // once from exact operands and gives the double nearest the decimal value; n * 0.001
            // would add the constant's own rounding error and could land one ulp off.
            double v = u.seconds == 0.001 ? n / 1000 : n * u.seconds;
            values.push_back(v);
            // A neighbour one ulp away must not be given the round count's text. 5400 is "90m",
            // but the next double up is about 9e-13 larger and needs a text of its own.
            values.push_back(std::nextafter(v, 0.0));
            values.push_back(std::nextafter(v, 1e308));
        }
        // Clears the sign bit, because a negative duration has no text. Infinities and NaNs can
        // still come up and are dropped below.
        uint64_t bits = rng() & ~(uint64_t(1) << 63);
        double any;
        std::memcpy(&any, &bits, sizeof any);
        if (std::isfinite(any)) values.push_back(any);
        // Up to 999999 scaled by 2^-60 to 2^59. This fills the range around everyday durations,
        // both whole and fractional, which uniformly random exponents seldom hit.
        values.push_back(std::ldexp(double(rng() % 1000000), int(rng() % 120) - 60));
    }
    const fuse_opt row = {"--v=%{seconds}", 0, 0};
    // Tallies of the two forms of text, checked at the end so the test cannot pass with one of
    // them hardly ever produced.
    int fixed = 0, counted = 0;
    // Here the counter serves to keep the parser's refusals out of the test output; this test does
    // not assert on the count.
    fuse_set_log_func(count_line);
    for (double v : values) {
        char *text = nullptr;
        ASSERT_EQ(vantok_opt_value_text(&row, &v, &text), 0);
        if (!text) {
            // only near the top of the range, where no text is under it
            EXPECT_GT(v, 1e307) << v;
            continue;
        }
        std::string t = text;
        std::free(text);
        // The round trip comes first: if the text does not give back `v`, asking whether its unit
        // is the largest has no meaning.
        double back = parsed_seconds(t);
        ASSERT_TRUE(same_bits(back, v)) << "%.17g " << v << " as " << t;
        // One past the last index of `units`, so for a fixed-point text the loop further down
        // tries all five units.
        size_t used = 5; // fixed point: no unit
        for (size_t k = 0; k < 5; k++) {
            std::string name = units[k].name;
            // A unit matches when the text ends in its name with a digit just before it. The digit
            // keeps "250ms" from being taken for seconds, as an 'm' precedes its 's'. The size
            // test comes first so that the later index stays within the string.
            if (t.size() > name.size() &&
                t.compare(t.size() - name.size(), name.size(), name) == 0 &&
                (name != "s" || t.compare(t.size() - 2, 2, "ms") != 0) &&
                std::isdigit(static_cast<unsigned char>(t[t.size() - name.size() - 1]))) {
                used = k;
                break;
            }
        }
        (used == 5 ? fixed : counted)++;
        if (used == 5) {
            // Fixed point means digits and a dot, with no exponent: 1e-20 has to be written out as
            // "0.00000000000000000001".
            EXPECT_EQ(t.find_first_not_of("0123456789."), std::string::npos) << t;
        }
        // v below 1e15 keeps the counts exact as doubles, so the nearest
        // counts of each larger unit are found by rounding.
        for (size_t k = 0; k < used && v < 1e15; k++) {
            // How many of the larger unit `v` amounts to, usually a fraction. Milliseconds
            // multiply by 1000 for the same reason that they were divided when the values were
            // built.
            double count = units[k].seconds == 0.001 ? v * 1000 : v / units[k].seconds;
            // The whole counts on either side. For 5400, written "90m", days give 0.0625, so 0 is
            // skipped and 1d is tried; hours give 1.5, so 1h and 2h are tried. They parse to
            // 86400, 3600 and 7200, none of them 5400, so minutes were the right choice.
            for (double n : {std::floor(count), std::floor(count) + 1}) {
                if (n < 1) continue;
                char digits[32];
                // Prints the count without an exponent or fraction. With `v` below 1e15 even a
                // count of milliseconds stays near 1e18, at most 19 digits, which fits the buffer.
                std::snprintf(digits, sizeof digits, "%.0f", n);
                EXPECT_FALSE(same_bits(parsed_seconds(digits + std::string(units[k].name)), v))
                    << t << " is not the largest unit: " << digits << units[k].name;
            }
        }
    }
    fuse_set_log_func(nullptr);
    // Both forms must really occur. The 400 rounds build 2000 whole counts, five per round, which
    // should account for the counted texts, while the neighbours one ulp away mostly supply the
    // fixed-point ones. The limits lie well below that, leaving room for a changed seed.
    EXPECT_GT(fixed, 100);
    EXPECT_GT(counted, 1000);
}

} // namespace
