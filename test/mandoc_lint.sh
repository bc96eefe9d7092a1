#!/usr/bin/env bash
# mandoc_lint.sh PAGE... - what mandoc -T lint, at its default level (style
# included), finds wrong with the pages, one message a line; nothing when
# they are clean. At that level a referenced page is looked for only
# among the system's installed pages, so that message says nothing of the
# page (the callers resolve vantok's own references themselves), and nor
# do mandoc's notes on the system's own index. The lint messages go to
# stdout and the notes to stderr, which are read apart so that the two
# never interleave.
set -uo pipefail
err=$(mktemp)
trap 'rm -f "$err"' EXIT
mandoc -T lint "$@" 2>"$err" | grep -v -e ': STYLE: referenced manual not found: '
grep -v -e '^mandoc: outdated mandoc.db ' "$err"
exit 0
