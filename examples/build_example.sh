#!/bin/sh
# Compiles the example site (examples/site, the pages of a made-up bicycle
# workshop) into one program, as a user would with quorvexc: a new project
# with "quorvexc new", its settings with "quorvexc set", the members' page
# protected with "quorvexc protect", and the program written with
# "quorvexc compile". Everything goes to build/example/.
#
#   examples/build_example.sh            (after building into build/)
#   BUILD_DIR=/tmp/b examples/build_example.sh
#
# Needs the programs of a finished build: build/bin/quorvexc and the support
# archive build/bin/quorvex.dll that carries the viewer.
set -eu

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-"$source_dir/build"}
quorvexc="$build_dir/bin/quorvexc"
site="$source_dir/examples/site"
out="$build_dir/example"
project="$out/harbour-lane.qvx"
program="$out/harbour-lane"

# The example's page password. It protects nothing of value: it is printed
# below so that whoever runs the example can try the protected page.
page_password="spokes-and-tea"

fail() {
  echo "build_example: $*" >&2
  exit 1
}

[ -x "$quorvexc" ] || fail "$quorvexc is missing: build the programs first (tools/main.sh)"
[ -f "$build_dir/bin/quorvex.dll" ] ||
  fail "$build_dir/bin/quorvex.dll is missing: build the target support_archive first"

# A fresh project each time: "quorvexc new" never replaces a file.
rm -rf "$out"
mkdir -p "$out"

"$quorvexc" new "$project" --web-dir "$site" --start-page "$site/index.html" \
  --title "Harbour Lane Cycles" --output "$program"
"$quorvexc" set "$project" Maximize=0 AllowMail=0 TimeOut=0 Overwrite=1
printf '%s\n' "$page_password" | "$quorvexc" protect "$project" "$site/club/routes.html"
"$quorvexc" compile "$project"

cat <<MESSAGE

The example site is compiled into
  $program

Run it to open the site in a browser:
  $program
or print its address without opening a browser (the address opens the site
once, in one browser; stop the program with Ctrl-C):
  $program --no-browser

The club routes page is protected; its password is: $page_password
The project is $project; "$quorvexc show $project" shows it.
Open it in the desktop program (the window needs a display):
  $build_dir/bin/quorvex $project
MESSAGE
