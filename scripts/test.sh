#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; arguments go to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh "$@"
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
