#!/usr/bin/env bash
# consumers.sh STEP - vantok as a system library, seen from its users.
# Each step is one CTest test; "stage" installs the build tree into a
# DESTDIR that the others build against. The environment gives the paths:
# VANTOK_BUILD, VANTOK_SOURCE, VANTOK_WORK, VANTOK_PREFIX, VANTOK_LIBDIR,
# VANTOK_INCLUDEDIR, VANTOK_MANDIR (these four as installed, absolute) and
# VANTOK_VERSION.
set -euo pipefail
step=$1
stage=$VANTOK_WORK/stage # DESTDIR staging of the configured prefix
moved=$VANTOK_WORK/moved # the same, installed with --prefix elsewhere
fail() { echo "FAIL: $*" >&2; exit 1; }

# A client of the library's own version: it runs when the library that it
# is linked with loads, and says which version that is.
version_client() {
    cat >"$VANTOK_WORK"/version.c <<'EOF'
#include <fuse_common.h>
#include <stdio.h>
int main(void) {
    return printf("%s\n", fuse_pkgversion()) > 0 ? 0 : 1;
}
EOF
}

case $step in
stage)
    rm -rf "$VANTOK_WORK" && mkdir -p "$VANTOK_WORK"
    DESTDIR=$stage cmake --install "$VANTOK_BUILD" >/dev/null
    cmake --install "$VANTOK_BUILD" --prefix "$moved" >/dev/null
    for f in "$VANTOK_INCLUDEDIR"/vantok/{fuse.h,fuse_opt.h,fuse_lowlevel.h,fuse_common.h,fuse_log.h,vantok.h} \
        "$VANTOK_LIBDIR"/pkgconfig/vantok.pc \
        "$VANTOK_LIBDIR"/cmake/vantok/{vantokConfig.cmake,vantokConfigVersion.cmake,vantokTargets.cmake,vantokMdoc.cmake,vantokCompletion.cmake} \
        "$VANTOK_MANDIR"/man7/vantok-options.7 \
        "$VANTOK_MANDIR"/man7/vantok-mount-options.7 "$VANTOK_MANDIR"/man7/vantok_add_mdoc_fragment.7 \
        "$VANTOK_MANDIR"/man7/vantok_add_completion.7; do
        [ -e "$stage$f" ] || fail "not installed: $f"
    done
    # `man NAME` finds a page for every function the library exports.
    for f in $(nm -D --defined-only --without-symbol-versions "$VANTOK_BUILD"/lib/libvantok/libvantok.so \
        2>/dev/null | awk '$2 == "T" {print $3}'); do
        [ -f "$stage$VANTOK_MANDIR/man3/$f.3" ] || fail "no manual page installed for $f"
        if command -v man >/dev/null; then
            man -M "$stage$VANTOK_MANDIR" -w "$f" >/dev/null 2>&1 || fail "man does not find $f"
        fi
    done
    if command -v man >/dev/null; then
        for page in vantok_add_mdoc_fragment vantok_add_completion; do
            man -M "$stage$VANTOK_MANDIR" -w 7 $page >/dev/null 2>&1 || fail "man does not find $page(7)"
        done
    fi
    if [ -e "$VANTOK_BUILD"/lib/libvantok/libvantok.a ]; then
        [ -f "$stage$VANTOK_LIBDIR"/libvantok.a ] || fail "static library not installed"
    else
        so=$(cd "$stage$VANTOK_LIBDIR" && ls libvantok.so.*.*.*)
        [ -L "$stage$VANTOK_LIBDIR"/libvantok.so ] || fail "no libvantok.so link"
        [ -n "$so" ] || fail "no versioned libvantok.so"
    fi
    # The example is built in the tree only: nothing goes into bin.
    [ -z "$(ls -A "$stage$VANTOK_PREFIX"/bin 2>/dev/null)" ] ||
        fail "installed into bin: $(ls "$stage$VANTOK_PREFIX"/bin)"
    # The installed library runs: a client built against the staged headers
    # and library, linked by the C++ driver, which brings what a static
    # library needs.
    version_client
    cc -std=c99 -Wall -Wextra -Wpedantic -Werror -I"$stage$VANTOK_INCLUDEDIR"/vantok \
        -c "$VANTOK_WORK"/version.c -o "$VANTOK_WORK"/version.o
    c++ "$VANTOK_WORK"/version.o -L"$stage$VANTOK_LIBDIR" -lvantok -o "$VANTOK_WORK"/version
    [ "$(LD_LIBRARY_PATH=$stage$VANTOK_LIBDIR "$VANTOK_WORK"/version)" = "$VANTOK_VERSION" ] ||
        fail "the installed library does not run, or is not $VANTOK_VERSION"
    ;;
pkg-config)
    # The .pc file finds its prefix from where it lies, so both the DESTDIR
    # stage and a copy installed with --prefix elsewhere work as they are,
    # with no sysroot set.
    case $VANTOK_LIBDIR in
    "$VANTOK_PREFIX"/*) libdir=${VANTOK_LIBDIR#"$VANTOK_PREFIX"/} ;;
    *) echo "libdir outside the prefix: the .pc names it as it is"; exit 77 ;;
    esac
    unset PKG_CONFIG_SYSROOT_DIR
    # The C clients are linked by the C driver, which does not bring the
    # C++ runtime that a static library needs: the plain flags must.
    for lib in "$stage$VANTOK_LIBDIR" "$moved/$libdir"; do
        flags=$(PKG_CONFIG_PATH=$lib/pkgconfig pkg-config --cflags --libs vantok)
        echo "pkg-config in $lib: $flags"
        case $flags in *"-L$lib/"*) ;; *) fail "the flags do not point into $lib" ;; esac
        # One version, from one place: the package's and the library's own.
        pc_version=$(PKG_CONFIG_PATH=$lib/pkgconfig pkg-config --modversion vantok)
        version_client
        # shellcheck disable=SC2086
        cc -std=c99 -Wall -Wextra -Wpedantic -Werror "$VANTOK_WORK"/version.c $flags \
            -o "$VANTOK_WORK"/version
        lib_version=$(LD_LIBRARY_PATH=$lib "$VANTOK_WORK"/version)
        [ "$pc_version" = "$lib_version" ] ||
            fail "vantok.pc says $pc_version, fuse_pkgversion() $lib_version"
        grep -q "set(PACKAGE_VERSION \"$pc_version\")" "$lib"/cmake/vantok/vantokConfigVersion.cmake ||
            fail "the CMake package's version is not $pc_version"
        for client in c_api c_opt c_daemon c_check; do
            # shellcheck disable=SC2086
            cc -std=c99 -Wall -Wextra -Wpedantic -Werror "$VANTOK_SOURCE"/test/${client}_test.c \
                $flags -o "$VANTOK_WORK"/$client
            LD_LIBRARY_PATH=$lib "$VANTOK_WORK"/$client
        done
        # Every header as <fuse3/NAME.h>, from C and from C++, with the same flags.
        fuse3=$VANTOK_SOURCE/test/consumers/fuse3_client.c
        # shellcheck disable=SC2086
        cc -std=c99 -Wall -Wextra -Wpedantic -Werror "$fuse3" $flags -o "$VANTOK_WORK"/fuse3_c
        # shellcheck disable=SC2086
        c++ -std=c++17 -Wall -Wextra -Wpedantic -Werror -x c++ "$fuse3" -x none $flags \
            -o "$VANTOK_WORK"/fuse3_cxx
        LD_LIBRARY_PATH=$lib "$VANTOK_WORK"/fuse3_c
        LD_LIBRARY_PATH=$lib "$VANTOK_WORK"/fuse3_cxx
    done
    ;;
find-package)
    case $VANTOK_LIBDIR in
    "$VANTOK_PREFIX"/*) ;;
    *)  # CMake exports an absolute libdir as it is, so the staged copy is not what it names
        echo "libdir outside the prefix: a staged package cannot be found"; exit 77 ;;
    esac
    for root in "$stage$VANTOK_PREFIX" "$moved"; do
        rm -rf "$VANTOK_WORK"/find_package
        cmake -S "$VANTOK_SOURCE"/test/consumers/find_package -B "$VANTOK_WORK"/find_package \
            -DCMAKE_PREFIX_PATH="$root" >/dev/null
        cmake --build "$VANTOK_WORK"/find_package >/dev/null
        for client in client fuse3_c fuse3_cxx; do
            LD_LIBRARY_PATH=$root/${VANTOK_LIBDIR#"$VANTOK_PREFIX"/} "$VANTOK_WORK"/find_package/$client
        done
        cmp "$VANTOK_WORK"/find_package/demo_options.mdoc "$VANTOK_BUILD"/test/demo_options.mdoc ||
            fail "the installed vantok_add_mdoc_fragment wrote another fragment"
        # The completion scripts, as the tree's build wrote them, installed
        # where each shell looks for them.
        rm -rf "$VANTOK_WORK"/find_package_root
        cmake --install "$VANTOK_WORK"/find_package --prefix "$VANTOK_WORK"/find_package_root >/dev/null
        for f in demofs:bash-completion/completions/demofs _demofs:zsh/site-functions/_demofs \
            demofs.fish:fish/vendor_completions.d/demofs.fish; do
            cmp "$VANTOK_WORK"/find_package/completion/"${f%%:*}" "$VANTOK_BUILD"/test/completion/"${f%%:*}" ||
                fail "the installed vantok_add_completion wrote another ${f%%:*}"
            cmp "$VANTOK_WORK"/find_package_root/share/"${f#*:}" "$VANTOK_BUILD"/test/completion/"${f%%:*}" ||
                fail "vantok_add_completion did not install share/${f#*:}"
        done
    done
    ;;
subdirectory)
    cmake -S "$VANTOK_SOURCE"/test/consumers/subdir -B "$VANTOK_WORK"/subdir \
        -DVANTOK_SOURCE_DIR="$VANTOK_SOURCE" >/dev/null
    cmake --build "$VANTOK_WORK"/subdir >/dev/null
    for client in client fuse3_c fuse3_cxx; do
        "$VANTOK_WORK"/subdir/$client
    done
    cmp "$VANTOK_WORK"/subdir/demo_options.mdoc "$VANTOK_BUILD"/test/demo_options.mdoc ||
        fail "vantok_add_mdoc_fragment from a source tree wrote another fragment"
    for f in demofs _demofs demofs.fish; do
        cmp "$VANTOK_WORK"/subdir/completion/$f "$VANTOK_BUILD"/test/completion/$f ||
            fail "vantok_add_completion from a source tree wrote another $f"
    done
    ;;
headers)
    # Each installed header, included alone, in C and C++ before and after the
    # checked rows, gives the parser and the macros of a table; so does each
    # as <fuse3/NAME.h>.
    for h in fuse.h fuse_opt.h fuse_lowlevel.h fuse_common.h vantok.h \
        fuse3/fuse.h fuse3/fuse_opt.h fuse3/fuse_lowlevel.h fuse3/fuse_common.h fuse3/vantok.h; do
        cat >"$VANTOK_WORK"/one.c <<EOF
#include <$h>
static const struct fuse_opt table[] = {FUSE_OPT_KEY("-x ", 1), {"n=%u", 0, 0}, FUSE_OPT_END};
int main(void) {
    char *argv[] = {NULL};
    struct fuse_args args = FUSE_ARGS_INIT(0, argv);
    return fuse_opt_parse(&args, NULL, table, NULL) + fuse_opt_match(table, "-x") +
           (int)offsetof(struct fuse_args, argc);
}
EOF
        for std in c99 c11; do
            cc -std=$std -Wall -Wextra -Wpedantic -Werror -I"$stage$VANTOK_INCLUDEDIR"/vantok \
                -fsyntax-only "$VANTOK_WORK"/one.c || fail "$h alone as $std"
        done
        for std in c++11 c++17; do
            c++ -std=$std -Wall -Wextra -Wpedantic -Werror -I"$stage$VANTOK_INCLUDEDIR"/vantok \
                -fsyntax-only -x c++ "$VANTOK_WORK"/one.c || fail "$h alone as $std"
        done
    done
    for h in fuse_log.h fuse3/fuse_log.h; do
        cat >"$VANTOK_WORK"/log.c <<EOF
#include <$h>
int main(void) {
    fuse_set_log_func(0);
    fuse_log(FUSE_LOG_DEBUG, "%s", "");
    return 0;
}
EOF
        cc -std=c99 -Wall -Wextra -Wpedantic -Werror -I"$stage$VANTOK_INCLUDEDIR"/vantok \
            -fsyntax-only "$VANTOK_WORK"/log.c || fail "$h alone as c99"
        c++ -std=c++11 -Wall -Wextra -Wpedantic -Werror -I"$stage$VANTOK_INCLUDEDIR"/vantok \
            -fsyntax-only -x c++ "$VANTOK_WORK"/log.c || fail "$h alone as c++11"
    done
    # The fuse3 headers forward to the others, and are no copies of them.
    for h in fuse.h fuse_opt.h fuse_lowlevel.h fuse_common.h fuse_log.h vantok.h; do
        f3=$stage$VANTOK_INCLUDEDIR/vantok/fuse3/$h
        [ -e "$f3" ] || fail "not installed: fuse3/$h"
        [ -L "$f3" ] || grep -qx "#include \"../$h\"" "$f3" || fail "fuse3/$h does not forward to $h"
        ! cmp -s "$f3" "$stage$VANTOK_INCLUDEDIR/vantok/$h" || fail "fuse3/$h is a copy of $h"
    done
    echo "headers: each compiles alone as C99, C11, C++11 and C++17, also as <fuse3/NAME.h>"
    ;;
exports)
    so=$VANTOK_BUILD/lib/libvantok/libvantok.so
    [ -e "$so" ] || { echo "static build: no shared library to check"; exit 77; }
    # The build tree's library alone: no staged copy, and a folder of its
    # own beside the one that "stage" makes anew.
    VANTOK_WORK=$VANTOK_WORK-exports
    rm -rf "$VANTOK_WORK" && mkdir -p "$VANTOK_WORK"
    readelf -d "$so" | grep "Library soname: \[libvantok.so.[0-9]*\]" >/dev/null || fail "no SONAME"
    # Every function that a public header declares VANTOK_EXPORT, each at
    # the node that the version script gives it, and nothing else: no
    # symbol of the C++ inside, none unversioned.
    src=$VANTOK_SOURCE/lib/libvantok
    map=$src/libvantok.map
    declared=$(sed -n 's/^VANTOK_EXPORT .*[ *]\(\(fuse\|vantok\)_[A-Za-z0-9_]*\)(.*/\1/p' \
        "$src"/{fuse.h,fuse_opt.h,fuse_lowlevel.h,fuse_common.h,fuse_log.h,vantok.h} | sort)
    [ "$(echo "$declared" | wc -l)" -ge 30 ] || fail "too few exports found in the headers: $declared"
    nodes=$(awk '/^VANTOK_[0-9.]+ \{$/ {print $1}' "$map")
    expected=$(for name in $declared; do
        node=$(awk -v name="$name" '/^VANTOK_[0-9.]+ \{$/ {node = $1} $1 == name ";" {print node}' "$map")
        echo "$name@@${node:-NO-NODE-IN-libvantok.map}"
    done | sort)
    # readelf's columns: Num: Value Size Type Bind Vis Ndx Name.
    dynsyms=$(readelf --dyn-syms -W "$so" | awk '$1 ~ /^[0-9]+:$/ && $7 != "UND" {print $4, $5, $7, $8}')
    symbols=$(echo "$dynsyms" | awk '$3 != "ABS" {print $4}' | sort)
    [ "$symbols" = "$expected" ] || fail "exports and their nodes differ from the headers' and libvantok.map's (< wanted, > built):
$(diff <(echo "$expected") <(echo "$symbols"))"
    echo "$dynsyms" | awk '$3 != "ABS" && ($1 != "FUNC" || $2 != "GLOBAL") {bad = 1; print} END {exit bad}' ||
        fail "an export that is no global function"
    # The nodes themselves, as the loader will ask for them: each one
    # defined, and each after the first one inheriting the node before.
    [ "$(echo "$dynsyms" | awk '$3 == "ABS" {print $4}' | sort)" = "$(echo "$nodes" | sort)" ] ||
        fail "version nodes differ: built $(echo "$dynsyms" | awk '$3 == "ABS" {print $4}' | xargs), script $(echo "$nodes" | xargs)"
    chain=$(readelf -V -W "$so" | awk '/Version definition section/ {on = 1} /Version needs section/ {on = 0}
        on && /Name: VANTOK_/ {name = $NF} on && /Parent 1: VANTOK_/ {print name "<" $NF}' | xargs)
    want=$(echo "$nodes" | awk 'NR > 1 {printf "%s%s<%s", sep, $1, last; sep = " "} {last = $1}')
    [ "$chain" = "$want" ] || fail "the nodes' inheritance is \"$chain\", not \"$want\""
    # What the nodes are for: a program that needs a newer node than the
    # library it loads has stops at once, and the loader names the node.
    # The older library here has only the first node, the program needs
    # fuse_pkgversion of VANTOK_0.2.
    mkdir -p "$VANTOK_WORK"/old
    printf 'int fuse_opt_parse(void) { return -1; }\n' >"$VANTOK_WORK"/old/old.c
    printf 'VANTOK_0.1 { global: fuse_opt_parse; local: *; };\n' >"$VANTOK_WORK"/old/old.map
    cc -shared -fPIC -o "$VANTOK_WORK"/old/libvantok.so.0 -Wl,-soname,libvantok.so.0 \
        -Wl,--version-script="$VANTOK_WORK"/old/old.map "$VANTOK_WORK"/old/old.c
    version_client
    cc -std=c99 -I"$src" "$VANTOK_WORK"/version.c -L"$(dirname "$so")" -lvantok -o "$VANTOK_WORK"/version
    LD_LIBRARY_PATH=$(dirname "$so") "$VANTOK_WORK"/version >/dev/null || fail "the client does not run"
    if LD_LIBRARY_PATH=$VANTOK_WORK/old "$VANTOK_WORK"/version >"$VANTOK_WORK"/old/out 2>&1; then
        fail "a client that needs VANTOK_0.2 ran on a library of VANTOK_0.1 alone"
    fi
    grep -q "version \`VANTOK_0.2' not found" "$VANTOK_WORK"/old/out ||
        fail "the loader did not name the missing node: $(cat "$VANTOK_WORK"/old/out)"
    echo "exports: $(echo "$symbols" | wc -l) functions, each at its node ($(echo "$nodes" | xargs)), SONAME $(readelf -d "$so" | sed -n 's/.*soname: \[\(.*\)\]/\1/p')"
    ;;
install-only)
    # Installing needs a compiler and CMake alone: the install preset looks
    # for neither GoogleTest nor Google Benchmark, and builds no test.
    dir=$VANTOK_WORK/install-only
    rm -rf "$dir"
    cmake -S "$VANTOK_SOURCE" --preset install -B "$dir/build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
        -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_Threads=ON >/dev/null ||
        fail "the install preset does not configure without the test libraries"
    cmake --build "$dir/build" -j 2 >/dev/null || fail "the install preset does not build"
    cmake --install "$dir/build" --prefix "$dir/root" >/dev/null || fail "the install preset does not install"
    for f in include/vantok/fuse.h include/vantok/fuse3/fuse.h share/man/man3/fuse_opt_parse.3 \
        share/man/man7/vantok_add_mdoc_fragment.7; do
        [ -e "$dir/root/$f" ] || fail "install preset did not install $f"
    done
    ls "$dir"/root/lib*/libvantok.so* >/dev/null 2>&1 || fail "install preset did not install the library"
    [ ! -e "$dir/root/bin" ] || fail "the install preset installed into bin: $(ls "$dir/root/bin")"
    [ ! -e "$dir/build/test" ] || fail "the install preset built the tests"
    [ ! -e "$dir/build/example" ] || fail "the install preset built the example"
    echo "install-only: configured, built and installed without the test libraries"
    ;;
system)
    # The copy that the Debian packages installed, found as a program
    # finds it, with no prefix and no path given: by pkg-config, by
    # find_package, by the loader and by man. Not a CTest step: CI runs it
    # between installing the packages and removing them.
    rm -rf "$VANTOK_WORK" && mkdir -p "$VANTOK_WORK"
    unset PKG_CONFIG_PATH PKG_CONFIG_SYSROOT_DIR CMAKE_PREFIX_PATH LD_LIBRARY_PATH
    pkg-config --exists vantok || fail "pkg-config finds no vantok"
    libdir=$(realpath -m "$(pkg-config --variable=libdir vantok)")
    case $libdir in /usr/lib/*) ;; *) fail "vantok.pc's libdir is $libdir, not the system's" ;; esac
    dpkg -S "$libdir"/libvantok.so.0 >/dev/null || fail "no package holds $libdir/libvantok.so.0"
    [ "$(pkg-config --modversion vantok)" = "$VANTOK_VERSION" ] ||
        fail "the installed vantok is $(pkg-config --modversion vantok), not $VANTOK_VERSION"
    flags=$(pkg-config --cflags --libs vantok)
    echo "pkg-config: $flags"
    version_client
    for client in "$VANTOK_WORK"/version.c "$VANTOK_SOURCE"/test/{c_api,c_opt,c_daemon,c_check}_test.c \
        "$VANTOK_SOURCE"/test/consumers/fuse3_client.c; do
        name=$(basename "$client" .c)
        # shellcheck disable=SC2086
        cc -std=c99 -Wall -Wextra -Wpedantic -Werror "$client" $flags -o "$VANTOK_WORK/$name"
        out=$("$VANTOK_WORK/$name" 2>&1) || fail "$name, built with pkg-config, fails: $out"
    done
    [ "$("$VANTOK_WORK"/version)" = "$VANTOK_VERSION" ] || fail "the installed library is not $VANTOK_VERSION"
    loaded=$(ldd "$VANTOK_WORK"/version | awk '$1 == "libvantok.so.0" {print $3}')
    [ -n "$loaded" ] && [ "$(readlink -f "$loaded")" = "$(readlink -f "$libdir"/libvantok.so.0)" ] ||
        fail "the loader does not find the installed library: $(ldd "$VANTOK_WORK"/version)"
    cmake -S "$VANTOK_SOURCE"/test/consumers/find_package -B "$VANTOK_WORK"/find_package >/dev/null
    found=$(sed -n 's/^vantok_DIR:PATH=//p' "$VANTOK_WORK"/find_package/CMakeCache.txt)
    [ "$(realpath -m "$found")" = "$libdir/cmake/vantok" ] ||
        fail "find_package found vantok in ${found:-no place}, not in $libdir/cmake/vantok"
    cmake --build "$VANTOK_WORK"/find_package >/dev/null
    for client in client fuse3_c fuse3_cxx; do
        "$VANTOK_WORK"/find_package/$client >/dev/null || fail "$client, built with find_package, fails"
    done
    grep -q '^\.It Fl o Cm' "$VANTOK_WORK"/find_package/demo_options.mdoc ||
        fail "the installed vantok_add_mdoc_fragment wrote no option list"
    [ -s "$VANTOK_WORK"/find_package/completion/demofs ] ||
        fail "the installed vantok_add_completion wrote no bash script"
    for page in fuse_opt_parse vantok_opt_help vantok-options; do
        case $(man -w "$page") in /usr/share/man/man[37]/"$page".[37].gz) ;; *) fail "man does not find $page" ;; esac
    done
    echo "system: the installed vantok $VANTOK_VERSION, found by pkg-config, find_package, the loader and man"
    ;;
*)
    fail "unknown step $step"
    ;;
esac
