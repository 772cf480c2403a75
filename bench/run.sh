#!/usr/bin/env bash
# Runs every benchmark: the C++ ones built as build/*_bench, then the page
# benchmarks in bench/*.bench.mjs. Each prints its figures beside the floor
# measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
for binary in build/*_bench; do
  [ -x "$binary" ] || continue
  echo "== $(basename "$binary")"
  "$binary"
done
for script in bench/*.bench.mjs; do
  [ -f "$script" ] || continue
  echo "== $(basename "$script")"
  node "$script"
done
