#!/usr/bin/env bash
# Sets up the machine, builds, checks that generated code is current, and runs every test.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
build="${FIGUR_BUILD_DIR:-$here/build}"
# The benchmark tree is configured without the tests (bench/run_all.sh): configuring it here
# catches a test-only target that a CMakeLists uses without asking whether it exists.
cmake -S "$here" -B "$build/bench-configure" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFIGUR_BENCH=ON \
  -DFIGUR_TESTS=OFF >/dev/null
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 900
