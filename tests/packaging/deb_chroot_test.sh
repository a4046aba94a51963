#!/usr/bin/env bash
# The package on a fresh Debian 12: a minimal root made by debootstrap, the
# package installed into it with apt (which fetches what Depends names from
# Debian), then in the root: the programs find every library, the guide, the
# reader's page and the example courses are in /usr/share/doc/coursewright,
# the installed coursewright-cli builds the installed example course (copied
# as the manual page says) into a sound package, man finds both manual pages
# and names the docs, the Recommends can be installed, and removing the
# package leaves none of its files behind.
#
# Usage: deb_chroot_test.sh DEB EXAMPLES_DIR CACHE_DIR
# CACHE_DIR keeps the root as a tarball and the downloaded packages, so a
# second run neither runs debootstrap nor downloads again. Needs root,
# debootstrap and Debian's archive (KV_DEBIAN_MIRROR, default deb.debian.org).
set -euo pipefail

deb="$(realpath "$1")"
examples="$(realpath "$2")"
cache="$3"
mirror="${KV_DEBIAN_MIRROR:-http://deb.debian.org/debian}"

die() { echo "FAIL: $*" >&2; exit 1; }
# shellcheck source=tests/support/debian_root.sh
source "$(dirname "$0")/../support/debian_root.sh"
[ "$(id -u)" -eq 0 ] || die "needs root (debootstrap and chroot)"
for tool in debootstrap chroot tar mount umount mountpoint; do
  command -v "$tool" >/dev/null || die "$tool is missing (scripts/setup-deps.sh installs debootstrap)"
done
[ -f "$deb" ] || die "no $deb; make it with: cmake --build BUILD --target package"

mkdir -p "$cache/archives"
cache="$(realpath "$cache")"
tarball="$cache/bookworm-minbase.tar.gz"
work="$(mktemp -d "$cache/run.XXXXXX")"
root="$work/root"

cleanup() {
  # Nothing may stay mounted below the root before it is deleted.
  if mountpoint -q "$root/proc" 2>/dev/null; then umount "$root/proc" || umount -l "$root/proc"; fi
  if findmnt -rn -o TARGET | grep -q "^$work/"; then
    echo "deb_chroot_test: $work still has mounts; left in place" >&2
    return
  fi
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT

in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

# The root: from the tarball, or made once by debootstrap (with man-db, which
# a minimal root lacks) and kept as the tarball.
unpack_debian_root bookworm "$tarball" "$root" "$work" "$mirror" --include=man-db || die "debootstrap failed"
mount -t proc proc "$root/proc"
# No service starts inside the root.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"

# Packages fetched by earlier runs go in first; what apt fetches now is kept.
find "$cache/archives" -maxdepth 1 -name '*.deb' -exec cp -t "$root/var/cache/apt/archives/" {} +
in_root apt-get update -qq >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; die "apt-get update failed"; }
cp "$deb" "$root/tmp/"
debname="$(basename "$deb")"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The Recommends exist in Debian 12 and install (simulated: no download).
in_root apt-get install -s -q "/tmp/$debname" >"$work/recommends.log" 2>&1 ||
  { tail -20 "$work/recommends.log" >&2; fail "the Recommends cannot be installed"; }
grep -q '^Inst libqt6webenginewidgets6' "$work/recommends.log" || fail "Recommends does not bring Qt WebEngine"

in_root apt-get install -y -q --no-install-recommends "/tmp/$debname" >"$work/apt.log" 2>&1 ||
  { tail -30 "$work/apt.log" >&2; die "apt could not install $debname"; }
# Versions Debian no longer offers are dropped from the kept packages.
in_root apt-get autoclean -qq >/dev/null 2>&1 || true
find "$cache/archives" -maxdepth 1 -name '*.deb' -delete
find "$root/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -exec cp -t "$cache/archives/" {} +

version="$(in_root dpkg-query -W -f '${Version}' coursewright)" || fail "coursewright is not installed"
echo "deb_chroot_test: installed coursewright $version"

for program in coursewright coursewright-cli; do
  missing="$(in_root ldd "/usr/bin/$program" | grep 'not found' || true)"
  [ -z "$missing" ] || fail "$program lacks libraries Depends should bring: $missing"
done

# The docs beside the programs, and the example courses as in the sources.
doc="$root/usr/share/doc/coursewright"
for f in authoring.md reading.md builder.png reading-window.png; do
  [ -s "$doc/$f" ] || fail "no /usr/share/doc/coursewright/$f"
done
for course in article-course single-file-course; do
  diff -r "$examples/$course" "$doc/examples/$course" >/dev/null ||
    fail "/usr/share/doc/coursewright/examples/$course differs from the sources' example"
done

# A build of the installed example course in the root, by the installed
# program, in a copy of its own (a build writes the folder's settings file).
if in_root sh -c 'cp -r /usr/share/doc/coursewright/examples/article-course /tmp/course &&
                  cd /tmp && coursewright-cli build course --name "Installed Course" --days 1 -o /tmp/course.exe' \
  >"$work/build.out" 2>"$work/build.err"; then
  [ "$(cat "$work/build.out")" = /tmp/course.exe ] || fail "build printed [$(cat "$work/build.out")]"
  in_root coursewright-cli inspect /tmp/course.exe >"$work/inspect.out" 2>&1 || fail "inspect: $(cat "$work/inspect.out")"
  grep -q '^Title: *Installed Course$' "$work/inspect.out" || fail "the package has another title"
else
  fail "coursewright-cli build failed: $(cat "$work/build.err")"
fi

for page in coursewright coursewright-cli; do
  where="$(in_root man -w "$page" 2>&1)" || fail "man -w $page: $where"
  [ "$where" = "/usr/share/man/man1/$page.1.gz" ] || fail "man -w $page found [$where]"
done
in_root sh -c 'MANWIDTH=100 man coursewright-cli 2>&1' | grep -q -- '--output' || fail "man coursewright-cli does not show --output"
for page in coursewright coursewright-cli; do
  in_root sh -c "MANWIDTH=200 man $page 2>&1" | grep -q '/usr/share/doc/coursewright/examples/' ||
    fail "man $page does not name the example courses"
done

# Removal leaves nothing of the package.
files="$(in_root dpkg-query -L coursewright | sort)"
in_root apt-get purge -y -q coursewright >"$work/apt.log" 2>&1 || fail "apt-get purge coursewright failed"
left=""
for f in $files; do
  [ -f "$root$f" ] && left+=" $f"
done
[ -z "$left" ] || fail "left after purge:$left"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "deb_chroot_test: all passed"
