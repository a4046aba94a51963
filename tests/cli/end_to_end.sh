#!/usr/bin/env bash
# The whole road of each example course, and of a course of PNG and WebP
# pictures made here: coursewright-cli builds it, inspects it and extracts
# it; the package then runs as a real program on the display with its own
# HOME and TMPDIR and an acceptance record from two days back, and its
# contents page must list parts 1 to 3 as links, part 4 as available
# tomorrow and later parts in their days (days between parts 1), and its
# pictures must be written out beside the pages. Closing the program must
# leave nothing in TMPDIR. Last, the real program refuses bad folders.
#
# Usage: end_to_end.sh COURSEWRIGHT_CLI EXAMPLES_DIR   (needs DISPLAY)
# KV_SCREENSHOT_DIR, when set, receives a picture of the running package.
set -euo pipefail

cli="$1"
examples="$2"
[ -n "${DISPLAY:-}" ] || { echo "end_to_end: no DISPLAY (run under xvfb-run)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/kv-cli-e2e.XXXXXX")"
package_pid=""
cleanup() {
  if [ -n "$package_pid" ] && kill -0 "$package_pid" 2>/dev/null; then
    kill -KILL "$package_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect_contains() { # label haystack needle
  case "$2" in *"$3"*) ;; *) fail "$1: missing [$3]"; echo "--- got:"; echo "$2"; echo "---" ;; esac
}

# Local noon two calendar days back, so a daylight-saving change cannot move
# the day count.
acceptance="$(date -d "$(date -d '2 days ago' +%F) 12:00" +%s)"

# The pictures of a course that the running package must have written out
# byte for byte; and the lines the build must print on stderr.
pictures=()
build_says=()

run_course() { # folder title part-titles... (in contents order); the folder lies in $courses
  local course="$1" title="$2"
  shift 2
  local parts=("$@")
  local src="$work/src/$course" out="$work/out/$course.run"
  mkdir -p "$work/src" "$work/out"
  cp -r "$courses/$course" "$src"

  # Build.
  local stdout stderr rc=0
  stdout="$("$cli" build "$src" --name "$title" --days 1 --your-name "Jane Author" -o "$out" 2>"$work/err")" || rc=$?
  stderr="$(cat "$work/err")"
  [ "$rc" -eq 0 ] || { fail "$course: build exit $rc: $stderr"; return; }
  [ "$stdout" = "$out" ] || fail "$course: build printed [$stdout], not the package path"
  expect_contains "$course build" "$stderr" "Package created successfully"
  local line
  for line in "${build_says[@]}"; do
    expect_contains "$course build" "$stderr" "$line"
  done
  [ -x "$out" ] || { fail "$course: no executable package"; return; }

  # Inspect.
  local report
  rc=0
  report="$("$cli" inspect "$out" 2>"$work/err")" || rc=$?
  [ "$rc" -eq 0 ] || fail "$course: inspect exit $rc: $(cat "$work/err")"
  expect_contains "$course inspect" "$report" "Title:              $title"
  expect_contains "$course inspect" "$report" "Days between parts: 1"
  expect_contains "$course inspect" "$report" "Brand check:        passed"
  expect_contains "$course inspect" "$report" "Checksum:           passed"
  expect_contains "$course inspect" "$report" "Result:             sound package"
  local id
  id="$(sed -n 's/^Package id: *//p' <<<"$report")"
  [ -n "$id" ] || { fail "$course: no package id"; return; }

  # Extract.
  "$cli" extract "$out" "$work/extract/$course" 2>"$work/err" || fail "$course: extract: $(cat "$work/err")"
  [ "$(cat "$work/extract/$course/PackageIndex3.html")" = "DummyFile" ] || fail "$course: extract lost PackageIndex3.html"

  # Run the package with its acceptance on record, so no question is asked.
  local home="$work/home-$course" tmp="$work/tmp-$course" runtime="$work/runtime-$course"
  mkdir -p "$home/.config/Kestravale" "$tmp" "$runtime"
  chmod 700 "$runtime"
  printf '[LU]\nTerms%s=%s\n' "$id" "$acceptance" >"$home/.config/Kestravale/$title.conf"
  env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME HOME="$home" TMPDIR="$tmp" \
    XDG_RUNTIME_DIR="$runtime" "$out" >"$work/run-$course.log" 2>&1 &
  package_pid=$!

  local contents="" waited=0
  while [ "$waited" -lt 900 ]; do
    contents="$(cat "$tmp"/Package*/PackageIndex2.html 2>/dev/null || true)"
    case "$contents" in *"</HTML>"*) break ;; esac
    kill -0 "$package_pid" 2>/dev/null || break
    sleep 0.1
    waited=$((waited + 1))
  done
  case "$contents" in
    *"</HTML>"*) ;;
    *) fail "$course: the package wrote no contents page"; cat "$work/run-$course.log" >&2 ;;
  esac

  local k=0 name
  for name in "${parts[@]}"; do
    k=$((k + 1))
    if [ "$k" -le 3 ]; then
      expect_contains "$course part $k" "$contents" "style='color:#0000ff'>$name</a><BR><BR>"
    elif [ "$k" -eq 4 ]; then
      expect_contains "$course part 4" "$contents" "<font style='color:#808080'>$name</font> - will be available tomorrow<BR><BR>"
    else
      expect_contains "$course part $k" "$contents" "<font style='color:#808080'>$name</font> - will be available in $((k - 3)) days time<BR><BR>"
    fi
  done
  local rows
  rows="$(grep -o '<BR><BR>' <<<"$contents" | wc -l)"
  [ "$rows" -eq "${#parts[@]}" ] || fail "$course: the contents page lists $rows parts, not ${#parts[@]}"

  local picture
  for picture in "${pictures[@]}"; do
    cmp -s "$src/$picture" "$(echo "$tmp"/Package*/)$picture" || fail "$course: $picture was not written out as it is"
  done

  if [ -n "${KV_SCREENSHOT_DIR:-}" ] && command -v import >/dev/null; then
    sleep 3 # let the page paint
    mkdir -p "$KV_SCREENSHOT_DIR"
    import -window root "$KV_SCREENSHOT_DIR/package-$course.png" || true
  fi

  # Close it: the viewer ends through its normal exit on SIGTERM.
  kill -TERM "$package_pid" 2>/dev/null || true
  waited=0
  while kill -0 "$package_pid" 2>/dev/null && [ "$waited" -lt 300 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  rc=0
  wait "$package_pid" || rc=$?
  package_pid=""
  [ "$rc" -eq 0 ] || fail "$course: the package ended with exit code $rc"
  local left
  left="$(ls -A "$tmp")"
  [ -z "$left" ] || fail "$course: left in TMPDIR: $left"
  echo "ok: $course"
}

courses="$examples"
pictures=(course-road.gif file-kinds.png)
run_course article-course "Coursewright Basics" \
  "Getting Started" "Writing Articles" "Hard Wrapped Text" "04 Pages And Pictures" "Markdown Articles" \
  "Building And Sharing"
pictures=()
run_course single-file-course "Single File Course" "Part 1" "Part 2" "Part 3" "Part 4" "Part 5"

# Pictures as they come from a camera or the web, shown by a Markdown page,
# in a folder that also holds what an editor and a desktop leave behind.
courses="$work/made"
mkdir -p "$courses/picture-course/.git"
(
  cd "$courses/picture-course"
  convert -size 40x30 xc:'#2e7d32' road.png
  # A 1 by 1 lossless WebP.
  base64 -d <<<'UklGRhoAAABXRUJQVlA4TA0AAAAvAAAAEAcQERGIiP4HAA==' >leaf.webp
  printf '# Garden Pictures\n\nThe road: ![road](road.png)\n\nA leaf: ![leaf](leaf.webp)\n' >01_garden-pictures.md
  printf 'ref: refs/heads/main\n' >.git/HEAD
  printf 'desktop' >.DS_Store
  printf 'old' >01_garden-pictures.md~
)
pictures=(leaf.webp road.png)
build_says=('Skipped ".DS_Store" (hidden file)' 'Skipped "01_garden-pictures.md~" (editor backup)')
run_course picture-course "Garden Pictures" "Garden Pictures"
pictures=()
build_says=()

# Folders the real program must refuse: message, non-zero exit, no package.
refuse() { # label message-part setup-command...
  local label="$1" message="$2"
  shift 2
  local folder="$work/refuse/$label" out="$work/refused/$label"
  mkdir -p "$folder" "$out"
  (cd "$folder" && "$@")
  local rc=0
  "$cli" build "$folder" --name Refused -o "$out/package.run" >"$work/out.txt" 2>"$work/err" || rc=$?
  [ "$rc" -ne 0 ] || fail "refuse $label: exit code 0"
  expect_contains "refuse $label" "$(cat "$work/err")" "$message"
  [ -z "$(ls -A "$out")" ] || fail "refuse $label: wrote $(ls -A "$out")"
  [ ! -s "$work/out.txt" ] || fail "refuse $label: printed $(cat "$work/out.txt")"
  echo "ok: refuses $label"
}
long_name="$(printf 'n%.0s' $(seq 87)).txt"
refuse no-file "Please select the files to be included in the package" true
refuse pdf 'File "notes.pdf" is not a supported file type' sh -c 'echo text > a.txt; echo pdf > notes.pdf'
refuse long-name "is too long (max 89 characters for a .txt file)" sh -c "echo text > a.txt; echo text > $long_name"
[ ! -e "$work/refuse/no-file/BrackenloomSettings.dat" ] || fail "refuse no-file: settings written"

"$cli" --help | grep -q "^Usage: coursewright-cli build FOLDER" || fail "--help"
"$cli" --version | grep -q "^coursewright-cli [0-9]" || fail "--version"
rc=0
"$cli" frobnicate 2>/dev/null || rc=$?
[ "$rc" -eq 2 ] || fail "an unknown command gave exit code $rc, not 2"

# Refused command lines: exit code 2 and one line that names the program.
refuse_line() { # label args...
  local label="$1" rc=0 err
  shift
  err="$("$cli" "$@" 2>&1 >/dev/null)" || rc=$?
  [ "$rc" -eq 2 ] || fail "$label: exit code $rc, not 2"
  [ "$(wc -l <<<"$err")" -eq 1 ] && [[ $err == "coursewright-cli: "* ]] || fail "$label: [$err]"
}
refuse_line "-o -" build "$examples/single-file-course" -o -
refuse_line "--output=-" build "$examples/single-file-course" --output=-
refuse_line "unknown command" frobnicate

# On a terminal the build tells its progress and success; --quiet silences
# both and still prints the package's path.
mkdir -p "$work/quiet"
cp -r "$examples/single-file-course" "$work/quiet/course"
for quiet in "" --quiet; do
  rm -f "$work/quiet/q.exe"
  # script gives the build a terminal on both streams.
  told="$(script -qec "$(printf '%q ' "$cli" build "$work/quiet/course" --name Quiet --output "$work/quiet/q.exe" $quiet)" /dev/null | tr -d '\r')"
  [ -x "$work/quiet/q.exe" ] || fail "build ${quiet:-without --quiet} wrote no package"
  if [ -n "$quiet" ]; then
    [ "$told" = "$work/quiet/q.exe" ] || fail "--quiet printed [$told]"
  else
    expect_contains "progress" "$told" "Gathering 1 file..."
    expect_contains "success" "$told" "Package created successfully"
  fi
done

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "end_to_end: all passed"
