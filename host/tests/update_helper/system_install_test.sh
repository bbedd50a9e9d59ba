#!/usr/bin/env bash
# One real installation through the update helper on this machine: a tiny
# vestora-kiosk 0.0.1 is installed with dpkg, a signed 0.0.2 is handed over
# in a spool folder as the kiosk hands it, the helper (as root) installs it,
# and `dpkg -s` must show 0.0.2; then the package is purged again. Skipped
# (77) when not root, or when vestora-kiosk is already installed here: the
# machine's own installation is never replaced by a test package.
# Usage: system_install_test.sh PATH-TO-vestora-update-helper
set -euo pipefail
helper="$1"
if [[ $(id -u) != 0 ]]; then echo "skipped: installing needs root"; exit 77; fi
# dpkg allows one run at a time; the package checks on this machine install too.
exec 9>/tmp/vestora-dpkg.lock
flock 9
state="$(dpkg-query -W -f '${Status}' vestora-kiosk 2>/dev/null || true)"
if [[ -n "$state" && "$state" != *not-installed ]]; then
  echo "skipped: vestora-kiosk is installed on this machine ($(dpkg-query -W -f '${Version}' vestora-kiosk)); not replacing it"
  exit 77
fi
work="$(mktemp -d)"
cleanup() {
  dpkg --purge vestora-kiosk >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

build() {  # VERSION: a package with one file naming its version
  local tree="$work/tree-$1"
  mkdir -p "$tree/DEBIAN" "$tree/usr/share/doc/vestora-kiosk"
  printf 'Package: vestora-kiosk\nVersion: %s\nArchitecture: all\nMaintainer: Vestora <dev@vestora.invalid>\nDescription: update helper test package\n' "$1" >"$tree/DEBIAN/control"
  echo "$1" >"$tree/usr/share/doc/vestora-kiosk/update-helper-test"
  dpkg-deb --root-owner-group -Znone --build "$tree" "$work/vestora-kiosk_$1_all.deb" >/dev/null
}
build 0.0.1
build 0.0.2
dpkg --install "$work/vestora-kiosk_0.0.1_all.deb" >/dev/null
minisign -G -W -p "$work/test.pub" -s "$work/test.key" >/dev/null
# The spool as the package makes it: root's, writable by the kiosk's group.
spool="$work/spool"
mkdir -m 0770 "$spool"
cp "$work/vestora-kiosk_0.0.2_all.deb" "$spool/release.deb"
minisign -S -s "$work/test.key" -m "$spool/release.deb" -x "$spool/release.deb.minisig" \
  -t "timestamp:$(date +%s)"$'\t'"file:vestora-kiosk_0.0.2_all.deb"$'\t'"version:0.0.2" >/dev/null
echo install >"$spool/request"

"$helper" --spool "$spool" --public-key-file "$work/test.pub" --work-dir "$work"

status="$(dpkg -s vestora-kiosk)"
grep -qx 'Version: 0.0.2' <<<"$status" || { echo "dpkg -s after the helper:"; echo "$status"; exit 1; }
grep -qx 'Status: install ok installed' <<<"$status" || { echo "$status"; exit 1; }
[[ "$(cat /usr/share/doc/vestora-kiosk/update-helper-test)" == 0.0.2 ]]
[[ "$(cat "$spool/outcome")" == "installed 0.0.2" ]]
[[ ! -e "$spool/release.deb" && ! -e "$spool/request" ]]
echo "installed through the helper: $(grep '^Version' <<<"$status")"
