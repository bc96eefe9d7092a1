#!/usr/bin/env bash
# debian_package.sh SOURCE VERSION - the Debian package follows the tree:
# its changelog's upstream version is project(VERSION), and its symbols
# file lists each export of libvantok.map at its node, as of the node's
# release, and each node, and nothing else.
set -euo pipefail
source=$1
version=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
changelog=$source/debian/changelog
[ -f "$changelog" ] || { echo "no debian/changelog: nothing to check"; exit 77; }

# The first line: "vantok (EPOCH:UPSTREAM-REVISION) DIST; urgency=U".
full=$(sed -n '1s/^vantok (\([^)]*\)) .*/\1/p' "$changelog")
[ -n "$full" ] || fail "the first line of debian/changelog names no version of vantok: $(head -n 1 "$changelog")"
upstream=${full#*:}
upstream=${upstream%-*}
[ "$upstream" = "$version" ] ||
    fail "debian/changelog's upstream version is $upstream ($full), project(VERSION) is $version"

# What the symbols file must hold: a node is "VANTOK_X.Y@VANTOK_X.Y X.Y.0",
# an export "NAME@VANTOK_X.Y X.Y.0".
map=$source/lib/libvantok/libvantok.map
expected=$(awk '/^VANTOK_[0-9]+[.][0-9]+ \{$/ {node = $1; v = substr(node, 8) ".0"; print node "@" node, v}
    /^    [A-Za-z0-9_]+;$/ {name = $1; sub(/;$/, "", name); print name "@" node, v}' "$map" | sort)
[ "$(echo "$expected" | grep -c '^VANTOK_')" -ge 4 ] || fail "too few nodes read from $map"
symbols=$source/debian/libvantok0.symbols
[ "$(sed -n 1p "$symbols")" = "libvantok.so.0 libvantok0 #MINVER#" ] ||
    fail "libvantok0.symbols does not start with the library and its package: $(sed -n 1p "$symbols")"
listed=$(sed -n 's/^ \([^ ]*\) \([^ ]*\)$/\1 \2/p' "$symbols" | sort)
[ "$listed" = "$expected" ] || fail "debian/libvantok0.symbols differs from libvantok.map (< map, > symbols file):
$(diff <(echo "$expected") <(echo "$listed"))"
echo "debian: version $full of $version, $(echo "$listed" | grep -vc '^VANTOK_') exports at their nodes"
