#!/usr/bin/env bash
# Signs a release file with the release key and writes the release manifest
# that the kiosk's updater reads (latest.json).
#
# Usage: scripts/release/sign-release.sh FILE VERSION URL [NOTES] > latest.json
#   FILE     the release: on Linux the vestora-kiosk executable itself
#   VERSION  its semantic version ("2.7.0")
#   URL      the HTTPS address FILE will be served at
# Environment: VESTORA_RELEASE_KEY (secret key file; default
# var/release/minisign.key), VESTORA_RELEASE_PLATFORM (manifest key; default
# linux-x86_64-executable). FILE.minisig is written beside FILE.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
if (($# < 3)); then
  sed -n '4,11p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
file="$1" version="$2" url="$3" notes="${4:-}"
key="${VESTORA_RELEASE_KEY:-$root/var/release/minisign.key}"
platform="${VESTORA_RELEASE_PLATFORM:-linux-x86_64-executable}"

[[ -f "$file" ]] || { echo "sign-release: no such file: $file" >&2; exit 1; }
[[ -f "$key" ]] || { echo "sign-release: no secret key at $key (scripts/release/make-dev-key.sh makes one)" >&2; exit 1; }
[[ "$url" == https://* ]] || { echo "sign-release: the release address must be HTTPS: $url" >&2; exit 1; }

minisign -S -s "$key" -m "$file" -x "$file.minisig" \
  -t "vestora-kiosk $version $(basename "$file")" >/dev/null

python3 - "$version" "$url" "$notes" "$platform" "$file.minisig" <<'PY'
import base64, datetime, json, sys
version, url, notes, platform, sig_path = sys.argv[1:6]
with open(sig_path, 'rb') as f:
    signature = base64.b64encode(f.read()).decode('ascii')
manifest = {
    'version': version,
    'notes': notes,
    'pub_date': datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0).isoformat().replace('+00:00', 'Z'),
    'platforms': {platform: {'url': url, 'signature': signature}},
}
print(json.dumps(manifest, indent=2))
PY
