#!/bin/sh
# Installs every Debian package that building and testing Quorvex needs.
# Idempotent: packages already present are left alone, and the package index
# is refreshed only when something has to be installed.
set -eu

PACKAGES="
  g++
  cmake
  make
  pkg-config
  zlib1g-dev
  nettle-dev
  libgumbo-dev
  libgtest-dev
  libgmock-dev
  python3
  zip
  unzip
  p7zip-full
  libarchive-tools
  clang
  libclang-rt-14-dev
  libbenchmark-dev
  libboost-dev
  qt6-base-dev
  chromium
  fonts-dejavu-core
  xvfb
  xdotool
  openbox
  x11-utils
  imagemagick
  dpkg-dev
  fakeroot
  file
  desktop-file-utils
  shared-mime-info
"

# The browser tests run on Node.js with npm. A machine that has them from
# another source keeps them: Debian's npm would conflict with such a Node.js.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  PACKAGES="$PACKAGES nodejs npm"
fi

missing=""
for package in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done

if [ -z "$missing" ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1; then
  as_root="sudo"
else
  echo "bootstrap: these packages are missing and neither root nor sudo is available:$missing" >&2
  exit 1
fi

echo "bootstrap: installing$missing"
$as_root env DEBIAN_FRONTEND=noninteractive apt-get update
# shellcheck disable=SC2086 # the list is meant to split into words
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
