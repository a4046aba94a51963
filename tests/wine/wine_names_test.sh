#!/usr/bin/env bash
# Course names under wine64, one row per kind of name: a course whose parts
# have names every system can hold (letters outside ASCII, "&", "%", "#",
# "'", "+", brackets, names that only begin like a device) is built for
# Windows and opened as a reader would; the stand-in browser asks for every
# part of its contents page and each answers 200 with its own text. Every
# name Windows cannot hold is refused at build time, naming the file, for
# both kinds of package. The same course's Linux package keeps the titles.
#
#   wine_names_test.sh COURSEWRIGHT_CLI PART_READER
set -euo pipefail
cli="$1" reader="$2"

# shellcheck source=tests/support/program_run.sh
source "$(dirname "$0")/../support/program_run.sh"

wine="${KV_WINE64:-$(command -v wine64 || echo /usr/lib/wine/wine64)}"
wineserver="$(command -v wineserver64 || command -v wineserver || true)"
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver64

work="$(mktemp -d "$HOME/wine-names.XXXXXX")"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
finish() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap finish EXIT

echo "== names Windows cannot hold are refused by the file's name, for both kinds"
# row: file name | what the message says of it
refused_rows=(
  'Part 1: Intro.txt=>File "Part 1: Intro.txt" becomes the page "Part 1: Intro.html"'
  'Why prune?.txt=>File "Why prune?.txt" becomes the page "Why Prune?.html"'
  'A*b.txt=>File "A*b.txt" becomes the page "A*b.html"'
  '01_a"b.txt=>File "01_a"b.txt" becomes the page "A"b.html"'
  'a<b>.htm=>The name of file "a<b>.htm" cannot be used on Windows'
  'a|b.htm=>The name of file "a|b.htm" cannot be used on Windows'
  'a\b.htm=>The name of file "a\b.htm" cannot be used on Windows'
  $'tab\there.htm=>cannot be used on Windows: it holds a control character'
  'con.htm=>The name of file "con.htm" cannot be used on Windows: "CON" is the name of a device'
  'Prn.txt=>File "Prn.txt" becomes the page "Prn.html"'
  'aux.md=>File "aux.md" becomes the page "Aux.html"'
  'nul.jpg=>The name of file "nul.jpg" cannot be used on Windows'
  'COM1.htm=>"COM1" is the name of a device'
  'lpt9.gif=>"LPT9" is the name of a device'
  'page.htm.=>File "page.htm." is not a supported file type'
  'page.htm =>File "page.htm " is not a supported file type'
)
n=0
for row in "${refused_rows[@]}"; do
  name="${row%%=>*}" said="${row#*=>}"
  n=$((n + 1))
  folder="$work/refused-$n"
  mkdir -p "$folder"
  printf 'A page.\n' > "$folder/intro.htm"
  printf 'Some text.\n' > "$folder/$name"
  for platform in windows linux; do
    status=0
    "$cli" build "$folder" --fresh --platform "$platform" --name "Names" --quiet -o "$work/refused-$n.pkg" \
      > /dev/null 2> "$work/err" || status=$?
    [ "$status" -eq 1 ] || fail "[$name] for $platform: exit code $status, not 1"
    grep -qF -- "$said" "$work/err" || fail "[$name] for $platform: the message does not say [$said]: $(cat "$work/err")"
    [ ! -e "$work/refused-$n.pkg" ] || fail "[$name] for $platform: a package was written"
  done
done
# Two names that differ only in letter case.
mkdir -p "$work/twins"
printf 'One.\n' > "$work/twins/a.htm"
printf 'Two.\n' > "$work/twins/A.htm"
status=0
"$cli" build "$work/twins" --fresh --platform windows --name "Names" --quiet -o "$work/twins.exe" \
  > /dev/null 2> "$work/err" || status=$?
[ "$status" -eq 1 ] || fail "a.htm beside A.htm: exit code $status"
grep -qF 'Windows takes file "a.htm" and file "A.htm" for one file' "$work/err" ||
  fail "a.htm beside A.htm: $(cat "$work/err")"

echo "== names every system holds: the Windows package opens every part"
course="$work/course"
mkdir -p "$course"
# row, in course order: file | title in the contents list | the text its page must show
part_rows=(
  $'01_caf\xc3\xa9 & cr\xc3\xa8me.txt|Caf\xc3\xa9 &amp; Cr\xc3\xa8me|first part text'
  $'02_\xc3\xbcber \xce\xa9mega.md|\xc3\xbcber \xce\xa9mega|second part text'
  "03 Pruning (Roses) 100%.htm|03 Pruning (Roses) 100%|third part text"
  "04 it's #1; +more.html|04 it's #1; +more|fourth part text"
  "com10.htm|com10|fifth part text"
  "CON-tents.htm|CON-tents|sixth part text"
  "x  two  spaces.htm|x  two  spaces|seventh part text"
)
for row in "${part_rows[@]}"; do
  IFS='|' read -r file title text <<< "$row"
  case "$file" in
    *.htm|*.html) printf '<html><body><p>%s</p></body></html>\n' "$text" > "$course/$file" ;;
    *) printf '%s\n' "$text" > "$course/$file" ;;
  esac
done
"$cli" build "$course" --fresh --platform windows --name "Names Course" --days 0 --quiet -o "$work/names.exe" \
  > /dev/null 2> "$work/err" || fail "the Windows build failed: $(cat "$work/err")"
"$cli" build "$course" --fresh --name "Names Course" --days 0 --quiet -o "$work/names.run" \
  > /dev/null 2> "$work/err" || fail "the Linux build failed: $(cat "$work/err")"
entries() { "$cli" inspect "$1" | sed -n '/offset  *size  name/,/^Names on Windows/p' | sed 's/^ *[0-9]* *[0-9]*  //'; }
[ "$(entries "$work/names.exe")" = "$(entries "$work/names.run")" ] ||
  fail "the Linux package stores other names: $(entries "$work/names.run")"
"$cli" inspect "$work/names.exe" | grep -q '^Names on Windows:   every name can be written' ||
  fail "inspect doubts the names: $("$cli" inspect "$work/names.exe")"

"$wine" wineboot --init >/dev/null 2>&1 || true
"$wine" reg add 'HKCR\.html' /ve /t REG_SZ /d htmlfile /f >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /t REG_SZ /d "$reader" /f >/dev/null 2>&1

"$wine" "$work/names.exe" > "$work/package.out" 2> "$work/package.err" &
pid=$!
wait_for 'box="$(xdotool search --name "^Names Course\$" 2>/dev/null | head -n 1)"; [ -n "$box" ]' 60 ||
  fail "no disclaimer box: $(cat "$work/package.err")"
xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
xdotool key --window "$box" y 2>/dev/null
wait_for '[ -f "$HOME/parts.log" ] && grep -q "^closed:" "$HOME/parts.log"' 90 ||
  fail "the course did not open: $(cat "$HOME/parts.log" 2>/dev/null) $(cat "$work/package.err")"
wait_for '! kill -0 "$pid" 2>/dev/null' 30 || fail "the package did not end after the course was closed"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "the package ended with exit code $status: $(cat "$work/package.err")"

[ "$(grep -c $'\t' "$HOME/parts.log")" -eq "${#part_rows[@]}" ] ||
  fail "the contents page does not link every part: $(cat "$HOME/parts.log")"
n=0
for row in "${part_rows[@]}"; do
  IFS='|' read -r file title text <<< "$row"
  n=$((n + 1))
  grep -qF ">$title</a>" "$HOME/contents.html" || fail "[$file]: the contents page does not list [$title]"
  line="$(sed -n "${n}p" "$HOME/parts.log")"
  case "$line" in *$'\t'"HTTP/1.1 200"*) ;; *) fail "[$file]: part $n answered [$line]" ;; esac
  grep -qF "$text" "$HOME/part-$n.html" || fail "[$file]: part $n does not show its text"
done
echo "PASS"
