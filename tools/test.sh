#!/bin/sh
# Builds Quorvex twice, plainly and under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test in both builds; then fuzzes
# the archive reader for a short while.
set -eu
cd "$(dirname "$0")/.."
tools/bootstrap.sh
# The browser tests' Node.js packages, exactly as the lock file pins them.
npm ci --prefix tests/e2e --no-audit --no-fund --loglevel=error

jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQUORVEX_SANITIZE=ON -DQUORVEX_WERROR=ON
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

# The archive reader under libFuzzer (clang, both sanitizers), from a copy of
# the seed corpus: the inputs it finds stay in a temporary folder, and an
# input that finds a fault is kept in build-fuzz/.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_FUZZ=ON \
  -DQUORVEX_WERROR=ON
cmake --build build-fuzz --target archive_fuzzer -j "$jobs"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp tests/fuzz/corpus/*.zip "$corpus"
if ! build-fuzz/tests/fuzz/archive_fuzzer -max_total_time=45 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix=build-fuzz/ "$corpus" >build-fuzz/archive_fuzzer.log 2>&1; then
  tail -n 60 build-fuzz/archive_fuzzer.log >&2
  echo "test.sh: the archive fuzzer found a fault; the input is in build-fuzz/" >&2
  exit 1
fi
grep DONE build-fuzz/archive_fuzzer.log
