#!/bin/sh
# Builds every Quorvex program and runs the main job: the bundled example site
# compiled into one executable, build/example/harbour-lane.
set -eu
cd "$(dirname "$0")/.."
tools/bootstrap.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_WERROR=ON
cmake --build build -j "$(nproc)"
examples/build_example.sh
