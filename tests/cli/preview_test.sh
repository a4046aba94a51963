#!/usr/bin/env bash
# "coursewright-cli preview" as an author uses it: started on a course folder
# (with its settings file from an earlier build), the page is fetched, the
# article is changed and fetched again, and within a second the page shows
# the change under the preview's banner; a new article joins the contents.
# Ctrl+C ends it with code 0, removes what it wrote (TMPDIR is empty again),
# and the folder holds exactly what the author put there: the settings file
# is read (its course name is the title), never saved.
#
# Usage: preview_test.sh COURSEWRIGHT_CLI
set -euo pipefail

cli="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/kv-preview.XXXXXX")"
preview_pid=""
cleanup() {
  if [ -n "$preview_pid" ] && kill -0 "$preview_pid" 2>/dev/null; then kill -KILL "$preview_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$TMPDIR" "$work/course" "$work/out"
course="$work/course"
printf 'Getting Started\r\n\r\nThe first version of this part.\r\n' >"$course/01_start.txt"
printf 'Roots\r\n\r\nAbout roots.\r\n' >"$course/02_roots.txt"
"$cli" build "$course" --name "Sourdough Basics" --days 2 -q -o "$work/out/course.run" >/dev/null
[ -f "$course/BrackenloomSettings.dat" ] || fail "the build wrote no settings file"

snapshot() { (cd "$course" && find . -printf '%p %y %s\n' | sort && find . -type f -print0 | sort -z | xargs -0 sha256sum); }

settings_before="$(sha256sum <"$course/BrackenloomSettings.dat")"
"$cli" preview "$course" --no-browser >"$work/stdout" 2>"$work/stderr" &
preview_pid=$!
for _ in $(seq 50); do grep -q 'http://' "$work/stdout" && break; sleep 0.1; done
address="$(grep -o 'http://127\.0\.0\.1:[0-9]*/[0-9a-f]*/' "$work/stdout" || true)"
[ -n "$address" ] || fail "no address printed: $(cat "$work/stdout" "$work/stderr")"

page="$(curl -sf "${address}Start.html")" || fail "the part's page could not be fetched"
case "$page" in *"The first version of this part."*) ;; *) fail "the page lacks its text: $page" ;; esac
case "$page" in *"Preview – every part is open"*) ;; *) fail "the page lacks the banner" ;; esac
contents="$(curl -sf "${address}PackageIndex2.html")"
case "$contents" in *"Sourdough Basics"*) ;; *) fail "the settings file's course name is not the title" ;; esac
case "$contents" in *"Roots"*) ;; *) fail "the second part is not open: $contents" ;; esac

printf 'Getting Started\r\n\r\nThe second version of this part.\r\n' >"$course/01_start.txt"
start=$(date +%s%N)
seen=""
while [ $(( ($(date +%s%N) - start) / 1000000 )) -lt 1000 ]; do
  if curl -sf "${address}Start.html" | grep -q 'The second version of this part.'; then seen=yes; break; fi
  sleep 0.05
done
[ -n "$seen" ] || fail "the change did not show within a second"

printf 'Shaping\r\n\r\nA new part.\r\n' >"$course/03_shaping.txt"
seen=""
for _ in $(seq 20); do
  if curl -sf "${address}PackageIndex2.html" | grep -q 'Shaping'; then seen=yes; break; fi
  sleep 0.05
done
[ -n "$seen" ] || fail "a new part did not join the contents within a second"
curl -sf "${address}Shaping.html" | grep -q 'A new part.' || fail "the new part's page is not served"

before="$(snapshot)"
kill -INT "$preview_pid"
rc=0
wait "$preview_pid" || rc=$?
preview_pid=""
[ "$rc" -eq 0 ] || fail "Ctrl+C ended the preview with code $rc: $(cat "$work/stderr")"
[ -z "$(ls -A "$TMPDIR")" ] || fail "the preview left files behind: $(ls -A "$TMPDIR")"
[ "$(snapshot)" = "$before" ] || fail "the course folder changed"
[ "$(sha256sum <"$course/BrackenloomSettings.dat")" = "$settings_before" ] || fail "the settings file was written"
# The folder holds only what the author and the earlier build wrote.
[ "$(cd "$course" && ls | tr '\n' ' ')" = "01_start.txt 02_roots.txt 03_shaping.txt BrackenloomSettings.dat " ] ||
  fail "the folder holds other files: $(ls "$course")"
grep -q 'coursewright-cli:' "$work/stderr" && fail "the preview reported: $(cat "$work/stderr")"
echo "preview: all checks passed"
