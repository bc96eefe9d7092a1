/* bad_rows.c - checked rows that must not compile as C11. Each case is
 * built alone (-DCASE=N), and the compiler must say what its comment
 * says. */
#include <fuse.h>

struct cfg {
    unsigned uid;
    char *uid_name;
    long size;
    int flag;
    unsigned mask;
    char name[16];
    const char *root;
    float gain;
};

const struct fuse_opt rows[] = {
#if CASE == 1 /* expect: the conversion of 'uid=%u' does not fit the type of field 'uid_name' */
    VANTOK_OPT_CONV(struct cfg, "uid=", u, uid_name),
#elif CASE == 2 /* expect: the conversion of 'size=%d' does not fit the type of field 'size' */
    VANTOK_OPT_CONV(struct cfg, "size=", d, size),
#elif CASE == 3 /* expect: the conversion of 'name=%s' does not fit the type of field 'name' */
    VANTOK_OPT_CONV(struct cfg, "name=", s, name),
#elif CASE == 4 /* expect: the conversion of 'root=%s' does not fit the type of field 'root' */
    VANTOK_OPT_CONV(struct cfg, "root=", s, root),
#elif CASE == 5 /* expect: '-m' stores an int, but field 'mask' is not an int */
    VANTOK_OPT_SET(struct cfg, "-m", mask, 1),
#elif CASE == 6 /* expect: VANTOK_CONV_TYPE_c */
    VANTOK_OPT_CONV(struct cfg, "size=", c, size),
#elif CASE == 7 /* expect: the conversion of 'gain=%lf' does not fit the type of field 'gain' */
    VANTOK_OPT_CONV(struct cfg, "gain=", lf, gain),
#elif CASE == 8 /* expect: the kind of 'size=%{size}' does not fit the type of field 'size' */
    VANTOK_OPT_KIND(struct cfg, "size=%{size}", size, size),
#elif CASE == 9 /* expect: the kind of 'x=%{on|off}' does not fit the type of field 'gain' */
    VANTOK_OPT_KIND(struct cfg, "x=%{on|off}", choice, gain),
#elif CASE == 10 /* expect: the kind of 'sync=%{bool}' does not fit the type of field 'mask' */
    VANTOK_OPT_KIND(struct cfg, "sync=%{bool}", bool, mask),
#elif CASE == 11 /* expect: VANTOK_KIND_TYPE_nope */
    VANTOK_OPT_KIND(struct cfg, "x=%{nope}", nope, flag),
#elif CASE == 12 /* expect: the kind of 'password=%{secret}' does not fit the type of field 'root' */
    VANTOK_OPT_KIND(struct cfg, "password=%{secret}", secret, root),
#endif
    FUSE_OPT_END};
