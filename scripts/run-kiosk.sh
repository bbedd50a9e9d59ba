#!/usr/bin/env bash
# Starts the reference back end, waits until it answers, then the kiosk
# window; stopping the kiosk stops the back end. Without a display the window
# runs inside Xvfb on a portrait 1080 x 1920 screen and the script says how
# to look at it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kiosk="$root/build/host/vestora-kiosk"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT

# The server prints a generated demo password once on its first start: its
# output stays on this terminal and is never written to a file.
(cd "$root/server" && exec node_modules/.bin/tsx src/index.ts) &
pids+=($!)
node -e '
const url = process.argv[1];
const deadline = Date.now() + 30000;
(async function probe() {
  try {
    const r = await fetch(url, { method: "POST", headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ query: "query { __typename }" }) });
    if (r.ok) return;
  } catch {}
  if (Date.now() > deadline) { console.error("run: the back end did not answer at " + url); process.exit(1); }
  setTimeout(probe, 200);
})();' "${API_GRAPHQL_URL:-http://127.0.0.1:${PORT:-4000}/graphql}"
echo "run: the back end answers at ${API_GRAPHQL_URL:-http://127.0.0.1:${PORT:-4000}/graphql}"

if [[ -n "${DISPLAY:-}" ]]; then
  "$kiosk"
  exit
fi

display=":${VESTORA_DISPLAY:-99}"
echo "run: no display; starting Xvfb on $display (1080x1920)"
Xvfb "$display" -screen 0 1080x1920x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
echo "run: the kiosk is on $display. To see it:"
echo "       DISPLAY=$display import -window root /tmp/kiosk.png   # then open /tmp/kiosk.png"
echo "run: Ctrl+C stops it."
DISPLAY="$display" dbus-run-session -- "$kiosk"
