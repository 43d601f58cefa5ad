#!/bin/sh
# Adding a real site tree: "quorvexc zip add" against Info-ZIP's "zip -9 -r"
# on the same folder, the HTML documentation of Python 3.11 that the Debian
# package python3-doc installs (about 1 065 files, 67 MB, followed links
# included). Prints each one's wall time (median and best of REPEAT runs, 3
# by default), both archive sizes and the ratios ours / zip, after checking
# that both archives hold the same number of files.
#
#   bench/site_add.sh
#   REPEAT=5 bench/site_add.sh
#
# Installs python3-doc when it is missing (as root or through sudo) and
# builds quorvexc in build/ (RelWithDebInfo when build/ is new). zip and
# unzip come from tools/bootstrap.sh. The archives go to TMPDIR.
set -eu

TREE=/usr/share/doc/python3.11/html
REPEAT=${REPEAT:-3}

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$source_dir/build"
quorvexc="$build_dir/bin/quorvexc"

bench_name=site_add
. "$source_dir/bench/common.sh"

# --- The tree ---------------------------------------------------------------

install_packages python3-doc
[ -d "$TREE" ] || fail "$TREE is missing although python3-doc is installed"
for tool in zip unzip; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing: run tools/bootstrap.sh"
done

# --- The program --------------------------------------------------------------

build_targets quorvexc

# --- The runs -------------------------------------------------------------------

work=$(mktemp -d "${TMPDIR:-/tmp}/site_add.XXXXXX")
trap 'rm -rf "$work"' EXIT
ours="$work/ours.zip"
theirs="$work/zip.zip"

add_with_quorvexc() {
  "$quorvexc" zip add --signatures standard "$ours" "$TREE/*" --recurse --store-paths \
    --relative --root "$TREE" --level 9 >/dev/null
}

add_with_zip() {
  (cd "$TREE" && zip -9 -r -q "$theirs" .)
}

# Runs the command $1 REPEAT times, each into a fresh archive $2; prints the
# median and the best wall time in seconds, separated by a space.
time_runs() {
  times=""
  run=0
  while [ "$run" -lt "$REPEAT" ]; do
    rm -f "$2"
    start=$(date +%s.%N)
    "$1"
    end=$(date +%s.%N)
    times="$times$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')
"
    run=$((run + 1))
  done
  printf '%s' "$times" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)], t[1] }'
}

# Entries that are not directory entries (zip makes those, quorvexc does not).
file_entries() {
  unzip -Z1 "$1" | grep -c -v '/$'
}

size_of() {
  wc -c <"$1" | tr -d ' '
}

# Both read the tree from the page cache, not from the disk.
find -L "$TREE" -type f -exec cat {} + >/dev/null

ours_times=$(time_runs add_with_quorvexc "$ours")
ours_median=${ours_times% *} ours_best=${ours_times#* }
zip_times=$(time_runs add_with_zip "$theirs")
zip_median=${zip_times% *} zip_best=${zip_times#* }

ours_files=$(file_entries "$ours")
zip_files=$(file_entries "$theirs")
ours_size=$(size_of "$ours")
zip_size=$(size_of "$theirs")

echo "tree: $TREE ($(find -L "$TREE" -type f | wc -l | tr -d ' ') files," \
  "$(du -sbL "$TREE" | cut -f1) bytes); $REPEAT runs each"
printf '%-18s %10s %10s %12s %8s\n' "" "median s" "best s" "bytes" "files"
printf '%-18s %10s %10s %12s %8s\n' "quorvexc zip add" "$ours_median" "$ours_best" \
  "$ours_size" "$ours_files"
printf '%-18s %10s %10s %12s %8s\n' "zip -9 -r" "$zip_median" "$zip_best" "$zip_size" \
  "$zip_files"
awk -v om="$ours_median" -v zm="$zip_median" -v os="$ours_size" -v zs="$zip_size" \
  'BEGIN { printf "ours / zip: time %.3f (median), size %.4f\n", om / zm, os / zs }'

[ "$ours_files" = "$zip_files" ] || fail "the archives hold $ours_files and $zip_files files"
