#!/usr/bin/env bash
# Runs the application on a real stream: sets up the machine, builds the Release application,
# serves a clip on 127.0.0.1 (RTSP through GStreamer's server; HTTP when that is unavailable),
# writes the script bundle beside the executable with a player view on the stream, runs the
# application for a few seconds or until Ctrl-C, and saves a PNG of its window.
#
# Usage: tools/run-app.sh [stream-address]   e.g. tools/run-app.sh rtsp://192.0.2.10:554/live
# Environment: RUN_SECONDS (default 10).
# Ctrl-Z sends the application to the background (its video is detached), `fg` brings it back.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target Quillora -j "$(nproc)"

build="$root/build/release"
out="$build/run-app"
mkdir -p "$out"
rm -f "$out/window.png"
seconds=${RUN_SECONDS:-10}

server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

# Starts a server in the background and waits for the line that names its port, which it puts
# in $port. $1: pattern of that line, the port its last field; the rest: the command.
start_server() {
  local pattern=$1; shift
  : >"$out/server.log"
  # The server's standard input stays open while this script runs (the RTSP server ends when it
  # closes).
  rm -f "$out/server.stdin"; mkfifo "$out/server.stdin"
  "$@" >"$out/server.log" 2>&1 <"$out/server.stdin" &
  server_pid=$!
  exec 9>"$out/server.stdin"
  for _ in $(seq 1 600); do
    port=$(grep -m1 -oE "$pattern" "$out/server.log" | awk '{print $NF}' || true)
    if [ -n "$port" ]; then return 0; fi
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  exec 9>&-
  cleanup; server_pid=""
  return 1
}

address=${1:-}
if [ -z "$address" ]; then
  lifetime=$((seconds + 120))
  if start_server '^READY [0-9]+' /usr/bin/python3 tests/fixtures/rtsp_server.py \
        --workdir "$out" --lifetime "$lifetime"; then
    address="rtsp://127.0.0.1:$port/stream"
  else
    echo "run-app: the RTSP server did not start (see $out/server.log); serving over HTTP instead" >&2
    clip="$out/clip.ts"
    [ -s "$clip" ] || ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=640x360:rate=25 -t 60 \
      -c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p -f mpegts "$clip"
    start_server 'port [0-9]+' /usr/bin/python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$out" ||
      { echo "run-app: the HTTP server did not start either (see $out/server.log)" >&2; exit 1; }
    address="http://127.0.0.1:$port/clip.ts"
  fi
fi

# The scene the script shows: one player view across the top of the 390 x 844 window.
python3 - "$address" >"$build/app/main.jsbundle" <<'PY'
import json, sys
print(json.dumps({"components": {"main": [
    {"module": "RuveDirEvavod", "frame": [0, 0, 390, 260],
     "props": {"url": sys.argv[1], "paused": False, "resizeMode": "contain"}}]}}))
PY

echo "run-app: playing $address for ${seconds}s (Ctrl-C ends it sooner)"
echo "run-app: what reaches the script:"
status=0
timeout --foreground --preserve-status -s INT "$seconds" \
  "$build/app/Quillora" --window-snapshot="$out/window.png" 2>"$out/app.log" || status=$?
grep -E '^(error|fatal): ' "$out/app.log" >&2 || true
echo "run-app: the application exited with status $status; its log: $out/app.log"
if [ -s "$out/window.png" ]; then
  echo "run-app: window picture: $out/window.png"
else
  echo "run-app: no window picture was written" >&2
  exit 1
fi
exit "$status"
