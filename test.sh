#!/usr/bin/env bash
# Installs what is missing, builds Tessaly and runs every test: the suite, the
# suite again under AddressSanitizer and UndefinedBehaviorSanitizer (all but
# the end-to-end test), and each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")"
source cmake/setup.sh
tessaly_install_missing "${tessaly_test_packages[@]}"
jobs="$(nproc)"
for preset in dev asan fuzz; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j "$jobs"
done
