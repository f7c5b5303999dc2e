#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the demo need.
# Quick and silent when everything is already there.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config python3 clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libeigen3-dev liblapack-dev libblas-dev libopenblas0-pthread libmuparser-dev libsisl-dev
  libocct-foundation-dev libocct-modeling-data-dev libocct-modeling-algorithms-dev libocct-data-exchange-dev
  libfreetype-dev libfontconfig-dev libharfbuzz-dev fonts-dejavu-core
  libocct-visualization-dev
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  # through env: sudo does not pass the caller's environment on
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
