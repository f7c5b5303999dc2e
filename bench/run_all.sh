#!/usr/bin/env bash
# Runs every benchmark under bench/ and prints, per case of bench/cases.tsv, ours,
# the reference and their ratio, each case measured alone and within its suite.
# Builds the release bench tree first (build-bench beside this script's project,
# or the directory given), unless --no-build.
#   bench/run_all.sh [--no-build] [BUILD_DIR] [report.py options, e.g. --only REGEX]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build_step=1
if [ "${1:-}" = "--no-build" ]; then build_step=0; shift; fi
build=${1:-$root/build-bench}
[ $# -gt 0 ] && shift
if [ $build_step = 1 ]; then
  # ccache speeds up rebuilds when it is installed; without it the compilers run
  # directly (also in a tree configured with ccache before).
  launcher=ccache
  command -v ccache >/dev/null 2>&1 || launcher=
  # occ_gordon, the Gordon benchmark's second reference, where its sources lie
  # beside the project (its rows read missing otherwise).
  occ_gordon=
  if [ -f "$root/../shared/third_party/occ_gordon/src/occ_gordon/occ_gordon.h" ]; then
    occ_gordon=$(cd "$root/../shared/third_party/occ_gordon" && pwd)
  fi
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFIGUR_BENCH=ON -DFIGUR_TESTS=OFF \
    -DFIGUR_OCC_GORDON_DIR="$occ_gordon" \
    -DCMAKE_CXX_COMPILER_LAUNCHER=$launcher -DCMAKE_C_COMPILER_LAUNCHER=$launcher >/dev/null
  cmake --build "$build" -j4 >/dev/null
fi
exec python3 "$here/report.py" "$build" "$@"
