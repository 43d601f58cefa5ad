#!/bin/sh
# Builds every Quorvex program and runs the main job.
# The compile of the bundled example site is not built yet; until it is, the
# main job shows the command-line program's help.
set -eu
cd "$(dirname "$0")/.."
tools/bootstrap.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
build/bin/quorvexc --help
