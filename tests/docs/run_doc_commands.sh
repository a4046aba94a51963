#!/usr/bin/env bash
# Runs every command of the user documentation as a reader of it would:
# the ```sh blocks of each page, in order, in one shell per page, in a fresh
# folder with its own HOME, XDG folders and TMPDIR, with the built
# coursewright-cli first on PATH. Blocks that only show output are ```text and are not run.
#
# A package that a page starts opens its real window on the virtual display.
# A stand-in reader answers it: Yes to the terms of use, then, once the
# contents page is written, Ctrl+W (after KV_DOC_TABS Tab presses and Return,
# when set for that start). The desktop's handler is a stand-in that only
# records the addresses it is given. After each page no Package folder may be
# left in TMPDIR.
#
#   run_doc_commands.sh COURSEWRIGHT_CLI EXAMPLES_DIR PAGE...   (needs DISPLAY)
#
# A file PAGE-without-.md.setup.sh beside this script, when there is one,
# runs first in the page's folder (reading.md gets a package to open there).
# KV_DOC_SHOTS=DIR keeps a screenshot of each screen the reader meets, as
# DIR/<page>-<start>-<screen>.png.
set -euo pipefail

cli="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
examples="$(cd "$2" && pwd)"
shift 2
here="$(cd "$(dirname "$0")" && pwd)"
[ -n "${DISPLAY:-}" ] || { echo "run_doc_commands: no DISPLAY (run under xvfb-run)" >&2; exit 1; }

base="$(mktemp -d "${TMPDIR:-/tmp}/kv-doc-commands.XXXXXX")"
reader_pid=""
finish() {
  [ -n "$reader_pid" ] && kill "$reader_pid" 2>/dev/null
  rm -rf "$base"
}
trap finish EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The ```sh blocks of a page as one script; each block says where it starts.
extract_commands() { # page
  awk -v page="$(basename "$1")" '
    /^```sh[[:space:]]*$/ { inside = 1; printf "echo \"== %s, line %d\"\n", page, NR + 1; next }
    /^```/ && inside { inside = 0; next }
    inside { print }
  ' "$1"
}

visible_windows() { xdotool search --onlyvisible --name '.' 2>/dev/null || true; }

shot() { # name
  [ -n "${KV_DOC_SHOTS:-}" ] || return 0
  mkdir -p "$KV_DOC_SHOTS"
  import -window root "$KV_DOC_SHOTS/$1.png" 2>/dev/null || true
}

# The reader: answers each package that opens on the display, one at a time.
reader() { # page-name tmpdir
  local page="$1" tmp="$2" start=0 handled="" closed_at=0 tabs
  read -r -a tabs <<<"${KV_DOC_TABS:-}"
  while :; do
    local windows count folder
    windows="$(visible_windows)"
    count="$(grep -c . <<<"$windows" || true)"
    folder="$(compgen -G "$tmp/Package*" | head -n 1 || true)"
    if [ "$count" -ge 2 ] && [ -z "$folder" ]; then
      sleep 1
      shot "$page-$((start + 1))-terms"
      xdotool key y
      sleep 1
    elif [ "$count" -eq 1 ] && [ -n "$folder" ] && [ -f "$folder/PackageIndex2.html" ] &&
         [ "$folder" != "$handled" ]; then
      handled="$folder"
      start=$((start + 1))
      local window
      window="$(head -n 1 <<<"$windows")"
      sleep 3 # the page paints
      shot "$page-$start-contents"
      xdotool mousemove --window "$window" 600 400 2>/dev/null || true
      xdotool windowfocus --sync "$window" 2>/dev/null || true
      local presses="${tabs[$((start - 1))]:-0}"
      if [ "$presses" -gt 0 ]; then
        local i
        for ((i = 0; i < presses; i++)); do xdotool key Tab; done
        xdotool key Return
        sleep 2
        shot "$page-$start-article"
      fi
      xdotool key ctrl+w
      closed_at=$SECONDS
    elif [ -n "$folder" ] && [ "$folder" = "$handled" ] && [ "$count" -ge 1 ] &&
         [ $((SECONDS - closed_at)) -ge 5 ]; then
      # A key lost under load: ask again, and at last end the package as
      # a logout would (SIGTERM to the launcher, the window's parent).
      local window
      window="$(head -n 1 <<<"$windows")"
      if [ $((SECONDS - closed_at)) -ge 30 ]; then
        local viewer launcher
        viewer="$(xdotool getwindowpid "$window" 2>/dev/null || true)"
        launcher="$(ps -o ppid= -p "$viewer" 2>/dev/null | tr -d ' ' || true)"
        [ -z "$launcher" ] || kill -TERM "$launcher" 2>/dev/null || true
        closed_at=$SECONDS
      else
        xdotool windowfocus --sync "$window" 2>/dev/null || true
        xdotool key ctrl+w
        sleep 4
      fi
    fi
    sleep 0.2
  done
}

# The desktop's handler and the reader's browser in one stand-in. A web
# address is only recorded. The page that browser mode opens the browser on
# is read as a browser would: the terms accepted when asked, the contents
# page fetched, then "Close course" pressed. It answers at once, as a
# browser that starts does, and talks to the course in the background.
make_browser() { # path log
  cat >"$1" <<EOF
#!/bin/sh
printf '%s\\n' "\$*" >> '$2'
case "\$1" in http://*|https://*) exit 0 ;; esac
page="\${1#file://}"
course="\$(grep -o 'http://127[.][0-9.]*:[0-9]*/[A-Za-z0-9_-]*/' "\$page" | head -n 1)"
[ -n "\$course" ] || exit 1
(
  for i in \$(seq 300); do
    body="\$(curl -s -L "\$course")"
    case "\$body" in
      *kv-course-bar*) break ;;
      *'action="-/accept"'*) curl -s -o /dev/null -X POST "\${course}-/accept" ;;
    esac
    sleep 0.1
  done
  printf '%s\\n' "\$body" > '$2.contents'
  if [ -n "\${KV_DOC_SHOTS:-}" ]; then
    chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=1100,560 \\
      --user-data-dir="\$(dirname '$2')/chromium" --screenshot="\$KV_DOC_SHOTS/browser-contents.png" \\
      "\$course" >/dev/null 2>&1 || true
  fi
  curl -s -o /dev/null -X POST "\${course}-/close"
) >/dev/null 2>&1 &
exit 0
EOF
  chmod +x "$1"
}

for page in "$@"; do
  name="$(basename "$page" .md)"
  root="$base/$name"
  home="$root/home"
  mkdir -p "$home" "$root/tmp" "$root/run" "$root/work" "$root/stand-ins"
  ln -s "$cli" "$root/stand-ins/coursewright-cli"
  chmod 700 "$root/run"
  make_browser "$root/stand-ins/xdg-open" "$root/handed-out.log"

  script="$root/commands.sh"
  {
    echo "set -euo pipefail"
    [ ! -f "$here/$name.setup.sh" ] || echo "source '$here/$name.setup.sh' '$examples' >/dev/null"
    extract_commands "$page"
  } >"$script"
  blocks="$(grep -c '^echo "== ' "$script" || true)"
  [ "$blocks" -gt 0 ] || fail "$page: no sh block"

  reader "$name" "$root/tmp" &
  reader_pid=$!
  rc=0
  (
    cd "$root/work"
    env -i PATH="$root/stand-ins:/usr/local/bin:/usr/bin:/bin" DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" \
      HOME="$home" TMPDIR="$root/tmp" XDG_RUNTIME_DIR="$root/run" \
      XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
      QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-xcb}" LANG=C.UTF-8 KV_DOC_SHOTS="${KV_DOC_SHOTS:-}" \
      timeout 600 bash "$script"
  ) >"$root/output.log" 2>&1 || rc=$?
  kill "$reader_pid" 2>/dev/null || true
  wait "$reader_pid" 2>/dev/null || true
  reader_pid=""
  if [ "$rc" -ne 0 ]; then
    fail "$page: the commands ended with exit code $rc"
    cat "$root/output.log" >&2
  else
    echo "ok: $page ($blocks blocks)"
  fi
  # Each time the course was opened in the browser, the stand-in must have
  # reached its contents page, with the list of parts in it.
  if grep -qv '^https\?://' "$root/handed-out.log" 2>/dev/null; then
    if grep -q 'kv-course-bar' "$root/handed-out.log.contents" 2>/dev/null &&
       grep -q "style='color:#0000ff'>" "$root/handed-out.log.contents"; then
      echo "ok: $page: the course in the browser showed its contents page"
    else
      fail "$page: the course in the browser never showed its contents page"
    fi
  fi
  left="$(ls -A "$root/tmp")"
  [ -z "$left" ] || fail "$page: left in TMPDIR: $left"
done

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "PASS"
