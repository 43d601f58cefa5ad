#!/bin/sh
# What protected pages cost a compile: "quorvexc compile" of a generated site
# of PAGES HTML pages (300 by default, about 40 KB of varied text each, in ten
# folders), once with no protected page and once with PROTECTED of them (100
# by default, every third page) each under its own password. A protected page
# is encrypted as it is first written, so the two should take about as long:
# the aim is a ratio of at most 1.05. Prints the wall time of each (median and
# best of REPEAT runs, 5 by default), the output sizes and the ratios
# protected / plain.
#
#   bench/protected_pages_bench.sh
#   REPEAT=9 PAGES=600 PROTECTED=200 bench/protected_pages_bench.sh
#   BUILD_DIR=/tmp/b bench/protected_pages_bench.sh   (another build directory)
#
# Builds quorvexc and the support archive in build/ (RelWithDebInfo when
# build/ is new). Everything it writes goes to TMPDIR.
set -eu

REPEAT=${REPEAT:-5}
PAGES=${PAGES:-300}
PROTECTED=${PROTECTED:-100}

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-"$source_dir/build"}
quorvexc="$build_dir/bin/quorvexc"

bench_name=protected_pages_bench
. "$source_dir/bench/common.sh"

[ "$PROTECTED" -le "$PAGES" ] || fail "PROTECTED ($PROTECTED) is more than PAGES ($PAGES)"

build_targets quorvexc support_archive

work=$(mktemp -d "${TMPDIR:-/tmp}/protected_pages_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
site="$work/site"

# --- The site -------------------------------------------------------------------

# PAGES pages of pseudo-random words (the same at every run), so that deflate
# does the work a real page asks of it.
awk -v dir="$site" -v pages="$PAGES" 'BEGIN {
  srand(20240601)
  split("harbour lane light keeper tide chart rope anchor sail mast deck cabin " \
        "north south east west morning evening storm calm beacon signal lantern " \
        "member club minutes meeting notice price list room booking season", words, " ")
  for (p = 0; p < pages; p++) {
    folder = sprintf("%s/part%d", dir, p % 10)
    if (p < 10) system("mkdir -p \"" folder "\"")
    file = sprintf("%s/page%03d.html", folder, p)
    printf "<html><head><title>Page %d</title></head><body>\n", p > file
    for (size = 0; size < 40000;) {
      line = "<p>"
      for (w = 0; w < 12; w++) line = line words[int(rand() * 34) + 1] " "
      line = line int(rand() * 100000) "</p>\n"
      printf "%s", line > file
      size += length(line)
    }
    printf "</body></html>\n" > file
    close(file)
  }
}'
cp "$site/part0/page000.html" "$site/index.html"

# --- The projects ---------------------------------------------------------------

# make_project NAME COUNT: a project compiling the site to $work/NAME, with
# COUNT pages protected, every third one in name order, each with its own
# password.
make_project() {
  "$quorvexc" new "$work/$1.qvx" --web-dir "$site" --start-page "$site/index.html" \
    --title "Generated site" --output "$work/$1" >/dev/null
  "$quorvexc" set "$work/$1.qvx" Overwrite=1 >/dev/null
  find "$site" -type f -name 'page*.html' | sort | awk -v n="$2" 'NR % 3 == 1 && n-- > 0' |
    while IFS= read -r page; do
      printf 'password of %s\n' "$(basename "$page")" >"$work/password"
      "$quorvexc" protect "$work/$1.qvx" "$page" --password-file "$work/password" >/dev/null
    done
  listed=$("$quorvexc" show "$work/$1.qvx" | grep -c "$site/part" || true)
  [ "$listed" -eq "$2" ] || fail "the project $1 lists $listed protected pages, not $2"
}
make_project plain 0
make_project protected "$PROTECTED"

# --- The runs -------------------------------------------------------------------

# Runs the compile of project $1 REPEAT times, the two projects' runs taken in
# turns by the caller; appends each wall time in seconds to $work/$1.times.
time_run() {
  start=$(date +%s.%N)
  "$quorvexc" compile "$work/$1.qvx" --quiet >/dev/null || fail "the compile of $1 failed"
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }' >>"$work/$1.times"
}

# Prints the median and the best of the times in file $1.
median_best() {
  sort -n "$1" | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)], t[1] }'
}

# One run of each to warm the page cache, not counted; then the two in turns,
# so that a slower moment of the machine weighs on both alike.
"$quorvexc" compile "$work/plain.qvx" --quiet >/dev/null
"$quorvexc" compile "$work/protected.qvx" --quiet >/dev/null
run=0
while [ "$run" -lt "$REPEAT" ]; do
  time_run plain
  time_run protected
  run=$((run + 1))
done

set -- $(median_best "$work/plain.times")
plain_median=$1 plain_best=$2
set -- $(median_best "$work/protected.times")
protected_median=$1 protected_best=$2

# The protected output holds each protected page encrypted, and no more.
encrypted=$("$quorvexc" zip list --json --signatures project "$work/protected" |
  grep -o '"cipher":"aes256"' | wc -l | tr -d ' ')
[ "$encrypted" -eq "$PROTECTED" ] ||
  fail "the protected output holds $encrypted encrypted entries, not $PROTECTED"

echo "site: $PAGES pages, $(du -sb "$site" | cut -f1) bytes; $REPEAT runs each"
printf '%-34s %9s %9s %12s\n' "" "median s" "best s" "bytes"
printf '%-34s %9s %9s %12s\n' "quorvexc compile" "$plain_median" "$plain_best" \
  "$(wc -c <"$work/plain" | tr -d ' ')"
printf '%-34s %9s %9s %12s\n' "quorvexc compile, $PROTECTED protected" "$protected_median" \
  "$protected_best" "$(wc -c <"$work/protected" | tr -d ' ')"
awk -v p="$plain_median" -v q="$protected_median" -v pb="$plain_best" -v qb="$protected_best" \
  'BEGIN { printf "protected / plain: time %.3f (median), %.3f (best); the aim is at most 1.05\n", q / p, qb / pb }'
