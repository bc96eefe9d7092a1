// bad_rows.cpp - checked rows that must not compile as C++17. Each case
// is built alone (-DCASE=N), and the compiler must say what its comment
// says.
#include <fuse.h>

struct cfg {
    unsigned uid;
    char *uid_name;
    long size;
    int flag;
    unsigned mask;
    char name[16];
    const char *root;
    char letter;
    size_t blocks;
    float gain;
};

const fuse_opt rows[] = {
#if CASE == 1 // expect: the conversion of 'uid=%u' does not fit the type of field 'uid_name'
    VANTOK_OPT(cfg, "uid=%u", uid_name),
#elif CASE == 2  // expect: the conversion of 'size=%d' does not fit the type of field 'size'
    VANTOK_OPT(cfg, "size=%d", size),
#elif CASE == 3  // expect: the conversion of 'name=%s' does not fit the type of field 'name'
    VANTOK_OPT(cfg, "name=%s", name),
#elif CASE == 4  // expect: the conversion of 'root=%s' does not fit the type of field 'root'
    VANTOK_OPT(struct cfg, "root=%s", root),
#elif CASE == 5  // expect: the conversion of 'c=%hhd' does not fit the type of field 'letter'
    VANTOK_OPT(cfg, "c=%hhd", letter),
#elif CASE == 6  // expect: the conversion of 'blocks=%u' does not fit the type of field 'blocks'
    VANTOK_OPT(cfg, "blocks=%u", blocks),
#elif CASE == 7  // expect: 'size=%c' does not end in a conversion that the parser accepts
    VANTOK_OPT(cfg, "size=%c", size),
#elif CASE == 8  // expect: 'size=%ldk' does not end in a conversion that the parser accepts
    VANTOK_OPT(cfg, "size=%ldk", size),
#elif CASE == 9  // expect: 'pair=%d,%d' does not end in a conversion that the parser accepts
    VANTOK_OPT(cfg, "pair=%d,%d", flag),
#elif CASE == 10 // expect: '-f' has no conversion; use VANTOK_OPT_SET for field 'flag'
    VANTOK_OPT(cfg, "-f", flag),
#elif CASE == 11 // expect: '-m' stores an int, but field 'mask' is not an int
    VANTOK_OPT_SET(cfg, "-m", mask, 1),
#elif CASE == 12 // expect: 'flag=%d' has a conversion; use VANTOK_OPT for field 'flag'
    VANTOK_OPT_SET(cfg, "flag=%d", flag, 1),
#elif CASE == 13 // expect: the conversion of 'n=%lu' does not fit the type of field 'uid'
    VANTOK_OPT_CONV(cfg, "n=", lu, uid),
#elif CASE == 14 // expect: the conversion of 'gain=%lf' does not fit the type of field 'gain'
    VANTOK_OPT(cfg, "gain=%lf", gain),
#elif CASE == 15 // expect: the conversion of 'timeout=%f' does not fit the type of field 'size'
    VANTOK_OPT(cfg, "timeout=%f", size),
#elif CASE == 16 // expect: the conversion of 'size=%{size}' does not fit the type of field 'size'
    VANTOK_OPT(cfg, "size=%{size}", size),
#elif CASE == 17 // expect: 'mode=%{auto}' does not end in a kind that the parser accepts, for field 'flag'
    VANTOK_OPT(cfg, "mode=%{auto}", flag),
#elif CASE == 18 // expect: 'port=%{int:5..1}' does not end in a kind that the parser accepts, for field 'flag'
    VANTOK_OPT(cfg, "port=%{int:5..1}", flag),
#elif CASE == 19 // expect: 'x=%{a|b|a}' does not end in a kind that the parser accepts, for field 'flag'
    VANTOK_OPT(cfg, "x=%{a|b|a}", flag),
#elif CASE == 20 // expect: 'x=%{size}k' does not end in a kind that the parser accepts, for field 'blocks'
    VANTOK_OPT(cfg, "x=%{size}k", blocks),
#elif CASE == 21 // expect: the kind of 'gain=%{seconds}' does not fit the type of field 'gain'
    VANTOK_OPT_KIND(cfg, "gain=%{seconds}", seconds, gain),
#elif CASE == 22 // expect: 'cache=%{a|b}' does not end in a bool kind that the parser accepts
    VANTOK_OPT_KIND(cfg, "cache=%{a|b}", bool, flag),
#elif CASE == 23 // expect: the conversion of 'sync=%{bool}' does not fit the type of field 'mask'
    VANTOK_OPT(cfg, "sync=%{bool}", mask),
#elif CASE == 24 // expect: the conversion of 'password=%{secret}' does not fit the type of field 'root'
    VANTOK_OPT(cfg, "password=%{secret}", root),
#elif CASE == 25 // expect: the kind of 'key=%{secret}' does not fit the type of field 'name'
    VANTOK_OPT_KIND(cfg, "key=%{secret}", secret, name),
#endif
    FUSE_OPT_END,
};
