// vantok_version.cpp - the version entries. VANTOK_VERSION_STRING comes
// from the build, from the same project version that names the package.

#include "fuse_common.h"

static_assert(FUSE_VERSION == 307, "the interface level is documented as 3.7");

extern "C" int fuse_version(void) {
    return FUSE_VERSION;
}

extern "C" const char *fuse_pkgversion(void) {
    return VANTOK_VERSION_STRING;
}
