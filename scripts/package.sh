#!/usr/bin/env bash
# Builds the Debian packages into build/packages/ with debhelper:
#   vestora-kiosk          the release build of the kiosk, its font, desktop entry and manual
#   vestora-kiosk-session  the kiosk session started on power-on
#   vestora-server         the reference back end as a systemd service
# The interface must be built first (make package does both).
#
# Settings (environment):
#   VESTORA_PACKAGE_VERSION   package version (default: the host's version)
#   VESTORA_UPDATE_ENDPOINT, VESTORA_UPDATE_PUBKEY, VESTORA_UPDATE_CA_FILE
#       the release channel compiled into the kiosk (host/cmake/release.cmake).
#       Without a key, a local release key is made once in var/release/package/
#       (never the development key) and the endpoint defaults to an address
#       that cannot resolve: such a kiosk refuses every update but its own
#       key's, and finds none. A store's release names its own channel.
#   VESTORA_PACKAGE_DIR       where the packages go (default build/packages)
#   VESTORA_DEB_COMPRESSION   dpkg-deb compressor (default xz; the checks use gzip)
#   JOBS                      parallel compile jobs (default 2)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

for tool in dpkg-buildpackage dh cmake node npm; do
  command -v "$tool" >/dev/null || { echo "package: $tool is missing (run scripts/setup.sh)" >&2; exit 1; }
done
[[ -f kiosk/dist/index.html ]] || { echo "package: the interface is not built (make build)" >&2; exit 1; }
[[ -d kiosk/node_modules/pretendard ]] || { echo "package: the Pretendard font is missing (scripts/setup.sh)" >&2; exit 1; }
[[ -d server/node_modules ]] || { echo "package: the back end's modules are missing (scripts/setup.sh)" >&2; exit 1; }

version="${VESTORA_PACKAGE_VERSION:-$(sed -n 's/^project(vestora_host VERSION \([0-9.]*\).*/\1/p' host/CMakeLists.txt)}"
[[ "$version" =~ ^[0-9][A-Za-z0-9.+~]*$ ]] || { echo "package: \"$version\" is not a package version" >&2; exit 1; }

if [[ -z "${VESTORA_UPDATE_PUBKEY:-}" ]]; then
  keys="$root/var/release/package"
  if [[ ! -f "$keys/minisign.pub.b64" ]]; then
    VESTORA_RELEASE_DIR="$keys" scripts/release/make-dev-key.sh >/dev/null
  fi
  VESTORA_UPDATE_PUBKEY="$(cat "$keys/minisign.pub.b64")"
  VESTORA_UPDATE_ENDPOINT="${VESTORA_UPDATE_ENDPOINT:-https://updates.invalid/releases/latest.json}"
  echo "package: no release channel given: signed with the local key of $keys, updates from $VESTORA_UPDATE_ENDPOINT"
fi
export VESTORA_UPDATE_PUBKEY VESTORA_UPDATE_ENDPOINT="${VESTORA_UPDATE_ENDPOINT:-}" \
  VESTORA_UPDATE_CA_FILE="${VESTORA_UPDATE_CA_FILE:-}" VESTORA_ROOT="$root" \
  VESTORA_HOST_BUILD="$root/build/package/host" VESTORA_DEB_COMPRESSION="${VESTORA_DEB_COMPRESSION:-xz}" \
  JOBS="${JOBS:-2}"

# dpkg-buildpackage works in a copy of packaging/ with a changelog for this
# version; the host's build folder is kept between runs.
work="$root/build/package"
src="$work/src"
out="${VESTORA_PACKAGE_DIR:-$root/build/packages}"
rm -rf "$src" "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo
mkdir -p "$src" "$out"
cp -r packaging/. "$src/"
commit="$(git rev-parse --short HEAD 2>/dev/null || echo unknown)"
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}"
cat > "$src/debian/changelog" <<CHANGELOG
vestora ($version) unstable; urgency=medium

  * Built from commit $commit.

 -- Vestora Kiosk Team <kiosk@vestora.example>  $(date -R -u -d "@$SOURCE_DATE_EPOCH")
CHANGELOG

log="$work/build.log"
echo "package: building $version (log: $log)"
if ! (cd "$src" && dpkg-buildpackage -b -us -uc -nc >"$log" 2>&1); then
  tail -n 30 "$log" >&2
  echo "package: the build failed (whole log: $log)" >&2
  exit 1
fi
rm -f "$out"/vestora*_"$version"_*.deb
mv "$work"/*.deb "$out"/
for deb in "$out"/vestora*_"$version"_*.deb; do
  echo "package: $deb ($(dpkg-deb -f "$deb" Installed-Size) KiB installed)"
done
