#!/usr/bin/env bash
# Installs what is missing, builds Tessaly in Release and starts it.
set -euo pipefail
cd "$(dirname "$0")"
source cmake/setup.sh
tessaly_install_missing
cmake --preset release >/dev/null
cmake --build --preset release
exec ./build/release/app/tessaly "$@"
