#!/usr/bin/env bash
# Installs what is missing, builds Tessaly and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source cmake/setup.sh
tessaly_install_missing
cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev -j "$(nproc)"
