#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Safe to run again:
# packages already present are left alone.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev
  libqt6webenginecore6-bin qt6-qpa-plugins libqt6opengl6-dev libgl-dev
  libxkbcommon-dev
  xvfb xauth xdotool x11-utils imagemagick libx11-dev openbox poppler-utils
  fonts-dejavu-core fontconfig libfontconfig-dev
  cmark cmark-gfm libcmark-gfm-dev libcmark-gfm-extensions-dev time python3 curl
  scdoc dpkg-dev file lintian appstream desktop-file-utils bash-completion debootstrap
  binutils procps util-linux
  musl-tools libdeflate-dev
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 wine64
  osslsigncode openssl icoutils softhsm2 libengine-pkcs11-openssl
  chromium chromium-driver python3-selenium
  firefox-esr lynx poppler-utils
  bubblewrap
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: these packages are missing and need root to install: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
