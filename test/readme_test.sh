#!/usr/bin/env bash
# readme_test.sh SOURCE_DIR CC INCLUDE_DIR LIB_DIR WORK [LIBS] - the front
# page keeps its promises: it stays within 200 lines; its start-up program,
# at most 60 lines, compiles as C99 with strict warnings, links against the
# library (LIBS: what a static one needs beside it), and its --help prints
# what the README says it prints; vantok(7) shows the same program, and
# its start-up written as stages one by one prints its help as shown
# there too; and the ABI policy names each export at its version node.
set -euo pipefail
src=$1 cc=$2 inc=$3 lib=$4 work=$5 libs=${6:-}
mkdir -p "$work"
readme=$src/README.md
page=$src/man/man7/vantok.7
failed=0
fail() { echo "FAIL: $*"; failed=1; }

lines=$(wc -l <"$readme")
[ "$lines" -le 200 ] || fail "the README has $lines lines, more than 200"

# The README's: the first C block under "### Start-up", and the indented
# block after "`myfs --help` then prints:".
awk '/^### Start-up/ {on = 1} on && /^```c$/ {code = 1; next} code && /^```$/ {exit} code' \
    "$readme" >"$work/myfs.c"
awk '/^`myfs --help` then prints:/ {on = 1; next} on && /^    / {sub(/^    /, ""); print; seen = 1; next}
    on && seen && !/^$/ {exit} on && /^$/ && seen {print}' "$readme" |
    sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' >"$work/myfs.expected"

# The Nth literal block of a section of vantok(7), its escapes undone.
literal() {
    awk -v title="$1" -v want="$2" '
        /^\.S[hs] / { on = ($0 == ".Ss " title); next }
        on && /^\.Bd -literal/ { n++; inside = (n == want); next }
        inside && /^\.Ed$/ { exit }
        inside { sub(/^\\&/, ""); gsub(/\\e/, "\\"); print }' "$page"
}

# build NAME: compiles $work/NAME.c as a reader would, or says why not.
build() {
    # shellcheck disable=SC2086 # LIBS is a list of flags, one word each
    "$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror -I"$inc" "$work/$1.c" -L"$lib" -lvantok \
        ${libs//;/ } -Wl,-rpath,"$lib" -o "$work/$1"
}

if [ ! -s "$work/myfs.c" ]; then
    fail "no start-up program in the README"
else
    n=$(wc -l <"$work/myfs.c")
    [ "$n" -le 60 ] || fail "the README's start-up program has $n lines, more than 60"
    [ -s "$work/myfs.expected" ] || fail "no --help output in the README"
    if build myfs; then
        (cd "$work" && ./myfs --help) >"$work/myfs.actual"
        diff -u "$work/myfs.expected" "$work/myfs.actual" || fail "--help differs from the README"
        # The dump after it: a config file of the README's two lines, and the
        # indented block after the command line that names it.
        printf 'uid=1000\n-p 2222\n' >"$work/myfs.conf"
        awk '/--dump-config`:$/ {on = 1; next} on && /^    / {sub(/^    /, ""); print; seen = 1; next}
            on && seen {exit}' "$readme" >"$work/dump.expected"
        [ -s "$work/dump.expected" ] || fail "no dump in the README"
        (cd "$work" && ./myfs --config=myfs.conf -o cache=none --dump-config) >"$work/dump.actual"
        diff -u "$work/dump.expected" "$work/dump.actual" || fail "the dump differs from the README"
    else
        fail "the README's start-up program does not compile"
    fi
    literal Start-up 1 | diff -u "$work/myfs.c" - || fail "vantok(7) shows another start-up program"
    literal Start-up 2 | diff -u "$work/myfs.expected" - || fail "vantok(7) shows another --help"
fi

# The same start-up as a chain of stages, which prints its own usage line
# with argv[0].
literal "The stages one by one" 1 >"$work/stages.c"
literal "The stages one by one" 2 >"$work/stages.expected"
if [ ! -s "$work/stages.c" ] || [ ! -s "$work/stages.expected" ]; then
    fail "vantok(7) shows no stages one by one, or not their --help"
elif build stages; then
    (cd "$work" && ./stages --help) | sed 's|^usage: ./stages|usage: myfs|' >"$work/stages.actual"
    diff -u "$work/stages.expected" "$work/stages.actual" ||
        fail "the stages' --help differs from vantok(7)"
else
    fail "the stages one by one of vantok(7) do not compile"
fi

# Each node of the version script and the README's line for it name the
# same exports.
map=$src/lib/libvantok/libvantok.map
for node in $(sed -n -E 's/^(VANTOK_[0-9.]+) \{$/\1/p' "$map"); do
    in_map=$(awk -v node="$node" '$1 == node && $2 == "{" {on = 1; next} on && /^}/ {exit}
        on && /^ +[a-z_]+;$/ {gsub(/[ ;]/, ""); print}' "$map" | sort)
    in_readme=$(awk -v item="- \`$node\`:" 'index($0, item) == 1 {on = 1; print; next}
        on && /^  / {print; next} {on = 0}' "$readme" |
        grep -o -E '`(fuse|vantok)_[a-z_]+`' | tr -d '`' | sort)
    [ -n "$in_map" ] || fail "$node names no export in $map"
    [ "$in_map" = "$in_readme" ] || fail "the README's $node is not the version script's:
$(diff <(echo "$in_map") <(echo "$in_readme"))"
done

[ "$failed" -eq 0 ] && echo "README: $lines lines; its start-up compiles, and --help prints as shown"
exit "$failed"
