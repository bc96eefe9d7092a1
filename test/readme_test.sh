#!/usr/bin/env bash
# readme_test.sh SOURCE_DIR CC INCLUDE_DIR LIB_DIR WORK [LIBS] - the
# README's start-up program compiles as C99 with strict warnings, links
# against the library (LIBS: what a static one needs beside it), and its
# --help prints what the README says it prints.
set -euo pipefail
src=$1 cc=$2 inc=$3 lib=$4 work=$5 libs=${6:-}
mkdir -p "$work"
readme=$src/README.md
awk '/^### Start-up/ {on = 1} on && /^```c$/ {code = 1; next} code && /^```$/ {exit} code' \
    "$readme" >"$work/myfs.c"
[ -s "$work/myfs.c" ] || { echo "FAIL: no start-up program in the README"; exit 1; }
awk '/^`myfs --help` then prints:/ {on = 1; next} on && /^    / {sub(/^    /, ""); print; seen = 1; next}
    on && seen && !/^$/ {exit} on && /^$/ && seen {print}' "$readme" |
    sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' >"$work/expected"
[ -s "$work/expected" ] || { echo "FAIL: no --help output in the README"; exit 1; }
"$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror -I"$inc" "$work/myfs.c" -L"$lib" -lvantok \
    ${libs//;/ } -Wl,-rpath,"$lib" -o "$work/myfs"
(cd "$work" && ./myfs --help) | sed 's|^usage: ./myfs|usage: myfs|' >"$work/actual"
diff -u "$work/expected" "$work/actual" || { echo "FAIL: --help differs from the README"; exit 1; }
echo "README start-up: compiles, and --help prints as shown"
