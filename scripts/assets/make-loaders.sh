#!/usr/bin/env bash
# Makes the two waiting animations, kiosk/public/loader/loading1.gif (a
# turning ring) and loading2.gif (a swinging clothes hanger over three
# bouncing dots): 240 x 240, kiosk pink on transparency, looping forever.
# GIF transparency is all or nothing, so the anti-aliased edges are blended
# with a pale pink before the cut; they sit well on the pink screens and on
# photos under a white veil. The output is committed.
set -euo pipefail
source "$(dirname "$0")/media-lib.sh"

need_tools gifsicle:gifsicle ffmpeg:ffmpeg ffprobe:ffmpeg
convert=/usr/bin/convert # ImageMagick itself, whatever else is first on PATH
[[ -x "$convert" ]] || { echo "missing $convert: sudo apt-get install imagemagick" >&2; exit 1; }

out="$public_dir/loader"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

pink='#FF84CD'
track='#FFD9EF'
matte='#FBE3F2'
size=240

# gif_frame IN.png OUT.png: the edge pixels mixed with the matte colour, then
# cut to on/off transparency.
gif_frame() {
  "$convert" "$1" \( +clone -background "$matte" -alpha remove \) \
    \( -clone 0 -alpha extract -threshold 40% \) -delete 0 \
    -alpha off -compose CopyOpacity -composite "$2"
}

# assemble OUT.gif CENTISECONDS DISPOSAL FRAME...: a looping GIF of whole
# frames; gifsicle keeps of each frame only what changed. DISPOSAL "none"
# suits frames that cover the same pixels (only colours change),
# "background" frames whose shape moves.
assemble() {
  local gif="$1" delay="$2" dispose="$3"; shift 3
  "$convert" -delay "$delay" -dispose "$dispose" -loop 0 "$@" "$work/raw.gif"
  gifsicle -O3 --colors 6 --lossy=40 --no-comments --no-names "$work/raw.gif" -o "$gif"
}

# ---------------------------------------------------------------- ring
# A pale full track with a pink arc of 110 degrees turning once every
# 0.9 s (18 frames of 50 ms).
# The track stays still (only the arc changes between frames, which keeps
# the file small).
"$convert" -size ${size}x${size} xc:none -fill none -strokewidth 18 \
  -stroke "$track" -draw "circle 120,120 120,38" "$work/track.png"
# The arc: a full pink ring cut to a 110-degree wedge, with round ends.
wedge="$(awk 'BEGIN {
  printf "polygon 120,120"
  for (a = -90; a <= 20; a += 5) printf " %.1f,%.1f", 120 + 130 * cos(a * 3.14159265 / 180), 120 + 130 * sin(a * 3.14159265 / 180)
}')"
caps="$(awk 'BEGIN {
  split("-90 20", ends, " ")
  for (i = 1; i <= 2; i++) {
    x = 120 + 82 * cos(ends[i] * 3.14159265 / 180); y = 120 + 82 * sin(ends[i] * 3.14159265 / 180)
    printf " circle %.1f,%.1f %.1f,%.1f", x, y, x + 9, y
  }
}')"
"$convert" -size ${size}x${size} xc:none -fill none -strokewidth 18 -stroke "$pink" \
  -draw "circle 120,120 120,38" \( -size ${size}x${size} xc:none -fill white -draw "$wedge" \) \
  -compose DstIn -composite \( -size ${size}x${size} xc:none -fill "$pink" -stroke none -draw "$caps" \) \
  -compose over -composite "$work/arc.png"
ring_frames=()
frames=18
for ((i = 0; i < frames; i++)); do
  "$convert" "$work/track.png" \( "$work/arc.png" -background none -virtual-pixel transparent \
    -distort SRT "120,120 1 $((i * 360 / frames))" \) -compose over -composite "$work/ring-raw.png"
  gif_frame "$work/ring-raw.png" "$work/ring$i.png"
  ring_frames+=("$work/ring$i.png")
done
assemble "$out/loading1.gif" 5 none "${ring_frames[@]}"

# ---------------------------------------------------------------- hanger
# The hanger swings 9 degrees either way about its hook; below it three
# dots hop one after another; 1.2 s a loop (20 frames of 60 ms).
"$convert" -size ${size}x${size} xc:none -fill none -stroke "$pink" -strokewidth 10 \
  -draw "stroke-linecap round stroke-linejoin round
         path 'M 120,86 L 120,70 C 120,60 136,58 136,44 C 136,30 116,26 108,38'
         path 'M 120,86 L 38,142 Q 28,152 42,154 L 198,154 Q 212,152 202,142 Z'" \
  "$work/hanger.png"
hanger_frames=()
frames=20
for ((i = 0; i < frames; i++)); do
  angle="$(awk -v i="$i" -v n="$frames" 'BEGIN { printf "%.2f", 9 * sin(2 * 3.14159265 * i / n) }')"
  dots=""
  for k in 0 1 2; do
    # each dot hops during its own third of the loop
    lift="$(awk -v i="$i" -v n="$frames" -v k="$k" 'BEGIN {
      p = i / n - k / 3; if (p < 0) p += 1
      printf "%.1f", (p < 1 / 3) ? 16 * sin(3 * 3.14159265 * p) : 0 }')"
    cx=$((96 + k * 24))
    cy="$(awk -v l="$lift" 'BEGIN { printf "%.1f", 204 - l }')"
    dots+=" circle $cx,$cy $cx,$(awk -v y="$cy" 'BEGIN { printf "%.1f", y - 7 }')"
  done
  "$convert" "$work/hanger.png" -background none -virtual-pixel transparent \
    -distort SRT "120,40 1 $angle" -fill "$pink" -stroke none -draw "$dots" "$work/hanger-raw.png"
  gif_frame "$work/hanger-raw.png" "$work/hanger$i.png"
  hanger_frames+=("$work/hanger$i.png")
done
assemble "$out/loading2.gif" 6 background "${hanger_frames[@]}"

# ---------------------------------------------------------------- checks
fail=0
for f in "$out/loading1.gif" "$out/loading2.gif"; do
  check_media "$f" 0.5 2 || fail=1
  [[ "$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 "$f")" == "$size,$size" ]] ||
    { echo "$f is not $size x $size" >&2; fail=1; }
  [[ "$(gifsicle --info "$f" | grep -c 'loop forever')" == 1 ]] || { echo "$f does not loop" >&2; fail=1; }
done
size_table "$out/loading1.gif" "$out/loading2.gif"
((fail == 0)) || { echo "loader check failed" >&2; exit 1; }
echo "loaders decode"
