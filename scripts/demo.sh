#!/usr/bin/env bash
# Sets up the machine, builds, and runs the demo program.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
build="${FIGUR_BUILD_DIR:-$here/build}"
"$build/bin/figur_demo" --step "$build/figur_demo.step" "$@"
