#!/usr/bin/env bash
# A package on a Debian 11 machine (glibc 2.31, no Qt at all): a minimal
# root made by debootstrap, the package copied in and run there. The static
# launcher starts there; the window program cannot (its libraries are
# missing), and the reader gets one plain sentence and no loader message;
# nothing is left in TMPDIR. A stand-in browser (bash and /dev/tcp:
# stand_in_browser.sh) then reads the course there in browser mode: brand
# check, disclaimer, extraction, contents rows, acceptance record and
# clean-up.
#
# Usage: bullseye_test.sh COURSEWRIGHT_CLI EXAMPLES_DIR CACHE_DIR
# CACHE_DIR keeps the root as a tarball, so a second run needs no
# debootstrap. Needs root, debootstrap, unshare and Debian's archive
# (KV_DEBIAN_MIRROR, default deb.debian.org).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
cli="$1"
examples="$2"
cache="$3"
mirror="${KV_DEBIAN_MIRROR:-http://deb.debian.org/debian}"

die() { echo "FAIL: $*" >&2; exit 1; }
# shellcheck source=tests/support/debian_root.sh
source "$(dirname "$0")/../support/debian_root.sh"
[ "$(id -u)" -eq 0 ] || die "needs root (debootstrap and chroot)"
for tool in debootstrap chroot unshare tar; do
  command -v "$tool" >/dev/null || die "$tool is missing (scripts/setup-deps.sh installs debootstrap)"
done

mkdir -p "$cache"
cache="$(realpath "$cache")"
tarball="$cache/bullseye-minbase.tar.gz"
work="$(mktemp -d "$cache/run.XXXXXX")"
root="$work/root"
# The root's /proc is mounted in a mount namespace of its own (unshare),
# so nothing stays mounted when the run ends.
trap 'rm -rf --one-file-system "$work"' EXIT

unpack_debian_root bullseye "$tarball" "$root" "$work" "$mirror" || die "debootstrap failed"
cp -r "$examples/article-course" "$work/course"
"$cli" build "$work/course" --name "Coursewright Basics" --days 1 -q -o "$root/opt/course.run" > /dev/null ||
  die "the build failed"
mkdir -p "$root/home/reader/tmp"

# Runs a command in the root as a reader would, with a fresh TMPDIR and no
# display unless one is named.
in_root() {
  unshare --mount --pid --fork --mount-proc="$root/proc" \
    chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/home/reader TMPDIR=/home/reader/tmp LANG=C.UTF-8 "$@"
}
temp_empty() { [ -z "$(ls -A "$root/home/reader/tmp")" ]; }

echo "== the root is Debian 11 without Qt"
libc="$(in_root ldd --version)"
grep -q '^ldd .* 2\.31$' <<<"$libc" || die "the root's C library is not glibc 2.31: $libc"
! compgen -G "$root/usr/lib/x86_64-linux-gnu/libQt*" > /dev/null || die "the root holds Qt"

# One plain sentence: one line saying what the course needs.
plain_sentence() { [ "$(wc -l < "$1")" -eq 1 ] && grep -qE '^[A-Z].* needs .*\.$' "$1"; }

echo "== no display: one sentence, exit 1"
rc=0
in_root /opt/course.run > "$work/none.out" 2> "$work/none.err" || rc=$?
[ "$rc" -eq 1 ] || die "exit code $rc: $(cat "$work/none.err")"
plain_sentence "$work/none.err" || die "not one plain sentence: $(cat "$work/none.err")"
temp_empty || die "left in TMPDIR: $(ls -A "$root/home/reader/tmp")"

echo "== a display but no Qt: the window program cannot load, and the reader does not see why"
rc=0
in_root DISPLAY=:0 /opt/course.run > "$work/display.out" 2> "$work/display.err" || rc=$?
[ "$rc" -eq 1 ] || die "exit code $rc: $(cat "$work/display.err")"
plain_sentence "$work/display.err" || die "not one plain sentence: $(cat "$work/display.err")"
! grep -q 'error while loading' "$work/display.err" || die "the loader's message reached the reader"
temp_empty || die "left in TMPDIR: $(ls -A "$root/home/reader/tmp")"

echo "== LOFTMERE_VIEW=window: says why the window cannot open"
rc=0
in_root DISPLAY=:0 LOFTMERE_VIEW=window /opt/course.run > "$work/window.out" 2> "$work/window.err" || rc=$?
[ "$rc" -eq 1 ] || die "exit code $rc: $(cat "$work/window.err")"
grep -qx 'The course window could not be opened: .*error while loading shared libraries: .*' "$work/window.err" ||
  die "not the window sentence: $(cat "$work/window.err")"
temp_empty || die "left in TMPDIR: $(ls -A "$root/home/reader/tmp")"

echo "== browser mode with a stand-in browser"
{
  install -m 0755 "$here/stand_in_browser.sh" "$root/usr/local/bin/xdg-open"
  rc=0
  in_root PATH=/usr/local/bin:/usr/bin:/bin timeout 120 /opt/course.run > "$work/browser.out" 2> "$work/browser.err" || rc=$?
  log="$(cat "$root/home/reader/browser.log" 2>/dev/null || true)"
  [ "$rc" -eq 0 ] || die "exit code $rc in browser mode: $(cat "$work/browser.err"); browser: $log"
  contents="$root/home/reader/contents.html"
  grep -qF "style='color:#0000ff'>Getting Started</a><BR><BR>" "$contents" ||
    die "no released row in the contents page; browser: $log"
  grep -qF "<font style='color:#808080'>Writing Articles</font> - will be available tomorrow<BR><BR>" "$contents" ||
    die "no scheduled row in the contents page; browser: $log"
  grep -qE '^Terms[0-9-]+=[1-9][0-9]*$' "$root/home/reader/.config/Kestravale/Coursewright Basics.conf" ||
    die "no acceptance record"
  temp_empty || die "left in TMPDIR after browser mode: $(ls -A "$root/home/reader/tmp")"

  echo "== a damaged brand table is refused before anything is made"
  cp "$root/opt/course.run" "$root/opt/damaged.run"
  at=$(grep -aboF 'dbaxr[ut095noosernf34985y9237yrjnlms84thzcne9hwjoelkm8u59843' "$root/opt/damaged.run" | head -n 1 | cut -d: -f1)
  printf 'X' | dd of="$root/opt/damaged.run" bs=1 seek=$((at + 60 + 40)) conv=notrunc status=none
  rc=0
  in_root PATH=/usr/local/bin:/usr/bin:/bin timeout 60 /opt/damaged.run > "$work/damaged.out" 2> "$work/damaged.err" || rc=$?
  [ "$rc" -eq 1 ] || die "exit code $rc for a damaged brand table"
  grep -q 'Branding check failure (software corrupted)' "$work/damaged.err" ||
    die "no brand message: $(cat "$work/damaged.err")"
  # The reader's browser showed it too, and OK ended the run.
  grep -q 'Branding check failure (software corrupted)' "$root/home/reader/first.html" ||
    die "the browser did not show the brand message: $(cat "$root/home/reader/browser.log")"
  temp_empty || die "left in TMPDIR: $(ls -A "$root/home/reader/tmp")"
}
echo "PASS"
