#!/usr/bin/env bash
# manpages.sh SOURCE_DIR - the manual pages: every function that a public
# header exports has a section-3 page (its own, or a .so link to the page
# it shares), every link and cross-reference to vantok's pages resolves,
# and mandoc -T lint finds nothing at its default level.
set -uo pipefail
src=$1
man=$src/man
failed=0
fail() { echo "FAIL: $*"; failed=1; }

exported=$(sed -n -E 's/^VANTOK_EXPORT [^(]*[ *]((fuse|vantok)_[a-z_]*)\(.*/\1/p' "$src"/lib/libvantok/*.h | sort)
[ -n "$exported" ] || fail "no exported functions found in the headers"
for f in $exported; do
    [ -f "$man/man3/$f.3" ] || fail "$f has no manual page man3/$f.3"
done

# `man NAME` works for the public macros too.
# The public ones: FUSE_*, and VANTOK_* but the header guards and the
# headers' own helpers (VANTOK_EXPORT, VANTOK_CHECK_*, VANTOK_CONV_TYPE_*,
# VANTOK_KIND_TYPE_* and VANTOK_KIND_CODE_*, documented with the lists
# they belong to); and the names of the public enums.
public="fuse.h fuse_common.h fuse_log.h fuse_lowlevel.h fuse_opt.h vantok.h"
macros=$( (cd "$src"/lib/libvantok && sed -n -E 's/^#define ((FUSE|VANTOK)_[A-Z0-9_]+)\b.*/\1/p' $public |
    grep -v -E '^(VANTOK_(EXPORT|CHECK_|CONV_TYPE_|KIND_TYPE_|KIND_CODE_|FIELD_|STRINGIFY|TYPE_NAME)|VANTOK_[A-Z_]*_H$|VANTOK_H$|FUSE_USE_VERSION)'
    sed -n -E 's/^enum \{ *((VANTOK|FUSE)_[A-Z_]+)( = [0-9]+)?,.*/\1/p; s/^ +((VANTOK|FUSE)_[A-Z_]+)( = -?[0-9]+)?,?$/\1/p' \
        vantok.h fuse_opt.h fuse_log.h
    grep -o -E '\b(VANTOK_RULE_[A-Z]+|VANTOK_DUMP_[A-Z]+)\b' vantok.h) | sort -u)
for m in $macros; do
    [ -f "$man/man3/$m.3" ] || fail "the macro $m has no manual page man3/$m.3"
done

for page in "$man"/man3/*.3 "$man"/man7/*.7; do
    name=$(basename "$page")
    if grep -q '^\.so ' "$page"; then
        target=$(sed -n 's/^\.so //p' "$page")
        [ -f "$man/$target" ] || fail "$name links to $target, which does not exist"
        continue
    fi
    # a page of vantok's own names only what exists: its references resolve
    for ref in $(sed -n 's/^\.Xr \([a-z_-]*\) \([0-9]\).*/\1.\2/p' "$page"); do
        case $ref in
        fuse_* | vantok*) [ -f "$man/man${ref##*.}/$ref" ] || fail "$name refers to $ref, which does not exist" ;;
        esac
    done
done

if command -v mandoc >/dev/null; then
    # .so link pages are left out: mandoc calls .so fragile, and the check
    # above resolves them, as it does the references to vantok's pages.
    pages=$(grep -L '^\.so ' "$man"/man3/*.3 "$man"/man7/*.7)
    # shellcheck disable=SC2086
    out=$(bash "$(dirname "$0")"/mandoc_lint.sh $pages)
    [ -z "$out" ] || fail "mandoc -T lint:
$out"
else
    echo "mandoc is not installed: pages not linted"
    [ "$failed" -eq 0 ] && exit 77
fi
[ "$failed" -eq 0 ] && echo "manual pages: $(echo $exported | wc -w) functions, all with a page; lint clean"
exit "$failed"
