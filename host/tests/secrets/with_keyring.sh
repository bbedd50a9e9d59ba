#!/usr/bin/env bash
# Runs a command on a private session bus with an unlocked gnome-keyring as
# its Secret Service (the keyring's files in a temporary folder), and tells
# the command that a keyring is expected (VESTORA_EXPECT_KEYRING=1).
set -euo pipefail
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export XDG_DATA_HOME="$home" XDG_RUNTIME_DIR="$home" HOME="$home" VESTORA_EXPECT_KEYRING=1
dbus-run-session -- bash -c '
  printf kiosk-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  # The daemon answers before it owns its bus name: wait for the name (10 s).
  for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true" && break
    sleep 0.1
  done
  exec "$@"' bash "$@"
