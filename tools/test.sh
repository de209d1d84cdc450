#!/usr/bin/env bash
# Builds and runs the whole test suite (unit, integration and end-to-end tests): once under
# AddressSanitizer + UndefinedBehaviorSanitizer, once under ThreadSanitizer.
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
  # Tests that play real-time streams run one at a time (a CTest lock), beside the others.
  ctest --preset "$preset" -j "$jobs" --timeout 300
done
