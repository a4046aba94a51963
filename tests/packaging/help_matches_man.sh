#!/usr/bin/env bash
# The manual page and --help describe the same options: every option the
# real program's --help names appears in the built page, and every option
# the page names appears in --help.
#
# Usage: help_matches_man.sh COURSEWRIGHT_CLI MAN_PAGE
set -euo pipefail

cli="$1"
page="$2"
command -v man >/dev/null || { echo "FAIL: man is missing (man-db; scripts/setup-deps.sh)" >&2; exit 1; }
[ -f "$page" ] || { echo "FAIL: no manual page $page (build the project)" >&2; exit 1; }

# Words like -o and --site-link, not the dashes inside words like e-book.
options() { grep -oE -- '(^|[^[:alnum:]-])--?[[:alpha:]][[:alnum:]-]*' | sed -E 's/^[^-]*//' | sort -u; }

help="$("$cli" --help)"
in_help="$(options <<<"$help")"
# Wide enough that no line is broken, so no option is split at its hyphen.
in_page="$(MANWIDTH=1000 man -l "$page" 2>/dev/null | options)"
[ -n "$in_help" ] || { echo "FAIL: no option found in --help" >&2; exit 1; }
[ -n "$in_page" ] || { echo "FAIL: no option found in $page" >&2; exit 1; }

failures=0
missing_from_page="$(comm -23 <(echo "$in_help") <(echo "$in_page"))"
missing_from_help="$(comm -13 <(echo "$in_help") <(echo "$in_page"))"
if [ -n "$missing_from_page" ]; then
  echo "FAIL: in --help but not in $(basename "$page"):" $missing_from_page >&2
  failures=1
fi
if [ -n "$missing_from_help" ]; then
  echo "FAIL: in $(basename "$page") but not in --help:" $missing_from_help >&2
  failures=1
fi
[ "$failures" -eq 0 ] || exit 1
echo "help_matches_man: $(wc -l <<<"$in_help") options in both"
