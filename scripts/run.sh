#!/usr/bin/env bash
# The system's main job for `make run`: LinkService in the foreground on
# 127.0.0.1:6725 with its data folder run-data/ in the checkout, and a
# database "Demo" on the embedded engine, created through the service the
# first time; then, where a display is set, the desktop client ovdesk on
# it (its per-user folder run-data/client/). The service runs until Ctrl-C
# (or SIGTERM), which stops it cleanly; closing the client leaves it running.
set -euo pipefail
BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
SERVICE="$BUILD/programs/linkservice/LinkService"
PROBE="$BUILD/programs/linkservice/LinkServiceProbe"
CLIENT="$BUILD/programs/ovdesk/ovdesk"
DATA="$ROOT/run-data"
PORT=6725

for P in "$SERVICE" "$PROBE"; do
  if [ ! -x "$P" ]; then
    echo "run: $P is not built" >&2
    exit 1
  fi
done
mkdir -p "$DATA"

OUT="$DATA/LinkService.out"
: >"$OUT"
"$SERVICE" --data-dir "$DATA" --port "$PORT" --listen 127.0.0.1 > >(tee -a "$OUT") 2>&1 &
PID=$!
CLIENT_PID=
stop() {
  if [ -n "$CLIENT_PID" ]; then
    kill -TERM "$CLIENT_PID" 2>/dev/null || true
  fi
  kill -TERM "$PID" 2>/dev/null || true
  wait "$PID" 2>/dev/null || true
}
trap 'stop; exit 0' INT TERM

# wait until the service listens, then make sure "Demo" exists and answers
READY=
for _ in $(seq 1 200); do
  if ! kill -0 "$PID" 2>/dev/null; then
    wait "$PID" || true
    echo "run: LinkService did not start; see $DATA/BridgeServer.log" >&2
    exit 1
  fi
  if grep -qs "listening on port" "$OUT"; then
    READY=1
    break
  fi
  sleep 0.1
done
if [ -z "$READY" ] || ! "$PROBE" --data-dir "$DATA" --port "$PORT" --create Demo --login Demo; then
  echo "run: LinkService does not serve \"Demo\" on 127.0.0.1:$PORT; see $DATA/BridgeServer.log" >&2
  stop
  exit 1
fi

cat <<TEXT

LinkService is running on 127.0.0.1:$PORT (data folder run-data/, log
run-data/BridgeServer.log, key files run-data/Keys/).
Connect a client to host 127.0.0.1, port $PORT, database "Demo"; log in as
"Administrator" with the default administrator password "qorvi".
Check it from another terminal with:
  $PROBE --data-dir "$DATA" --login Demo
TEXT

CLIENT_CMD=("$CLIENT" --user-dir "$DATA/client" /host=127.0.0.1 "/port=$PORT" /dbname=Demo)
if [ ! -x "$CLIENT" ]; then
  echo "The desktop client is not built (a build without the GUI); the service runs alone."
elif [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "Opening the desktop client:"
  echo "  ${CLIENT_CMD[*]}"
  "${CLIENT_CMD[@]}" &
  CLIENT_PID=$!
else
  echo "No display is set (DISPLAY and WAYLAND_DISPLAY are empty), so the desktop"
  echo "client is not opened. From a desktop session, start it with:"
  printf '  %q' "${CLIENT_CMD[0]}"
  printf ' %q' "${CLIENT_CMD[@]:1}"
  echo
fi
echo "Press Ctrl-C to stop the service."
# The service runs on when the client is closed: wait for the service only.
wait "$PID"
