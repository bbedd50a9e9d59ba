#!/usr/bin/env bash
# Starts the kiosk window. Without a display it runs inside Xvfb on a
# portrait 1080 x 1920 screen and tells how to look at it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kiosk="$root/build/host/vestora-kiosk"

if [[ -n "${DISPLAY:-}" ]]; then
  exec "$kiosk"
fi

display=":${VESTORA_DISPLAY:-99}"
echo "run: no display; starting Xvfb on $display (1080x1920)"
Xvfb "$display" -screen 0 1080x1920x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
echo "run: the kiosk is on $display. To see it:"
echo "       DISPLAY=$display import -window root /tmp/kiosk.png   # then open /tmp/kiosk.png"
echo "run: Ctrl+C stops it."
DISPLAY="$display" dbus-run-session -- "$kiosk"
