#!/usr/bin/env bash
# Replays the journals of make_journals.py with two builds' figur_replay and
# compares everything they print: a refactoring that changes no behaviour leaves
# the outputs identical to the last digit.
#   tools/replay_compare/compare.sh BEFORE_BUILD_DIR AFTER_BUILD_DIR
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 BEFORE_BUILD_DIR AFTER_BUILD_DIR" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/make_journals.py" "$work"
for side in before after; do
  build=$1; [ $side = after ] && build=$2
  (cd "$work" && "$build/bin/figur_replay" --update 1.jnl 2.jnl 3.jnl >"$side.out" 2>"$side.err")
done
if cmp -s "$work/before.out" "$work/after.out"; then
  echo "identical: $(grep -c ' returned ' "$work/after.out") calls"
else
  diff "$work/before.out" "$work/after.out" | head -20
  exit 1
fi
