#!/usr/bin/env bash
# A release build (VESTORA_RELEASE=ON) configures only with its own release
# channel, and carries nothing of the development key, certificate or
# loopback endpoint. Configures throw-away build folders; builds nothing.
#
# Usage: release_configuration_test.sh CMAKE HOST_SOURCE_DIR OPENSSL
set -uo pipefail
cmake="$1" source="$2" openssl="$3"
dev="$source/../var/release"
work="$(mktemp -d "${TMPDIR:-/tmp}/vestora-release-config-XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0

# A release key of its own and an authority of the release host.
key="$(printf 'untrusted comment: minisign public key 0123456789ABCDEF\nRWTvzauJZ0UjASNFZ4mrze8BI0VniavN7wEjRWeJq83vASNFZ4mrze8B\n' | base64 -w0)"
"$openssl" req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 \
  -subj "/CN=Release test authority" -keyout "$work/ca.key" -out "$work/ca.pem" 2>/dev/null || {
  echo "cannot make a test certificate"; exit 1; }
endpoint="https://releases.example/releases/latest.json"
dev_key="$(cat "$dev/minisign.pub.b64" 2>/dev/null || true)"

# One build folder for every case (the compiler is examined once); each case
# states all three settings, so that none is left over from the one before.
configure() {  # log name, then the three settings: key, endpoint, authority file
  "$cmake" -S "$source" -B "$work/build" -DVESTORA_RELEASE=ON -DVESTORA_BUILD_TESTS=OFF -DVESTORA_BUILD_BENCH=OFF \
    -DVESTORA_UPDATE_PUBKEY="$2" -DVESTORA_UPDATE_ENDPOINT="$3" -DVESTORA_UPDATE_CA_FILE="$4" >"$work/$1.log" 2>&1
}

refused() {  # name, expected message, -D settings
  local name="$1" expected="$2"
  shift 2
  if configure "refused" "$@"; then
    echo "FAIL $name: the release build configured"
    failures=$((failures + 1))
  elif ! tr -s ' \n' ' ' <"$work/refused.log" | grep -qF -- "$expected"; then
    echo "FAIL $name: the message does not say \"$expected\":"
    cat "$work/refused.log"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

refused "no release channel" "VESTORA_UPDATE_PUBKEY is not set" "" "" ""
refused "no release channel names the endpoint too" "VESTORA_UPDATE_ENDPOINT is not set" "" "" ""
refused "no endpoint" "VESTORA_UPDATE_ENDPOINT is not set" "$key" "" ""
refused "no key" "VESTORA_UPDATE_PUBKEY is not set" "" "$endpoint" ""
refused "key not base64" "VESTORA_UPDATE_PUBKEY is not base64" 'not a key!' "$endpoint" ""
refused "plain http" "VESTORA_UPDATE_ENDPOINT must be an https address" "$key" \
  http://releases.example/releases/latest.json ""
for loopback in https://127.0.0.1:4443/releases/latest.json https://localhost/latest.json "https://[::1]:4443/latest.json"; do
  refused "loopback $loopback" "VESTORA_UPDATE_ENDPOINT names the loopback" "$key" "$loopback" ""
done
refused "missing authority file" "VESTORA_UPDATE_CA_FILE: no such file" "$key" "$endpoint" "$work/none.pem"
if [[ -n "$dev_key" ]]; then
  refused "the development key" "VESTORA_UPDATE_PUBKEY is the development release key" "$dev_key" "$endpoint" ""
fi
if [[ -f "$dev/tls/cert.pem" ]]; then
  refused "the development certificate" "VESTORA_UPDATE_CA_FILE is the development certificate" \
    "$key" "$endpoint" "$dev/tls/cert.pem"
fi

# With its channel the release configures, with that channel and nothing else.
if ! configure "release" "$key" "$endpoint" "$work/ca.pem"; then
  echo "FAIL the release build with its channel did not configure:"
  cat "$work/release.log"
  failures=$((failures + 1))
else
  pinned="$work/build/generated/updater/pinned_authority.cpp"
  found="$(grep -rlF -- "$key" "$work/build" | head -1)"
  if [[ -z "$found" ]] || ! grep -rqF -- "$endpoint" "$work/build"; then
    echo "FAIL the release build does not carry its key and endpoint"
    failures=$((failures + 1))
  elif ! grep -qF -- "$(sed -n 2p "$work/ca.pem")" "$pinned"; then
    echo "FAIL the release build does not pin its authority"
    failures=$((failures + 1))
  elif grep -rqF -- "127.0.0.1:4443" "$work/build" ||
    { [[ -n "$dev_key" ]] && grep -rqF -- "$dev_key" "$work/build"; } ||
    { [[ -f "$dev/tls/cert.pem" ]] && grep -qF -- "$(sed -n 2p "$dev/tls/cert.pem")" "$pinned"; }; then
    echo "FAIL the release build carries something of the development channel"
    failures=$((failures + 1))
  else
    echo "ok   a release with its channel configures"
  fi
fi

# Without an authority the system's store is trusted: nothing is pinned.
if ! configure "release" "$key" "$endpoint" ""; then
  echo "FAIL the release build without an authority did not configure:"
  cat "$work/release.log"
  failures=$((failures + 1))
elif grep -qF -- "BEGIN CERTIFICATE" "$work/build/generated/updater/pinned_authority.cpp"; then
  echo "FAIL the release build without an authority pins one"
  failures=$((failures + 1))
else
  echo "ok   a release without an authority trusts the system's store"
fi

exit $((failures > 0))
