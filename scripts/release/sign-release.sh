#!/usr/bin/env bash
# Signs a release file with the release key and writes the release manifest
# that the kiosk's updater reads (latest.json).
#
# The signature's trusted comment (covered by minisign's global signature)
# names the release, in tab-separated key:value fields:
#   timestamp:UNIX-SECONDS<TAB>file:FILE-NAME<TAB>version:VERSION
# The updater installs a release only when `version` is the manifest's version
# and `file` the last path segment of the manifest's URL, so a signed older
# build cannot be announced as a newer one. The manifest also states the
# release's `size` in bytes, which the updater holds the download to.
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
  sed -n '13,19p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
file="$1" version="$2" url="$3" notes="${4:-}"
key="${VESTORA_RELEASE_KEY:-$root/var/release/minisign.key}"
platform="${VESTORA_RELEASE_PLATFORM:-linux-x86_64-executable}"

[[ -f "$file" ]] || { echo "sign-release: no such file: $file" >&2; exit 1; }
[[ -f "$key" ]] || { echo "sign-release: no secret key at $key (scripts/release/make-dev-key.sh makes one)" >&2; exit 1; }
[[ "$url" == https://* ]] || { echo "sign-release: the release address must be HTTPS: $url" >&2; exit 1; }
[[ "$version" =~ ^v?[0-9]+\.[0-9]+\.[0-9]+([-+][0-9A-Za-z.+-]*)?$ ]] ||
  { echo "sign-release: not a semantic version: $version" >&2; exit 1; }
name="$(basename "$file")"
[[ "$name" =~ ^[^[:space:]]+$ ]] || { echo "sign-release: the file name must not hold white space: $name" >&2; exit 1; }
# The updater compares the comment's file with the address's last segment.
url_name="${url%%[?#]*}"
url_name="${url_name##*/}"
[[ "$url_name" == "$name" ]] ||
  { echo "sign-release: the address must end in the file's name ($name): $url" >&2; exit 1; }

minisign -S -s "$key" -m "$file" -x "$file.minisig" \
  -t "timestamp:$(date +%s)"$'\t'"file:$name"$'\t'"version:$version" >/dev/null

python3 - "$version" "$url" "$notes" "$platform" "$file.minisig" "$(stat -c %s "$file")" <<'PY'
import base64, datetime, json, sys
version, url, notes, platform, sig_path, size = sys.argv[1:7]
with open(sig_path, 'rb') as f:
    signature = base64.b64encode(f.read()).decode('ascii')
manifest = {
    'version': version,
    'notes': notes,
    'pub_date': datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0).isoformat().replace('+00:00', 'Z'),
    'platforms': {platform: {'url': url, 'signature': signature, 'size': int(size)}},
}
print(json.dumps(manifest, indent=2))
PY
