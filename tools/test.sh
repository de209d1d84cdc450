#!/usr/bin/env bash
# Builds and runs the test suite: under AddressSanitizer + UndefinedBehaviorSanitizer every test
# (unit, integration and end-to-end), under ThreadSanitizer the unit and integration tests, where
# our threads meet libVLC's in this process (the end-to-end tests run the application as a child
# process and, on two cores, would take CI past its time).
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
  filter=()
  [ "$preset" = tsan ] && filter=(-LE '^app$')
  ctest --preset "$preset" -j "$jobs" --timeout 300 "${filter[@]}"
done
