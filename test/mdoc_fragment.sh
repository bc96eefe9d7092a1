#!/usr/bin/env bash
# mdoc_fragment.sh FRAGMENT PAGE TEMPLATE - the fragment that the build
# wrote from mdoc_demo.c, and the page it wrote from TEMPLATE, a minimal
# page: the page is the template with the fragment in place of its
# @VANTOK_OPTIONS@ line, mandoc -T lint finds nothing in it at its default
# level, and it shows a subsection for each record, the program's and the
# module's, with every form, range, description and default of both, no
# default where a row has none to show, and no hidden entry.
set -uo pipefail
fragment=$1 page=$2 template=$3
command -v mandoc >/dev/null || { echo "mandoc is not installed: fragment not checked"; exit 77; }
[ -s "$fragment" ] || { echo "FAIL: no fragment at $fragment"; exit 1; }
expected_page=$(sed -e "/^@VANTOK_OPTIONS@\$/{r $fragment" -e 'd}' "$template")
[ "$(cat "$page")" = "$expected_page" ] || {
    echo "FAIL: $page is not $template with the fragment in place"
    diff <(echo "$expected_page") "$page"
    exit 1
}
failed=0
out=$(bash "$(dirname "$0")"/mandoc_lint.sh "$page")
[ -z "$out" ] || { echo "FAIL: mandoc -T lint:"; echo "$out"; failed=1; }
# The text without overstriking, on one line with single spaces, so that
# a description wrapped by the renderer still reads as written.
text=$(mandoc -T ascii "$page" | sed 's/.\x08//g' | tr -s ' \n' '  ')
while IFS= read -r want; do
    case $text in
    *"$want"*) ;;
    *) echo "FAIL: the page does not show: $want"; failed=1 ;;
    esac
done <<'WANT'
OPTIONS demo options -o uid=N
Owner of every file. (default: 1000)
-o root=DIR
Directory to serve, such as C:\srv on a shared disk. (default: /srv/demo)
-p PORT (1..65535), --port=PORT (1..65535)
Port of the control socket. (default: 8080)
-o cache=MODE
How much to cache: none, auto or always! (default: auto)
-o cache_size=SIZE (1M..1G)
Memory for cached blocks. (default: 64M)
--cache-directory=DIR
Where cached blocks are kept, a directory on a local disk with room for every block that the cache may hold. .cache under the root if unset. -v, --verbose
Say more? Every request is logged, as with -d. -o [no]direct_io[=BOOL]
Bypass the page cache. (default: no)
--log=error|warn|info
How much to log. (default: warn)
-o password=SECRET The password of the share. -o x-VALUE
Dropped. 'x-' words are fstab's own. vantok options -h, --help
print help
-V, --version
print version
-d, -o debug
enable debug output, implies -f
-f foreground mode
-s single threaded mode (always enabled for now)
-o fsname=NAME
explicitly set the name of the file system
WANT
case $text in *internal*) echo "FAIL: the hidden --internal is shown"; failed=1 ;; esac
[ "$failed" -eq 0 ] && echo "fragment: lint clean, every form and description shown"
exit "$failed"
