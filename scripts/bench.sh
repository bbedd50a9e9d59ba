#!/usr/bin/env bash
# Prints the benchmark figures: the host's native benchmarks, start-up to
# first paint and memory of the kiosk beside a bare WebKitGTK window, the
# bridge as the page sees it in the real window, the capture screen (hand
# detection, palm to countdown, still photo, entry; motion wake's cost), and a
# fitting visit in the real window (the kiosk's overhead, memory over visits). A
# summary goes to stdout and to build/bench/summary.txt. Figures never fail
# the run; it exits non-zero only when a tool itself cannot run.
#
# Expects a built tree (make bench builds first). Knobs, for quicker runs:
#   VESTORA_BENCH_MIN_TIME=0.2  VESTORA_BENCH_REPETITIONS=5  VESTORA_BENCH_STARTUP_RUNS=7
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bench_dir="$root/build/bench"
mkdir -p "$bench_dir"
rm -f "$bench_dir"/{native,startup,bridge,interface,hands,capture,capture-window,personal-color,selection,visit-window,visit-heap}.json "$bench_dir/summary.txt"
rm -f "$bench_dir/soak-window.json"

failed=()
step() {
  local name="$1"
  shift
  echo "== $name"
  if ! "$@"; then failed+=("$name"); fi
}

xvfb_pid=""
cleanup() {
  if [[ -n "$xvfb_pid" ]]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# One portrait Xvfb for every start-up run; it picks a free display itself
# and writes its number once it accepts connections.
start_xvfb() {
  local number_file="$bench_dir/xvfb.display"
  : >"$number_file"
  Xvfb -displayfd 3 -screen 0 1080x1920x24 -nolisten tcp 3>"$number_file" 2>"$bench_dir/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    if [[ -s "$number_file" ]]; then
      export DISPLAY=":$(tr -dc 0-9 <"$number_file")"
      return 0
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "bench: Xvfb did not start (see $bench_dir/xvfb.log)" >&2
  return 1
}

startup_and_memory() {
  start_xvfb || return 1
  node e2e/bench/startup.mjs
  local rc=$?
  cleanup
  return $rc
}

started=$SECONDS
step "native benchmarks" node e2e/bench/native.mjs
step "start-up and memory" startup_and_memory
step "bridge in the real window" node e2e/bench/bridge-window.mjs
step "interface bundle and first paint" node e2e/bench/interface.mjs
step "hand landmarker in Chromium" node e2e/bench/hands.mjs
step "capture in Chromium" node e2e/bench/capture.mjs
step "capture in the real window" node e2e/bench/capture-window.mjs
step "personal colour in Chromium and the real window" node e2e/bench/personal-color.mjs
step "selection screen in Chromium" node e2e/bench/selection.mjs
step "fitting visit in the real window" node e2e/bench/visit-window.mjs
step "what whole visits leave in the page, in Chromium" node e2e/bench/visit-heap.mjs
step "server load" bash -c 'cd server && node bench/load.mjs | tee "$0"' "$bench_dir/server-load.txt"
step "server pose and face models" bash -c 'cd server && npx tsx bench/vision.ts | tee "$0"' "$bench_dir/server-vision.txt"
step "server try-on, video, style and fitting jobs" bash -c 'cd server && npx tsx bench/fitting.ts | tee "$0"' "$bench_dir/server-fitting.txt"
step "Debian packages: installed size and start-up" scripts/package-bench.sh
# A day of visits: 500 by default (some four hours), VESTORA_SOAK_VISITS=50 for a quick curve.
step "a day of visits in the real window (soak)" node e2e/bench/soak-window.mjs
echo "== measured in $((SECONDS - started)) s"
echo
step "summary" node e2e/bench/summary.mjs

if ((${#failed[@]})); then
  echo "bench: could not run: ${failed[*]}" >&2
  exit 1
fi
