#!/usr/bin/env bash
# Takes the pictures of the modern layout in the package's own window: the
# contents page, a .txt article, a .md article and the help page, on screens
# 400, 1366 and 1920 px wide, light and with a dark preference, each in the
# window as openbox maximises it on a virtual display of that width. They go
# to docs/screenshots/window-modern-<page>-<width>[-dark].png beside the
# pictures headless Chromium takes (tests/convert/modern_layout_test.py).
#
#   make_window_screenshots.sh BUILD_DIR [OUTPUT_DIR]
#
# The course has three parts two days apart, accepted two days ago: two are
# open (the .txt and the .md article) and the contents page dates the third.
# A dark preference is the one a dark desktop gives the engine, through its
# Chromium switch (blink-settings=preferredColorScheme=0, which Qt 6.4's
# engine honours), with the toolkit's own colours dark to match.
set -euo pipefail
build="$(cd "$1" && pwd)"
repo="$(cd "$(dirname "$0")/../.." && pwd)"
out="${2:-$repo/docs/screenshots}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
cli="$build/bin/coursewright-cli"

if [ -z "${KV_SHOTS_SCREEN:-}" ]; then
  work="$(mktemp -d "${TMPDIR:-/tmp}/kv-window-shots.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
  course="$work/course"
  mkdir -p "$course"
  cat >"$course/01_why_prune.txt" <<'EOF'
Why prune at all? A tree left alone grows a thicket of weak shoots that shade each other.

Cut in late winter, when the buds are still closed: the wounds heal fast and you can see the shape of the tree. See https://www.rhs.org.uk/plants/types/fruit-trees/pruning for the long version.

A long word to try the column: Donaudampfschifffahrtselektrizitätenhauptbetriebswerkbauunterbeamtengesellschaft.

גיזום עצי פרי מתבצע בסוף החורף.
EOF
  cat >"$course/02_tools.md" <<'EOF'
# Tools

You need three things:

- sharp **bypass** shears
- a pruning saw for anything thicker than a thumb
- gloves, see http://gloves.example/fit_and_size.

> Clean the blades between trees.

```
shears -> saw -> loppers
```

Next: [the first cuts](03_first_cuts.txt).
EOF
  printf 'Start with the dead wood.\n\nThen the crossing branches.\n' >"$course/03_first_cuts.txt"
  HOME="$work/author" XDG_CONFIG_HOME="$work/author/.config" "$cli" build "$course" --fresh --layout modern \
    --name "Orchard Basics" --days 2 --ad-title "Shears for sale" --ad-text "Forged steel, sharpened by hand." \
    --ad-link-text "Show Me The Details" --ad-link shop.example -o "$work/orchard.run" >/dev/null 2>"$work/build.log" ||
    { cat "$work/build.log" >&2; exit 1; }
  id="$(HOME="$work/author" "$cli" inspect "$work/orchard.run" | sed -n 's/^Package id: *//p')"
  for width in 400 1366 1920; do
    case "$width" in 400) height=800 ;; 1366) height=768 ;; *) height=1080 ;; esac
    KV_SHOTS_SCREEN="$width" KV_SHOTS_PACKAGE="$work/orchard.run" KV_SHOTS_ID="$id" \
      "$repo/tests/viewer/run_with_display.sh" -s "-screen 0 ${width}x${height}x24 -nolisten tcp" \
      bash "$0" "$build" "$out"
  done
  ls -l "$out"/window-modern-*.png
  exit 0
fi

# On the display of one width: every page, light then dark.
width="$KV_SHOTS_SCREEN"
package="$KV_SHOTS_PACKAGE"
wm="" pid=""
finish() {
  local rc=$?
  [ "$rc" -eq 0 ] || cat "$HOME"/package-*.log >&2 2>/dev/null || true
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
}
trap finish EXIT
wait_for() { # condition seconds
  local end=$((SECONDS + $2))
  until eval "$1"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.2
  done
}
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
wait_for 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' 20 ||
  { echo "openbox did not start" >&2; exit 1; }

title="Orchard Basics"
windows() { xdotool search --onlyvisible --name "$title" 2>/dev/null || true; }
shot() { # name: the whole screen, the window's frame with it
  sleep 2 # the page paints
  import -window root "$out/window-modern-$1-$width$suffix.png"
}
# Found again each time: the toolkit may make the window anew once the
# engine's surface comes.
key() {
  window="$(windows | head -n 1)"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key --window "$window" "$@"
  sleep 1.5
}

for scheme in light dark; do
  suffix="" flags=""
  if [ "$scheme" = dark ]; then
    suffix="-dark"
    flags="--blink-settings=preferredColorScheme=0"
  fi
  mkdir -p "$HOME/.config/Kestravale"
  printf '[LU]\nTerms%s=%d\n' "$KV_SHOTS_ID" "$(($(date +%s) - 2 * 86400 - 60))" \
    >"$HOME/.config/Kestravale/$title.conf"
  QTWEBENGINE_CHROMIUM_FLAGS="$flags" \
    "$package" >"$HOME/package-$scheme.log" 2>&1 &
  pid=$!
  wait_for '[ -n "$(windows)" ]' 120 || { echo "no window at $width px ($scheme)" >&2; exit 1; }
  window="$(windows | head -n 1)"
  wait_for 'xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT' 20 || true
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  shot contents
  key Tab Return
  shot article-txt
  key alt+Home
  key Tab Tab Return
  shot article-md
  key F1
  shot help
  # As the frame's close button does: a key pressed while the window goes
  # would stay down in the server (xdotool types into a focused window
  # through XTEST) and close the next start at once.
  "$build/tests/viewer/kv_close_window" "$(windows | head -n 1)"
  wait_for '! kill -0 "$pid" 2>/dev/null' 30 || kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
done
