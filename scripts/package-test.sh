#!/usr/bin/env bash
# Checks the Debian packages on this machine, as root: builds them, makes a
# higher version of the same build, runs lintian, installs them, starts the
# installed back end (as its unit would) and the installed kiosk (by the
# session's own command, under Xvfb, as the kiosk's user), upgrades, removes
# and purges. Leaves the packages purged. systemd need not be running: the
# units are checked with systemd-analyze verify.
#
# Usage: scripts/package-test.sh   (make test runs it)
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

passed=0
failed=0
check() {
  local name="$1"
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "  ok   $name"
  else
    failed=$((failed + 1))
    echo "  FAIL $name"
  fi
}
finish() {
  echo "packages: $passed passed, $failed failed"
  ((failed == 0))
  exit
}

if [[ "$(id -u)" != 0 ]]; then
  echo "package-test: installing packages needs root; skipped"
  echo "packages: 0 passed, 0 failed, 1 skipped"
  exit 0
fi

work="$root/build/package-test"
screens="$root/build/screenshots"
rm -rf "$work"
mkdir -p "$work/a" "$work/b" "$screens"
pkgs=(vestora-kiosk-session vestora-kiosk vestora-server)
old="$(sed -n 's/^project(vestora_host VERSION \([0-9.]*\).*/\1/p' host/CMakeLists.txt)"
new="$old+1"
pids=()
mounts=()
cleanup() {
  for pid in "${pids[@]}"; do kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null; done
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
}
trap cleanup EXIT

# ---- build and lintian ------------------------------------------------------

build() {  # version folder
  flock /tmp/vestora-build.lock env VESTORA_PACKAGE_VERSION="$1" VESTORA_PACKAGE_DIR="$2" \
    VESTORA_DEB_COMPRESSION=gzip scripts/package.sh >"$2/package.log" 2>&1 ||
    { cat "$2/package.log"; return 1; }
  [[ "$(ls "$2"/*.deb | wc -l)" == 3 ]]
}
# The higher version is the same build with its version raised: what an
# upgrade does to the machine does not depend on what changed inside.
repack() {  # version from-folder to-folder
  local deb dir
  for deb in "$2"/*.deb; do
    dir="$(mktemp -d "$3/repack-XXXXXX")"
    dpkg-deb -R "$deb" "$dir" && sed -i "s/^Version: .*/Version: $1/" "$dir/DEBIAN/control" &&
      dpkg-deb -Zgzip -b "$dir" "$3/" >/dev/null || return 1
    rm -rf "$dir"
  done
  [[ "$(ls "$3"/*.deb | wc -l)" == 3 ]]
}
echo "== building $old and $new"
check "packages build ($old)" build "$old" "$work/a"
check "a higher version ($new) of the same build" repack "$new" "$work/a" "$work/b"
if ((failed)); then finish; fi

lint() {
  lintian --fail-on error --tag-display-limit 0 "$work"/a/*.deb >"$work/lintian.txt" 2>&1
  local status=$?
  echo "       lintian: $(grep -c '^E:' "$work/lintian.txt") errors, $(grep -c '^W:' "$work/lintian.txt") warnings"
  grep -E '^(E|W):' "$work/lintian.txt" | sed 's/^/       /'
  return $status
}
check "lintian finds no errors" lint

# ---- install ----------------------------------------------------------------

# dpkg allows one run at a time; other checks on this machine install too.
exec 9>/tmp/vestora-dpkg.lock
flock 9
status_of() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null; }
version_of() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null; }
all_status() {  # wanted status
  local p
  for p in "${pkgs[@]}"; do [[ "$(status_of "$p")" == "$1" ]] || { echo "       $p: $(status_of "$p")"; return 1; }; done
}
for p in "${pkgs[@]}"; do
  [[ -z "$(status_of "$p")" || "$(status_of "$p")" == "unknown ok not-installed" ]] || dpkg -P "$p" >/dev/null 2>&1
done

echo "== install $old"
check "the packages install on a machine without a display" \
  bash -c "dpkg -i '$work'/a/*.deb >'$work/install.log' 2>&1 || { cat '$work/install.log'; exit 1; }"
check "all three are installed" all_status "install ok installed"
check "system users made, the kiosk's in the video and input groups" bash -c '
  getent passwd vestora-server >/dev/null && getent passwd vestora-kiosk >/dev/null &&
  id -nG vestora-kiosk | grep -qw video && id -nG vestora-kiosk | grep -qw input &&
  [[ "$(stat -c %U /var/lib/vestora-server)" == vestora-server && "$(stat -c %U /var/lib/vestora-kiosk)" == vestora-kiosk ]]'
check "the update hand-over folder is the kiosk user's group's alone" bash -c \
  '[[ "$(stat -c "%U:%G %a" /var/spool/vestora-kiosk-update)" == "root:vestora-kiosk 770" ]]'
check "the Pretendard font is installed with the kiosk" bash -c \
  'fc-list : file family | grep "^/usr/share/fonts/opentype/pretendard/" | grep -q Pretendard'
units=(/lib/systemd/system/vestora-server.service /lib/systemd/system/vestora-kiosk.service
  /lib/systemd/system/vestora-kiosk-display.service /lib/systemd/system/vestora-update-helper.path
  /lib/systemd/system/vestora-update-helper.service)
verify_units() {
  local out
  out="$(SYSTEMD_LOG_LEVEL=warning systemd-analyze verify --man=no "${units[@]}" 2>&1)" && [[ -z "$out" ]] ||
    { echo "$out" | sed 's/^/       /'; return 1; }
}
check "systemd-analyze verify passes the units" verify_units
check "nothing on the kiosk's way to standby waits for the network" bash -c \
  '! grep -Eq "network(-online)?\.target" /lib/systemd/system/vestora-kiosk.service /lib/systemd/system/vestora-kiosk-display.service'
no_display() {
  local out
  out="$(timeout 3 runuser -u vestora-kiosk -- /usr/libexec/vestora-kiosk/display 2>&1)"
  [[ $? == 124 && "$out" == *"no display device"*"the kiosk starts once one appears"* ]] || { echo "       $out"; return 1; }
}
if compgen -G '/dev/dri/card*' >/dev/null || compgen -G '/dev/fb*' >/dev/null; then
  echo "  skip the display waits for a display device (this machine has one)"
else
  check "without a display device the display waits and says so" no_display
fi

# ---- the installed back end, started as its unit starts it -----------------

unit_value() { sed -n "s/^$1=//p" /lib/systemd/system/vestora-server.service | tail -n 1; }
server_log="$work/server.log"
start_server() {  # data folder [extra VAR=value ...]
  local data="$1"
  shift
  local env=()
  mapfile -t env < <(grep -E '^[A-Z_]+=' /etc/default/vestora-server)
  # shellcheck disable=SC2046
  (cd "$(unit_value WorkingDirectory)" && exec setsid runuser -u vestora-server -- env -i PATH=/usr/bin:/bin \
    $(unit_value Environment) "${env[@]}" DATA_DIR="$data" PORT=0 AI_DELAY_MS=0 "$@" \
    $(unit_value ExecStart)) >"$server_log" 2>&1 &
  server_pid=$!
  pids+=("$server_pid")
  for _ in $(seq 1500); do
    server_url="$(sed -n 's/^\[server\] listening on \(http:[^ ]*\).*/\1/p' "$server_log")"
    [[ -n "$server_url" ]] && return 0
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.2
  done
  cat "$server_log"
  return 1
}
stop_server() { kill -- "-$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; return 0; }
gql() {  # query
  curl -s -m 30 -H 'Content-Type: application/json' --data "$1" "$server_url/graphql"
}
login() {  # password
  gql "{\"query\":\"mutation { login(email: \\\"demo@vestora.local\\\", password: \\\"$1\\\") { success message } }\"}"
}
server_first_start() {
  start_server /var/lib/vestora-server || return 1
  [[ "$(gql '{"query":"query { __typename }"}')" == *Query* ]] || { echo "       no answer"; return 1; }
  local password
  password="$(sed -n 's/.*with the generated password \([^ ]*\).*/\1/p' "$server_log")"
  [[ -n "$password" ]] || { echo "       no demo password in its output"; return 1; }
  [[ "$(login "$password")" == *'"success":true'* ]] || { echo "       the printed password does not sign in"; return 1; }
  stop_server
  start_server /var/lib/vestora-server || return 1
  ! grep -q "$password" "$server_log" || { echo "       the password was printed again"; return 1; }
  stop_server
}
echo "== the installed back end"
check "starts as its user, prints the demo password on its first start only" server_first_start

# A full disk: the write fails with a clear error, the server keeps running
# and takes writes again once there is room.
disk_full() {
  local data
  data="$(mktemp -d /tmp/vestora-package-full-XXXXXX)"
  mount -t tmpfs -o size=48m,mode=0750 tmpfs "$data" || { echo "       cannot mount a small disk here"; return 0; }
  mounts+=("$data")
  chown vestora-server:vestora-server "$data"
  start_server "$data" DEMO_PASSWORD=full-disk-test || return 1
  dd if=/dev/zero of="$data/filler" bs=1M 2>/dev/null
  sync
  local answer
  answer="$(login full-disk-test)"
  [[ "$answer" == *'"code":"DISK_FULL"'* ]] || { echo "       full disk: $answer"; return 1; }
  grep -q 'unexpected error in login: SQLITE_FULL' "$server_log" || { echo "       nothing in its log"; return 1; }
  kill -0 "$server_pid" || { echo "       the server died"; return 1; }
  rm -f "$data/filler"
  answer="$(login full-disk-test)"
  [[ "$answer" == *'"success":true'* ]] || { echo "       after freeing room: $answer"; return 1; }
  stop_server
  umount "$data" && rmdir "$data"
}
check "a full disk fails the write clearly and the server carries on" disk_full

# ---- the installed kiosk, started by the session's command -----------------

echo "== the installed kiosk under Xvfb"
display=":$((200 + RANDOM % 200))"
profile="$(mktemp -d /tmp/vestora-package-kiosk-XXXXXX)"
chown vestora-kiosk:vestora-kiosk "$profile"
as_kiosk() {
  runuser -u vestora-kiosk -- env -i PATH=/usr/bin:/bin DISPLAY="$display" HOME="$profile" \
    XDG_DATA_HOME="$profile/data" XDG_CACHE_HOME="$profile/cache" XDG_CONFIG_HOME="$profile/config" "$@"
}
shot="$screens/package-standby.png"
kiosk_standby() {
  setsid bash -c "$(declare -f as_kiosk); display='$display' profile='$profile' as_kiosk /usr/libexec/vestora-kiosk/session" \
    >"$work/kiosk.log" 2>&1 &
  kiosk_pid=$!
  pids+=("$kiosk_pid")
  # The display comes up after the session has started, as it can on power-on.
  for _ in $(seq 100); do
    grep -q "the display $display does not answer yet" "$work/kiosk.log" && break
    sleep 0.1
  done
  grep -q "the display $display does not answer yet" "$work/kiosk.log" || { cat "$work/kiosk.log"; return 1; }
  Xvfb "$display" -screen 0 1080x1920x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  # Standby is up once the page has painted and the screen shows more than
  # one colour.
  for _ in $(seq 480); do
    kill -0 "$kiosk_pid" 2>/dev/null || { tail -n 20 "$work/kiosk.log"; return 1; }
    if DISPLAY="$display" import -window root "$work/screen.png" 2>/dev/null &&
      (($(convert "$work/screen.png" -format '%k' info: 2>/dev/null || echo 1) > 50)); then
      sleep 2
      DISPLAY="$display" import -window root "$shot"
      echo "       standby: $shot"
      return 0
    fi
    sleep 0.5
  done
  tail -n 20 "$work/kiosk.log"
  return 1
}
check "the session command waits for the display, then brings the installed kiosk to standby" kiosk_standby
second_kiosk() {
  local out status
  out="$(as_kiosk /usr/bin/vestora-kiosk 2>&1)"
  status=$?
  [[ $status == 3 && "$out" == *"another kiosk is already running"* ]] || { echo "       $status: $out"; return 1; }
  kill -0 "$kiosk_pid"
}
check "a second kiosk started by hand is refused and the first keeps running" second_kiosk
kill -- "-$kiosk_pid" 2>/dev/null
wait "$kiosk_pid" 2>/dev/null

# ---- upgrade, remove, purge -------------------------------------------------

echo "== upgrade to $new, remove, purge"
echo "# changed on this machine" >>/etc/default/vestora-server
dpkg -L "${pkgs[@]}" 2>/dev/null | sort -u >"$work/files.txt"
check "the upgrade installs" bash -c "dpkg -i '$work'/b/*.deb >'$work/upgrade.log' 2>&1 || { cat '$work/upgrade.log'; exit 1; }"
check "all three are at $new" bash -c "for p in ${pkgs[*]}; do [[ \"\$(dpkg-query -W -f='\${Version}' \$p)\" == '$new' ]] || exit 1; done"
check "the upgrade keeps the settings changed here and the data" bash -c \
  'grep -q "changed on this machine" /etc/default/vestora-server && [[ -f /var/lib/vestora-server/vestora.sqlite ]]'
check "remove leaves settings and data" bash -c "
  dpkg -r ${pkgs[*]} >'$work/remove.log' 2>&1 || { cat '$work/remove.log'; exit 1; }
  [[ ! -e /usr/bin/vestora-kiosk && -f /etc/default/vestora-server && -f /etc/default/vestora-kiosk ]] &&
  [[ -f /var/lib/vestora-server/vestora.sqlite ]]"
removed_state() {
  [[ "$(status_of vestora-kiosk)" == "unknown ok not-installed" &&
    "$(status_of vestora-kiosk-session)" == "deinstall ok config-files" &&
    "$(status_of vestora-server)" == "deinstall ok config-files" ]] ||
    { for p in "${pkgs[@]}"; do echo "       $p: $(status_of "$p")"; done; return 1; }
}
check "dpkg keeps only the settings of the removed packages" removed_state
leftovers() {
  local file
  while read -r file; do
    [[ ! -d "$file" && ( -f "$file" || -L "$file" ) ]] && { echo "       left: $file"; return 1; }
  done <"$work/files.txt"
  [[ ! -e /var/lib/vestora-server && ! -e /var/lib/vestora-kiosk && ! -e /var/spool/vestora-kiosk-update &&
    ! -e /etc/default/vestora-server && ! -e /etc/default/vestora-kiosk ]] ||
    { echo "       data or settings left"; return 1; }
}
check "purge removes settings, data and every file" bash -c "
  dpkg -P ${pkgs[*]} >'$work/purge.log' 2>&1 || { cat '$work/purge.log'; exit 1; }
  $(declare -f leftovers); work='$work' leftovers"
for p in "${pkgs[@]}"; do
  [[ -z "$(status_of "$p")" || "$(status_of "$p")" == "unknown ok not-installed" ]] || { echo "       $p: $(status_of "$p")"; failed=$((failed + 1)); }
done
rm -rf "$profile"
finish
