#!/bin/sh
# Compiling a real site: "quorvexc compile" of the HTML documentation of
# Python 3.11 that the Debian package python3-doc installs (about 1 065 files,
# 67 MB), beside Info-ZIP's "zip -9 -r" on the same folder, once with no
# protected page, once with 100 and once with the whole site encrypted under
# one password. A protected page is encrypted as it is first written, and
# the second run shows what that costs (a key derived per page); the third
# shows what encrypting every entry costs. Prints for each: wall time (median and
# best of REPEAT runs, 3 by default), the output's size (for the compile: the
# viewer and the archive) and the peak memory (resident set, from
# /usr/bin/time -v), the ratios compile / zip and whole site encrypted /
# plain, and the ciphers the encrypted site's entries were written with.
#
#   bench/compile_bench.sh
#   REPEAT=5 bench/compile_bench.sh
#   BUILD_DIR=/tmp/b bench/compile_bench.sh   (another build directory)
#
# Installs python3-doc and time when missing (as root or through sudo) and
# builds quorvexc and the support archive in build/ (RelWithDebInfo when
# build/ is new). zip comes from tools/bootstrap.sh. Everything it writes goes
# to TMPDIR.
set -eu

TREE=/usr/share/doc/python3.11/html
REPEAT=${REPEAT:-3}
PROTECTED=100

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-"$source_dir/build"}
quorvexc="$build_dir/bin/quorvexc"

bench_name=compile_bench
. "$source_dir/bench/common.sh"

# --- The tree and the tools -----------------------------------------------------

install_packages python3-doc time
[ -d "$TREE" ] || fail "$TREE is missing although python3-doc is installed"
command -v zip >/dev/null 2>&1 || fail "zip is missing: run tools/bootstrap.sh"

# --- The programs -----------------------------------------------------------------

build_targets quorvexc support_archive

# --- The projects ---------------------------------------------------------------

work=$(mktemp -d "${TMPDIR:-/tmp}/compile_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
printf '%s\n' "bench-password" >"$work/password"

# make_project NAME PAGES: a project compiling the tree to $work/NAME, with the
# first PAGES HTML files of the tree (in name order) protected.
make_project() {
  "$quorvexc" new "$work/$1.qvx" --web-dir "$TREE" --start-page "$TREE/index.html" \
    --title "Python documentation" --output "$work/$1"
  "$quorvexc" set "$work/$1.qvx" Overwrite=1
  find -L "$TREE" -type f -name '*.html' | sort | head -n "$2" | while IFS= read -r page; do
    "$quorvexc" protect "$work/$1.qvx" "$page" --password-file "$work/password"
  done
}
make_project plain 0
make_project protected "$PROTECTED"
make_project encrypted 0
"$quorvexc" site-password "$work/encrypted.qvx" --password-file "$work/password"

compile_plain="'$quorvexc' compile '$work/plain.qvx' --quiet"
compile_protected="'$quorvexc' compile '$work/protected.qvx' --quiet"
compile_encrypted="'$quorvexc' compile '$work/encrypted.qvx' --quiet"
zip_tree="rm -f '$work/zip.zip' && cd '$TREE' && zip -9 -r -q '$work/zip.zip' ."

# Runs the shell command $1 REPEAT times under /usr/bin/time; prints the
# median and the best wall time in seconds and the largest peak resident set
# in KiB.
time_runs() {
  times=""
  peak=0
  run=0
  while [ "$run" -lt "$REPEAT" ]; do
    /usr/bin/time -v -o "$work/time.txt" sh -c "$1" >/dev/null || fail "failed: $1"
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt" |
      awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.3f", s }')
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    [ "$rss" -gt "$peak" ] && peak=$rss
    times="$times$wall
"
    run=$((run + 1))
  done
  printf '%s' "$times" | sort -n |
    awk -v p="$peak" '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)], t[1], p }'
}

size_of() {
  wc -c <"$1" | tr -d ' '
}

# Everything reads the tree from the page cache, not from the disk.
find -L "$TREE" -type f -exec cat {} + >/dev/null

set -- $(time_runs "$compile_plain")
plain_median=$1 plain_best=$2 plain_peak=$3
set -- $(time_runs "$compile_protected")
protected_median=$1 protected_best=$2 protected_peak=$3
set -- $(time_runs "$compile_encrypted")
encrypted_median=$1 encrypted_best=$2 encrypted_peak=$3
set -- $(time_runs "$zip_tree")
zip_median=$1 zip_best=$2 zip_peak=$3

plain_size=$(size_of "$work/plain")
protected_size=$(size_of "$work/protected")
encrypted_size=$(size_of "$work/encrypted")
zip_size=$(size_of "$work/zip.zip")
files=$(find -L "$TREE" -type f | wc -l | tr -d ' ')
# The viewer in front of the archive, as the support archive carries it.
stub_size=$("$quorvexc" zip cat --signatures support "$build_dir/bin/quorvex.dll" "[@@]header" |
  wc -c | tr -d ' ')

echo "tree: $TREE ($files files, $(du -sbL "$TREE" | cut -f1) bytes); $REPEAT runs each"
printf '%-38s %9s %9s %12s %10s\n' "" "median s" "best s" "bytes" "peak KiB"
printf '%-38s %9s %9s %12s %10s\n' "quorvexc compile" "$plain_median" "$plain_best" \
  "$plain_size" "$plain_peak"
printf '%-38s %9s %9s %12s %10s\n' "quorvexc compile, $PROTECTED protected" \
  "$protected_median" "$protected_best" "$protected_size" "$protected_peak"
printf '%-38s %9s %9s %12s %10s\n' "quorvexc compile, whole site encrypted" \
  "$encrypted_median" "$encrypted_best" "$encrypted_size" "$encrypted_peak"
printf '%-38s %9s %9s %12s %10s\n' "zip -9 -r" "$zip_median" "$zip_best" "$zip_size" "$zip_peak"
awk -v p="$plain_median" -v q="$protected_median" -v z="$zip_median" -v ps="$plain_size" \
  -v zs="$zip_size" -v st="$stub_size" -v n="$PROTECTED" 'BEGIN {
    printf "compile / zip: time %.3f (median), archive size %.4f (the viewer, %d bytes, left out)\n", p / z, (ps - st) / zs, st
    printf "%d protected pages / none: time %.3f; %.3f s per page\n", n, q / p, (q - p) / n
  }'
awk -v p="$plain_median" -v e="$encrypted_median" -v ps="$plain_size" -v es="$encrypted_size" \
  'BEGIN { printf "whole site encrypted / plain: time %.3f (median), size %.4f\n", e / p, es / ps }'
# Which cipher the compile wrote the encrypted site with: a count per cipher
# over the output's entries.
ciphers=$("$quorvexc" zip list --json --signatures project "$work/encrypted" |
  sed -n 's/.*"cipher":"\([a-z0-9]*\)".*/\1/p' | sort | uniq -c |
  awk '{ printf "%s%s %s", (NR > 1 ? ", " : ""), $2, $1 }')
echo "ciphers of the whole-site encrypted output's entries: $ciphers"

# The compile takes every file of the tree except links that lead out of it,
# and adds three entries of its own.
tree_path=$(realpath "$TREE")
inside=$(find -L "$TREE" -type f -exec realpath {} + | grep -c "^$tree_path/")
for output in plain encrypted; do
  entries=$("$quorvexc" zip list "$work/$output" | wc -l | tr -d ' ')
  [ "$entries" -eq $((inside + 3)) ] ||
    fail "the $output output holds $entries entries for $inside files within the tree"
done
