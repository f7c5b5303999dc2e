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
  # ccache when the machine has it (the set-up does not install it)
  launcher=""
  command -v ccache >/dev/null && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFIGUR_BENCH=ON -DFIGUR_TESTS=OFF \
    $launcher >/dev/null
  cmake --build "$build" -j4 >/dev/null
fi
exec python3 "$here/report.py" "$build" "$@"
