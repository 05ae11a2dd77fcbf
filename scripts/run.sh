#!/usr/bin/env bash
# Installs what is missing, builds, and starts the client, which starts the local server.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
BIN="${BUILD_DIR:-build}/bin"
SETTINGS="${ZADUVA_HOME:-$BIN}"
mkdir -p "$SETTINGS"
# The client reads its report templates from the settings folder: a moved one starts with the defaults.
if [ "$SETTINGS" != "$BIN" ] && [ ! -e "$SETTINGS/report" ]; then
  cp -r "$BIN/report" "$SETTINGS/report"
fi
# The demo's payment service: the simulator on 127.0.0.1:9910 with a certificate of its own.
# (Its folder must not be named after the simulator, which sits in the same folder when unset.)
DEMO_PAY="$SETTINGS/pay_demo"
DEMO_PAY_URL="https://127.0.0.1:9910"
# One shop on this machine: SoftVer 1 makes the client start the local server on its SQLite file.
if [ ! -e "$SETTINGS/SysSetup.ini" ]; then
  printf '[user]\nSoftVer=1\n[MvPay]\nService_Url=%s\nCa_File=%s\n' "$DEMO_PAY_URL" "$DEMO_PAY/ca.pem" \
    > "$SETTINGS/SysSetup.ini"
fi
SIM_PID=""
if grep -qiF "Ca_File=$DEMO_PAY/ca.pem" "$SETTINGS/SysSetup.ini"; then
  if [ ! -e "$DEMO_PAY/server.pem" ]; then
    mkdir -p "$DEMO_PAY"
    (
      cd "$DEMO_PAY"
      openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem \
        -days 3650 -subj /CN=pay_sim-demo-ca 2>/dev/null
      openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr \
        -subj /CN=localhost 2>/dev/null
      printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n' > server.ext
      openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 3650 \
        -extfile server.ext 2>/dev/null
      chmod 600 ca.key server.key
    )
  fi
  # Every code is paid unless a test script says otherwise; the journal shows what was asked.
  "$BIN/pay_sim" --cert "$DEMO_PAY/server.pem" --key "$DEMO_PAY/server.key" --port 9910 \
    --script 1000000000000000=declined --script 2000000000000000=pending \
    --journal "$DEMO_PAY/journal.txt" < /dev/null 2>> "$DEMO_PAY/pay_sim.log" &
  SIM_PID=$!
  trap 'kill "$SIM_PID" 2>/dev/null || true' EXIT
fi
"$BIN/Marovi_Zaduva_Client"
