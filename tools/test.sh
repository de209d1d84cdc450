#!/usr/bin/env bash
# Builds and runs the whole test suite: once under AddressSanitizer + UndefinedBehaviorSanitizer
# (unit, integration and end-to-end tests), once under ThreadSanitizer (unit tests).
# Usage: tools/test.sh [preset ...]   (default: asan tsan)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

jobs=$(nproc)
presets=("$@")
((${#presets[@]})) || presets=(asan tsan)
for preset in "${presets[@]}"; do
  echo "== $preset: build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset: test"
  filter=()
  # ThreadSanitizer runs the unit tests; libVLC's own threads are covered by the asan run.
  [ "$preset" = tsan ] && filter=(-L unit)
  ctest --preset "$preset" -j "$jobs" "${filter[@]}" --timeout 300
done
