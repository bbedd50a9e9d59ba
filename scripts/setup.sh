#!/usr/bin/env bash
# Installs what the kiosk needs to build, run and test on Debian 12: Debian
# packages (only those missing) and the npm packages of each JavaScript
# project (only when its lock file changed). Quiet when nothing is to do.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

apt_packages=(
  build-essential cmake pkg-config clang libclang-rt-14-dev
  libwebkit2gtk-4.1-dev webkit2gtk-driver
  libbrotli-dev libjpeg62-turbo-dev libturbojpeg0-dev libsimdjson-dev nlohmann-json3-dev
  libsodium-dev libsecret-1-dev libcurl4-openssl-dev libx11-dev libxtst-dev libgumbo-dev minisign openssl
  libgtest-dev libgmock-dev libbenchmark-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  xvfb xauth x11-utils imagemagick dbus dbus-x11 at-spi2-core gnome-keyring
  chromium ffmpeg python3 fontconfig fonts-noto-cjk fonts-noto-core
  debhelper dpkg-dev fakeroot lintian systemd adduser curl
  xserver-xorg-core xserver-xorg-input-libinput x11-xserver-utils
)

missing=()
for p in "${apt_packages[@]}"; do
  status="$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)"
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [[ "$(id -u)" == 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Node.js 20 comes with the machine image (Debian's own is older).
node_major="$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)"
if ((node_major < 20)); then
  echo "setup: Node.js 20 or newer is needed (found: $(node --version 2>/dev/null || echo none))" >&2
  exit 1
fi

# npm ci when node_modules is missing or older than the lock file.
for project in kiosk e2e server; do
  dir="$root/$project"
  [[ -f "$dir/package-lock.json" ]] || continue
  stamp="$dir/node_modules/.vestora-installed"
  if [[ ! -f "$stamp" || "$dir/package-lock.json" -nt "$stamp" || "$dir/package.json" -nt "$stamp" ]]; then
    echo "setup: npm ci in $project"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
    touch "$stamp"
  fi
done

# Pretendard, the kiosk's typeface, is installed on the machine from its npm
# package (OFL); the interface archive does not carry it. Noto CJK and Noto
# Thai (above) supply the kana, hanzi and Thai glyphs it lacks.
font_src="$root/kiosk/node_modules/pretendard/dist/public/static"
fonts_installed="$(fc-list : family 2>/dev/null || true)"
if [[ -d "$font_src" && "$fonts_installed" != *Pretendard* ]]; then
  if [[ "$(id -u)" == 0 ]]; then
    font_dir=/usr/local/share/fonts/pretendard
  else
    font_dir="${XDG_DATA_HOME:-$HOME/.local/share}/fonts/pretendard"
  fi
  echo "setup: installing the Pretendard font in $font_dir"
  mkdir -p "$font_dir"
  cp "$font_src"/Pretendard-*.otf "$font_dir"/
  fc-cache -f "$font_dir" >/dev/null
fi
