#!/usr/bin/env bash
# Remakes the pictures of docs/authoring.md from a real run of its commands
# under the virtual display: the terms of use, the contents page, the first
# article, and the page with the picture in the preview build; and for
# docs/reading.md the course in its window and in the browser.
#
#   make_screenshots.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
repo="$(cd "$(dirname "$0")/../.." && pwd)"
shots="$(mktemp -d "${TMPDIR:-/tmp}/kv-doc-shots.XXXXXX")"
trap 'rm -rf "$shots"' EXIT

KV_DOC_TABS="1 3" KV_DOC_SHOTS="$shots" "$repo/tests/viewer/run_with_display.sh" \
  bash "$repo/tests/docs/run_doc_commands.sh" "$build/bin/coursewright-cli" "$repo/examples" \
  "$repo/docs/authoring.md" "$repo/docs/reading.md"

# Small pictures: the part of the screen that holds the page, fewer colours.
keep() { # screenshot picture height
  convert "$shots/$1.png" -crop "1280x$3+0+0" +repage -resize 800x -colors 64 "PNG8:$repo/docs/$2.png"
}
keep authoring-1-terms first-course-terms 600
keep authoring-1-contents first-course-contents 450
keep authoring-1-article first-course-article 490
keep authoring-2-article first-course-picture 640
keep reading-1-contents reading-window 560
convert "$shots/browser-contents.png" -resize 800x -colors 64 "PNG8:$repo/docs/reading-browser.png"
ls -l "$repo"/docs/first-course-*.png "$repo"/docs/reading-*.png
