# shellcheck shell=bash
# A minimal Debian root for the tests that run our programs where a reader's
# or an author's machine would be: made once by debootstrap and kept as a
# tarball, then unpacked afresh for every run.
#   unpack_debian_root SUITE TARBALL ROOT WORK MIRROR [DEBOOTSTRAP OPTION...]
# ROOT must not exist yet; WORK holds the scratch root and the log.
unpack_debian_root() {
  local suite="$1" tarball="$2" root="$3" work="$4" mirror="$5"
  shift 5
  if [ ! -s "$tarball" ]; then
    echo "debootstrap $suite (once; kept in $tarball)"
    if ! debootstrap --variant=minbase "$@" "$suite" "$work/new" "$mirror" >"$work/debootstrap.log" 2>&1; then
      tail -20 "$work/debootstrap.log" >&2
      return 1
    fi
    rm -f "$work"/new/var/cache/apt/archives/*.deb
    tar -C "$work/new" -czf "$tarball.part" . && mv "$tarball.part" "$tarball"
    rm -rf --one-file-system "$work/new"
  fi
  mkdir "$root"
  tar -C "$root" -xzf "$tarball"
}
