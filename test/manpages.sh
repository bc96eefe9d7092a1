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
macros=$(sed -n -E 's/^#define (FUSE_[A-Z_]+|VANTOK_OPT[A-Z_]*|VANTOK_MOUNT_OPTIONS|VANTOK_CONVERSIONS|VANTOK_KINDS)\b.*/\1/p' \
    "$src"/lib/libvantok/*.h | sort -u)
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
