#!/bin/sh
# Builds Quorvex twice, plainly and under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test in both builds.
set -eu
cd "$(dirname "$0")/.."
tools/bootstrap.sh

jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQUORVEX_SANITIZE=ON
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
