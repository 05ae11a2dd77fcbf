#!/usr/bin/env bash
# Installs what is missing, builds, and starts the client, which starts the local server.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
BIN="${BUILD_DIR:-build}/bin"
SETTINGS="${ZADUVA_HOME:-$BIN}"
mkdir -p "$SETTINGS"
# One shop on this machine: SoftVer 1 makes the client start the local server on its SQLite file.
if [ ! -e "$SETTINGS/SysSetup.ini" ]; then
  printf '[user]\nSoftVer=1\n' > "$SETTINGS/SysSetup.ini"
fi
exec "$BIN/Marovi_Zaduva_Client"
