#!/usr/bin/env bash
# Configures and builds into build/ (or $FIGUR_BUILD_DIR). Extra arguments go to cmake.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${FIGUR_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
jobs="$(nproc)"
cmake --build "$build" -j "$jobs"
