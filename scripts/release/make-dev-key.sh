#!/usr/bin/env bash
# Makes the development release-signing key pair and a TLS certificate for a
# local release host, under var/release/ (git-ignored). The secret key never
# leaves that folder; the kiosk build reads only the public key
# (minisign.pub.b64, the base64 of the public-key file text) and the
# certificate. An existing key is kept unless --force is given: replacing it
# makes every kiosk built with the old key refuse new releases.
#
# Usage: scripts/release/make-dev-key.sh [--force]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
dir="${VESTORA_RELEASE_DIR:-$root/var/release}"
force=0
[[ "${1:-}" == "--force" ]] && force=1

command -v minisign >/dev/null || { echo "make-dev-key: minisign is not installed (apt-get install minisign)" >&2; exit 1; }
command -v openssl >/dev/null || { echo "make-dev-key: openssl is not installed" >&2; exit 1; }

umask 077
mkdir -p "$dir/tls"
chmod 700 "$dir"

if [[ -f "$dir/minisign.key" && $force == 0 ]]; then
  echo "make-dev-key: keeping the existing key pair in $dir (use --force to replace it)"
else
  # A development key: no password, so that scripts can sign unattended.
  minisign -G -f -W -p "$dir/minisign.pub" -s "$dir/minisign.key" >/dev/null
  echo "make-dev-key: new release key pair in $dir"
fi
base64 -w0 "$dir/minisign.pub" > "$dir/minisign.pub.b64"
chmod 644 "$dir/minisign.pub" "$dir/minisign.pub.b64"

if [[ ! -f "$dir/tls/cert.pem" || $force == 1 ]]; then
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 825 \
    -subj "/CN=Vestora development release host" \
    -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" \
    -keyout "$dir/tls/key.pem" -out "$dir/tls/cert.pem" 2>/dev/null
  chmod 644 "$dir/tls/cert.pem"
  echo "make-dev-key: TLS certificate for 127.0.0.1/localhost in $dir/tls"
fi

echo "make-dev-key: public key (VESTORA_UPDATE_PUBKEY): $(cat "$dir/minisign.pub.b64")"
echo "make-dev-key: host builds read it when configured (make build configures again when it changes)."
