#!/usr/bin/env bash
# expect_fail.sh SOURCE CASE COMPILER FLAGS... - compiles case CASE of
# SOURCE, which must fail with the message its "expect:" comment gives.
# An expectation of several pieces, "A ... B", wants them in that order
# within one line of the compiler's output.
set -uo pipefail
src=$1 case=$2
shift 2
expected=$(sed -n "s/^#\(el\)\{0,1\}if CASE == $case  *[/][/*] expect: \(.*\)/\2/p" "$src" | sed 's| \*/$||')
[ -n "$expected" ] || { echo "FAIL: case $case has no expect: comment"; exit 1; }
out=$("$@" -DCASE="$case" -fsyntax-only "$src" 2>&1)
rc=$?
# GCC's C front end quotes the message with its quotes escaped.
out=${out//\\\'/\'}
if [ "$rc" -eq 0 ]; then
    echo "FAIL: case $case compiled; expected: $expected"
    exit 1
fi
# Each piece is matched as fixed text: the regular expression's own
# characters in it are escaped.
pattern=$(sed -e 's/[][\.*^$+?(){}|/]/\\&/g' -e 's/ \\\.\\\.\\\. /.*/g' <<<"$expected")
if ! grep -E -q -- "$pattern" <<<"$out"; then
    echo "FAIL: case $case failed without saying: $expected"
    echo "$out"
    exit 1
fi
echo "case $case: $expected"
