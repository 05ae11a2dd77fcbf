#!/usr/bin/env bash
# Installs what is missing, builds, and starts the system on its embedded SQLite database.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
exec "${BUILD_DIR:-build}/bin/Marovi_Zaduva_Server" "$@"
