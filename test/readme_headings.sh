#!/usr/bin/env bash
# readme_headings.sh SOURCE_DIR - the guide that left the README is still
# there: each line of readme_headings.txt, "HEADING<TAB>PAGE", names a
# heading of the README as it stood before its text moved out, and the
# page that holds that text now, NAME(N) under man/ or a markdown file of
# the tree, which must have a section of exactly that title.
set -uo pipefail
src=$1
list=$(dirname "$0")/readme_headings.txt
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The titles of a page's sections, one a line: a man page's .Sh and .Ss
# lines, their quotes and escapes undone; a markdown file's ## and ###.
titles() {
    case $1 in
    *.md) sed -n -E 's/^#{2,3} +//p' "$1" ;;
    *) sed -n -E 's/^\.S[hs] +//p' "$1" |
        sed -E -e 's/^"(.*)"$/\1/' -e 's/\\-/-/g' -e 's/\\&//g' -e 's/\\e/\\/g' ;;
    esac
}

[ -s "$list" ] || { echo "FAIL: $list is missing or empty"; exit 1; }
n=0
while IFS= read -r line; do
    n=$((n + 1))
    heading=${line%%$'\t'*}
    page=${line#*$'\t'}
    if [ "$heading" = "$line" ] || [ -z "$heading" ] || [ -z "$page" ] || [[ $page == *$'\t'* ]]; then
        fail "line $n is not HEADING<TAB>PAGE: $line"
        continue
    fi
    if [[ $page =~ ^([A-Za-z0-9_.-]+)\(([1-9])\)$ ]]; then
        file=$src/man/man${BASH_REMATCH[2]}/${BASH_REMATCH[1]}.${BASH_REMATCH[2]}
        # A link page holds no text of its own: its target does.
        if [ -f "$file" ] && grep -q '^\.so ' "$file"; then
            file=$src/man/$(sed -n 's/^\.so //p' "$file")
        fi
        # A code span is markup of the README, not part of the title.
        want=${heading//\`/}
    elif [[ $page == *.md ]]; then
        file=$src/$page
        want=$heading
    else
        fail "line $n names '$page', which is neither NAME(N) nor a markdown file"
        continue
    fi
    [ -f "$file" ] || { fail "'$heading': $page does not exist"; continue; }
    titles "$file" | grep -qxF -- "$want" || fail "'$heading': $page has no section of that title"
done <"$list"

# Where the tree has its history, the list is checked against the README
# whose headings it lists, so that none of them is left out.
before=820030d
if git -C "$src" cat-file -e "$before^{commit}" 2>/dev/null; then
    while IFS= read -r heading; do
        cut -f1 "$list" | grep -qxF -- "$heading" || fail "the README's heading '$heading' is not listed"
    done < <(git -C "$src" show "$before:README.md" | sed -n -E 's/^#{2,3} +//p')
else
    echo "no history of the README here: the list is not checked for completeness"
fi

[ "$failed" -eq 0 ] && echo "README headings: all $n found in the pages that now hold them"
exit "$failed"
