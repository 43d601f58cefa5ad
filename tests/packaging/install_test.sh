#!/bin/sh
# Installs the build into a temporary prefix with `cmake --install` and checks
# the layout: the programs in bin/, their data in share/quorvex/, the desktop
# entry, the project file type and the icons. Then the installed quorvexc
# makes and compiles a small site, which it can only do when it finds the
# support archive in share/quorvex/.
#
#   install_test.sh BUILD_DIR CMAKE HAS_GUI
set -eu

build_dir=$1
cmake=$2
has_gui=$3

fail() {
  echo "install_test: $*" >&2
  exit 1
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"

"$cmake" --install "$build_dir" --prefix "$prefix" >"$scratch/install.log" ||
  fail "cmake --install failed: $(cat "$scratch/install.log")"

expect_file() {
  [ -f "$prefix/$1" ] || fail "$1 is not installed"
}
expect_program() {
  [ -f "$prefix/$1" ] && [ -x "$prefix/$1" ] || fail "$1 is not installed as a program"
}

expect_program bin/quorvexc
if [ "$has_gui" = ON ]; then expect_program bin/quorvex; fi
expect_file share/quorvex/quorvex.dll
expect_file share/quorvex/Manual.html
if [ -f "$build_dir/bin/quorvex.def" ]; then expect_file share/quorvex/quorvex.def; fi
expect_file share/applications/quorvex.desktop
desktop-file-validate "$prefix/share/applications/quorvex.desktop" ||
  fail "the installed desktop entry is not valid"
for size in 16 32 48 64 128 256; do
  icon="share/icons/hicolor/${size}x${size}/apps/quorvex.png"
  expect_file "$icon"
  file "$prefix/$icon" | grep -q "PNG image data, $size x $size," ||
    fail "$icon is not a $size x $size PNG: $(file "$prefix/$icon")"
done

# The file type: the shared MIME database built from the installed
# definition maps *.qvx to the project type.
expect_file share/mime/packages/quorvex.xml
update-mime-database "$prefix/share/mime" ||
  fail "update-mime-database refused share/mime/packages/quorvex.xml"
grep -q '^[0-9]*:application/x-quorvex-project:\*\.qvx$' "$prefix/share/mime/globs2" ||
  fail "*.qvx is not mapped to application/x-quorvex-project: $(cat "$prefix/share/mime/globs2")"

# The installed quorvexc compiles a site, with a home of its own so that no
# defaults file of the user running the test takes part.
home="$scratch/home"
site="$scratch/site"
mkdir -p "$home" "$site"
printf '<html><head><title>Home</title></head><body><p>Hello</p></body></html>\n' \
  >"$site/index.html"
quorvexc="$prefix/bin/quorvexc"
project="$scratch/tiny.qvx"
program="$scratch/tiny"
(
  cd "$scratch"
  env HOME="$home" XDG_CONFIG_HOME= "$quorvexc" new "$project" --web-dir "$site" \
    --start-page "$site/index.html" --title "Tiny" --output "$program"
  env HOME="$home" XDG_CONFIG_HOME= "$quorvexc" compile --quiet "$project"
) >"$scratch/compile.log" 2>&1 ||
  fail "the installed quorvexc did not compile the site: $(cat "$scratch/compile.log")"
[ -f "$program" ] && [ -x "$program" ] || fail "the compiled program $program is missing"
[ ! -e "$home/.config" ] || fail "quorvexc wrote into the user's configuration: $(ls -R "$home")"

echo "install_test: the installed layout is complete and its quorvexc compiles"
