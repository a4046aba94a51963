#!/usr/bin/env bash
# The main job on the shipped example courses: coursewright-cli builds each
# course of examples/ into a package, the packages' paths are printed, and
# where a display is available the first package is opened.
#
# Usage: run-examples-job.sh [BUILD_DIR]   (default: build/ of the checkout)
# The courses are copied first: a build keeps its settings file in the
# course folder, and the checkout stays clean.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
cli="$build/bin/coursewright-cli"
if [ ! -x "$cli" ]; then
  echo "run-examples-job: $cli is missing; build the project first (scripts/build.sh)" >&2
  exit 1
fi

work="$build/examples"
rm -rf "$work/courses"
mkdir -p "$work/courses" "$work/packages"
cp -r "$here/examples/article-course" "$here/examples/single-file-course" "$work/courses/"

packages=()
build_course() { # folder package-name options...
  local folder="$1" name="$2"
  shift 2
  local package
  package="$("$cli" build "$work/courses/$folder" -o "$work/packages/$name" "$@")"
  packages+=("$package")
}

basics=(--name "Coursewright Basics" --days 1
  --site-name "Coursewright" --site-link "http://example.com/"
  --ad-title "Make Your Own Course"
  --ad-text "Put your articles in a folder and run coursewright, or coursewright-cli build FOLDER."
  --ad-link-text "Show Me The Details" --ad-link "http://example.com/")
build_course article-course coursewright-basics.run "${basics[@]}"
build_course single-file-course single-file-course.run \
  --name "Single File Course" --days 1 --your-name "The Coursewright Team"
# The same course for Windows readers, when this builder carries the
# Windows stub (a build configured with -DKV_WINDOWS_STUB=OFF does not).
if windows="$("$cli" build "$work/courses/article-course" \
    --platform windows -o "$work/packages/coursewright-basics.exe" --quiet "${basics[@]}" 2>"$work/windows.err")"; then
  packages+=("$windows")
else
  echo "No Windows package: $(cat "$work/windows.err")"
fi
rm -f "$work/windows.err"

echo
echo "Course packages (each one program file; run it to read the course):"
for package in "${packages[@]}"; do
  echo "  $package"
done
echo "Look inside one with: $cli inspect ${packages[0]}"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${KV_NO_OPEN:-}" ]; then
  nohup "${packages[0]}" >/dev/null 2>&1 &
  echo "Opened ${packages[0]} (it asks once for its terms of use; close its window to end it)."
else
  echo "No display here: start a package from a desktop session to read it."
fi
