# shellcheck shell=bash
# Helpers shared by the media scripts in this folder (sourced, not run).
# They check for tools, probe finished files and print a size table, and set
# the folders the scripts write to.

assets_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo_root="$(cd "$assets_dir/../.." && pwd)"
# shellcheck disable=SC2034 # used by the scripts that source this file
public_dir="$repo_root/kiosk/public"

# need_tools TOOL:DEBIAN_PACKAGE ...
# Stops with the apt-get line to run when any tool is missing.
need_tools() {
  local missing=() pkgs=() pair
  for pair in "$@"; do
    if ! command -v "${pair%%:*}" >/dev/null 2>&1; then
      missing+=("${pair%%:*}")
      pkgs+=("${pair#*:}")
    fi
  done
  if ((${#missing[@]})); then
    echo "missing tools: ${missing[*]}" >&2
    echo "install them with: sudo apt-get install $(printf '%s\n' "${pkgs[@]}" | sort -u | tr '\n' ' ')" >&2
    exit 1
  fi
}

# media_duration FILE: duration in seconds as ffprobe reports it.
media_duration() {
  ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$1"
}

# check_media FILE MIN_SECONDS MAX_SECONDS
# The file must exist, decode from start to end without an error, and last
# between the two bounds.
check_media() {
  local file="$1" min="$2" max="$3" errors dur
  [[ -s "$file" ]] || { echo "missing or empty: $file" >&2; return 1; }
  errors="$(ffmpeg -nostdin -v error -i "$file" -f null - 2>&1)" || true
  if [[ -n "$errors" ]]; then
    echo "does not decode cleanly: $file" >&2
    echo "$errors" | head -5 >&2
    return 1
  fi
  dur="$(media_duration "$file")"
  if ! awk -v d="$dur" -v lo="$min" -v hi="$max" 'BEGIN { exit !(d >= lo && d <= hi) }'; then
    echo "duration $dur s outside $min..$max s: $file" >&2
    return 1
  fi
}

# size_table FILE...: size and duration of each file, and the total size.
size_table() {
  local f total=0 size
  printf '%10s  %8s  %s\n' bytes seconds file
  for f in "$@"; do
    size=$(stat -c %s "$f")
    total=$((total + size))
    printf '%10d  %8.2f  %s\n' "$size" "$(media_duration "$f" 2>/dev/null || echo 0)" "${f#"$repo_root"/}"
  done
  printf '%10d  %8s  %s\n' "$total" '' "total (${#} files)"
}
