#!/bin/sh
# Makes the Debian package of the build with `cpack -G DEB` into a temporary
# directory and checks its control fields (the dependencies above all) and
# the files it installs.
#
#   package_test.sh BUILD_DIR CPACK HAS_GUI
set -eu

build_dir=$1
cpack=$2
has_gui=$3

fail() {
  echo "package_test: $*" >&2
  exit 1
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$cpack" -G DEB --config "$build_dir/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$scratch/cpack.log")"
set -- "$scratch"/quorvex_*_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "no single quorvex_<version>_<arch>.deb: $(ls "$scratch")"
deb=$1
arch=$(dpkg --print-architecture)
case "$deb" in
  */quorvex_*_"$arch".deb) ;;
  *) fail "$deb is not named quorvex_<version>_$arch.deb" ;;
esac

dpkg-deb -I "$deb" >"$scratch/info"
field() {
  sed -n "s/^ $1: //p" "$scratch/info"
}
[ "$(field Package)" = quorvex ] || fail "the package is not named quorvex: $(cat "$scratch/info")"
[ "$(field Architecture)" = "$arch" ] || fail "the package is not for $arch"
[ -n "$(field Maintainer)" ] || fail "the package names no maintainer"
[ -n "$(field Section)" ] || fail "the package names no section"
depends=$(field Depends)
needed="libc6 libstdc++6 zlib1g xdg-utils"
if [ "$has_gui" = ON ]; then needed="$needed libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins"; fi
for package in $needed; do
  printf '%s\n' "$depends" | tr ',' '\n' | grep -q "^ *$package\b" ||
    fail "Depends lacks $package: $depends"
done

dpkg-deb -c "$deb" | awk '{ print $6 }' >"$scratch/files"
expect() {
  grep -qx "$1" "$scratch/files" || fail "the package does not install $1: $(cat "$scratch/files")"
}
expect ./usr/bin/quorvexc
if [ "$has_gui" = ON ]; then expect ./usr/bin/quorvex; fi
expect ./usr/share/quorvex/quorvex.dll
expect ./usr/share/quorvex/Manual.html
expect ./usr/share/applications/quorvex.desktop
expect ./usr/share/mime/packages/quorvex.xml
for size in 16 32 48 64 128 256; do
  expect "./usr/share/icons/hicolor/${size}x${size}/apps/quorvex.png"
done
dpkg-deb -c "$deb" | grep ' ./usr/bin/quorvexc$' | grep -q '^-rwxr-xr-x root/root ' ||
  fail "quorvexc is not installed as root's program: $(dpkg-deb -c "$deb" | grep quorvexc)"

echo "package_test: $(basename "$deb") declares its dependencies and holds the installed layout"
