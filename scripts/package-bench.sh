#!/usr/bin/env bash
# Figures of the Debian packages: the installed size of each, and, as root,
# the installed kiosk's start to its standby's first paint by the session's
# own command beside a bare WebKitGTK window (build/host/vestora_bare_window),
# alternating in one run under one Xvfb. Installs the packages from
# build/packages/ (made first when missing) and purges them afterwards unless
# they were installed before. Figures go to stdout and build/bench/packages.txt.
#
#   VESTORA_BENCH_PACKAGE_RUNS=5   start-ups of each
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
out="$root/build/bench/packages.txt"
mkdir -p "$(dirname "$out")"
: >"$out"
say() { echo "$*" | tee -a "$out"; }
runs="${VESTORA_BENCH_PACKAGE_RUNS:-5}"
version="$(sed -n 's/^project(vestora_host VERSION \([0-9.]*\).*/\1/p' host/CMakeLists.txt)"
debs=(build/packages/vestora-kiosk_"$version"_amd64.deb build/packages/vestora-kiosk-session_"$version"_all.deb
  build/packages/vestora-server_"$version"_amd64.deb)
for deb in "${debs[@]}"; do
  [[ -f "$deb" ]] || { flock /tmp/vestora-build.lock scripts/package.sh || exit 1; break; }
done
for deb in "${debs[@]}"; do
  say "packages: $(dpkg-deb -f "$deb" Package) installs $(($(dpkg-deb -f "$deb" Installed-Size) / 1024)) MiB" \
    "($(($(stat -c %s "$deb") / 1024)) KiB package, $(dpkg-deb -f "$deb" Version))"
done

[[ "$(id -u)" == 0 ]] || { say "packages: start-up needs root to install; skipped"; exit 0; }
bare="$root/build/host/vestora_bare_window"
[[ -x "$bare" ]] || { say "packages: $bare is missing (make build); start-up skipped"; exit 0; }

exec 9>/tmp/vestora-dpkg.lock
flock 9
installed_before=0
[[ "$(dpkg-query -W -f='${Status}' vestora-kiosk-session 2>/dev/null)" == "install ok installed" ]] && installed_before=1
if ((!installed_before)); then
  dpkg -i "${debs[@]}" >/dev/null 2>&1 || { say "packages: the packages do not install"; exit 1; }
fi
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null; done
  ((installed_before)) || dpkg -P vestora-kiosk-session vestora-kiosk vestora-server >/dev/null 2>&1
  rm -rf "${profile:-}"
}
trap cleanup EXIT

display=":$((400 + RANDOM % 200))"
Xvfb "$display" -screen 0 1080x1920x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
profile="$(mktemp -d /tmp/vestora-package-bench-XXXXXX)"
export display profile bare
chown vestora-kiosk:vestora-kiosk "$profile"

# Milliseconds from the spawn to the page's "[Boot] first paint at <epoch ms>".
first_paint() {  # function
  local log="$profile/run.log" started painted
  # The log is emptied here, not by the start's own redirection: the loop
  # below could otherwise read the last start's line before the new start
  # has opened the file.
  rm -f "$profile/leader"
  : >"$log"
  started="$(date +%s%3N)"
  # The session's leader writes its id: the whole session ends with it.
  setsid bash -c "echo \$\$ >'$profile/leader'; $(declare -f "$1"); $1" >>"$log" 2>&1 &
  local pid=$!
  for _ in $(seq 600); do
    painted="$(sed -n 's/.*\[Boot\] first paint at \([0-9]*\).*/\1/p' "$log" | head -n 1)"
    [[ -n "$painted" ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  # The leader wrote its id before anything could reach the log.
  kill -- "-$(cat "$profile/leader")" 2>/dev/null
  wait "$pid" 2>/dev/null
  [[ -n "$painted" ]] && echo $((painted - started))
}
installed_kiosk() {
  runuser -u vestora-kiosk -- env -i PATH=/usr/bin:/bin DISPLAY="$display" HOME="$profile" \
    XDG_DATA_HOME="$profile/data" XDG_CACHE_HOME="$profile/cache" XDG_CONFIG_HOME="$profile/config" \
    stdbuf -oL /usr/libexec/vestora-kiosk/session
}
bare_window() { DISPLAY="$display" dbus-run-session -- stdbuf -oL "$bare"; }

median() { sort -n | awk '{a[NR]=$1} END {if (NR) print a[int((NR+1)/2)]; else print "none"}'; }
# One untimed start of each warms the caches and the profile.
first_paint installed_kiosk >/dev/null
first_paint bare_window >/dev/null
kiosk_ms=()
bare_ms=()
for i in $(seq "$runs"); do
  kiosk_ms+=("$(first_paint installed_kiosk)")
  bare_ms+=("$(first_paint bare_window)")
  echo "packages: run $i: installed kiosk ${kiosk_ms[-1]:-none} ms, bare window ${bare_ms[-1]:-none} ms"
done
k="$(printf '%s\n' "${kiosk_ms[@]}" | grep . | median)"
b="$(printf '%s\n' "${bare_ms[@]}" | grep . | median)"
ratio="$(awk -v k="$k" -v b="$b" 'BEGIN { if (b > 0 && k > 0) printf "%.2f", k / b; else print "n/a" }')"
say "packages: session start to standby's first paint, median of $runs: installed kiosk $k ms, bare WebKitGTK window $b ms (${ratio}x)"
