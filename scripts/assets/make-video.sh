#!/usr/bin/env bash
# Makes the standby advertising loop, kiosk/public/video/ads-video-2.webm
# (VP9) and ads-video-2.mp4 (H.264): 1080 x 1920 portrait, 12 s, no sound.
# Soft pink light drifts over the kiosk's pink gradient, a shimmer sweeps
# across, small glows rise and two fine rings turn; "Virtual Fitting" and
# "VESTORA AI" sit low, leaving the centre to the logo the standby screen
# pulses over the video. Every movement is periodic in the loop length, so
# the last frame runs into the first without a jump. Drawn here from
# ImageMagick shapes and ffmpeg filters; the output is committed.
set -euo pipefail
source "$(dirname "$0")/media-lib.sh"

need_tools ffmpeg:ffmpeg ffprobe:ffmpeg fc-match:fontconfig
convert=/usr/bin/convert # ImageMagick itself, whatever else is first on PATH
[[ -x "$convert" ]] || { echo "missing $convert: sudo apt-get install imagemagick" >&2; exit 1; }

font() {
  local file
  file="$(fc-match -f '%{file}' "$1")"
  if [[ "$(fc-match -f '%{family}' "$1")" != *"${1%%:*}"* || ! -f "$file" ]]; then
    echo "font $1 not found: sudo apt-get install fonts-noto-core" >&2
    exit 1
  fi
  echo "$file"
}
serif_italic="$(font 'Noto Serif Display:style=Italic')"
sans="$(font 'Noto Sans Display:style=Regular')"

out="$public_dir/video"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

loop=12 # seconds; every motion below repeats after exactly this long
fps=24
# The picture is composed at half size (the light is soft, nothing is lost)
# and scaled up before the lettering is drawn at full size.
cw=540
ch=960

# ---------------------------------------------------------------- shapes
s="$work/sprites"
mkdir -p "$s"
"$convert" -size ${cw}x${ch} -define gradient:angle=160 gradient:'#F1A8DB-#E353B7' "$s/backdrop.png"
# Shapes are one colour throughout with a blurred mask as their opacity,
# so soft edges fade out without dark fringes.
# soft_disk OUT SIZE COLOUR OPACITY: a disc that fades out towards the edge
soft_disk() {
  local c=$(($2 / 2))
  "$convert" -size "$2x$2" xc:"$3" \( -size "$2x$2" xc:black -fill white \
    -draw "circle $c,$c $c,$((c - $2 * 27 / 100))" -blur "0x$(($2 / 10))" -evaluate multiply "$4" \) \
    -alpha off -compose CopyOpacity -composite -define png:color-type=6 "$1"
}
soft_disk "$s/light.png" 640 '#FFEEF8' 0.75
soft_disk "$s/warm.png" 520 '#FFD6EC' 0.60
soft_disk "$s/deep.png" 600 '#A8148A' 0.45
soft_disk "$s/glow.png" 40 '#FFFFFF' 0.85
soft_disk "$s/glow-small.png" 24 '#FFF5FC' 0.80
# the shimmer: a tall soft band, leaning
"$convert" -size 700x1500 xc:white \( -size 700x1500 xc:black -fill white -draw 'rectangle 310,-100 390,1600' \
  -blur 0x30 -evaluate multiply 0.35 \) -alpha off -compose CopyOpacity -composite \
  -background none -rotate 18 -define png:color-type=6 "$s/sweep.png"
# fine rings broken into arcs (a full circle would not show its turning)
ring() {
  local size="$1" r=$(($1 / 2 - 4)) c=$(($1 / 2)) draw=""
  for a in 0 90 180 270; do
    draw+=" arc $((c - r)),$((c - r)) $((c + r)),$((c + r)) $a,$((a + 62))"
  done
  "$convert" -size "${size}x${size}" xc:none -fill none -stroke "$2" -strokewidth 2 -draw "$draw" \
    -define png:color-type=6 "$3"
}
ring 460 'rgba(255,255,255,0.45)' "$s/ring-large.png"
ring 300 'rgba(255,255,255,0.35)' "$s/ring-small.png"

# ---------------------------------------------------------------- motion
P="(2*PI*t/$loop)"
# at CX CY: overlay position that centres the sprite on (CX, CY), given in
# fractions of the canvas
at() { echo "x='($1)*W-w/2':y='($2)*H-h/2'"; }
# a glow rising from below the bottom edge to above the top once (or twice)
# per loop, swaying a little
rise() { at "$1+0.02*sin($P+$2)" "1.06-1.12*mod($3*t/$loop+$2/7,1)"; }

inputs=(-f lavfi -i "color=c=black:s=${cw}x${ch}:r=$fps:d=$loop")
for sprite in backdrop deep light warm sweep ring-large ring-small glow glow-small; do
  inputs+=(-loop 1 -framerate "$fps" -i "$s/$sprite.png")
done
graph="
[0:v][1:v]overlay=0:0[bg];
[2:v]format=rgba[deep]; [3:v]format=rgba,split=2[light1][light2]; [4:v]format=rgba[warm];
[6:v]format=rgba,rotate=a='2*PI*t/$loop/4':c=none[ringl];
[7:v]format=rgba,rotate=a='-2*PI*t/$loop/4':c=none[rings];
[8:v]format=rgba,split=5[g0][g1][g2][g3][g4];
[9:v]format=rgba,split=4[h0][h1][h2][h3];
[bg][deep]overlay=$(at "0.82-0.08*sin($P)" "0.15+0.04*cos(2*$P)")[a1];
[a1][light1]overlay=$(at "0.28+0.14*sin($P)" "0.30+0.06*cos($P)")[a2];
[a2][warm]overlay=$(at "0.72+0.12*cos($P)" "0.66+0.07*sin(2*$P)")[a3];
[a3][light2]overlay=$(at "0.12+0.08*cos(2*$P)" "0.90-0.05*sin($P)")[a4];
[a4][ringl]overlay=$(at "0.16+0.01*sin($P)" "0.17")[a5];
[a5][rings]overlay=$(at "0.86" "0.58+0.01*cos($P)")[a6];
[a6][5:v]overlay=x='-w/2-360+(W+720)*min(t/($loop/2),1)':y='(H-h)/2'[a7];
[a7][g0]overlay=$(rise 0.14 0 1)[b0];
[b0][g1]overlay=$(rise 0.38 2 1)[b1];
[b1][g2]overlay=$(rise 0.62 4 1)[b2];
[b2][g3]overlay=$(rise 0.86 6 1)[b3];
[b3][g4]overlay=$(rise 0.50 1 2)[b4];
[b4][h0]overlay=$(rise 0.25 3 2)[b5];
[b5][h1]overlay=$(rise 0.74 5 1)[b6];
[b6][h2]overlay=$(rise 0.06 2.5 1)[b7];
[b7][h3]overlay=$(rise 0.94 4.5 2)[b8];
[b8]scale=1080:1920:flags=bicubic,format=yuv420p,drawtext=fontfile='$serif_italic':text='Virtual Fitting':fontsize=104:fontcolor=white:alpha=0.92:shadowcolor=0xA8148A@0.30:shadowx=0:shadowy=4:x=(w-text_w)/2:y=h*0.745,drawtext=fontfile='$sans':text='V E S T O R A    A I':fontsize=38:fontcolor=white:alpha='0.72+0.16*sin(2*PI*t/($loop/2))':x=(w-text_w)/2:y=h*0.745+150[v]"

# One lossless master, then the two encodings from it.
ffmpeg -nostdin -v error -y "${inputs[@]}" -filter_complex "$graph" -map '[v]' \
  -t "$loop" -r "$fps" -c:v ffv1 -pix_fmt yuv420p "$work/master.mkv"

common=(-nostdin -v error -y -i "$work/master.mkv" -an -map_metadata -1 -fflags +bitexact -flags:v +bitexact
  -pix_fmt yuv420p -g $((fps * 4)) -threads 2)
vp9=(-c:v libvpx-vp9 -b:v 760k -deadline good -cpu-used 2 -row-mt 1 -tile-columns 1 -auto-alt-ref 1 -lag-in-frames 25)
ffmpeg "${common[@]}" "${vp9[@]}" -pass 1 -passlogfile "$work/vp9" -f webm /dev/null
ffmpeg "${common[@]}" "${vp9[@]}" -pass 2 -passlogfile "$work/vp9" "$out/ads-video-2.webm"
h264=(-c:v libx264 -preset slow -profile:v high -b:v 1000k -maxrate 1600k -bufsize 3200k -movflags +faststart)
ffmpeg "${common[@]}" "${h264[@]}" -pass 1 -passlogfile "$work/x264" -f mp4 /dev/null
ffmpeg "${common[@]}" "${h264[@]}" -pass 2 -passlogfile "$work/x264" "$out/ads-video-2.mp4"

# ---------------------------------------------------------------- checks
fail=0
for f in "$out/ads-video-2.webm" "$out/ads-video-2.mp4"; do
  check_media "$f" $((loop - 1)) $((loop + 1)) || fail=1
  if [[ "$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$f" | sort -u | tr '\n' ' ')" != "video " ]]; then
    echo "$f must hold one video stream and no sound" >&2
    fail=1
  fi
  [[ "$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 "$f")" == 1080,1920 ]] ||
    { echo "$f is not 1080 x 1920" >&2; fail=1; }
done
size_table "$out/ads-video-2.webm" "$out/ads-video-2.mp4"
((fail == 0)) || { echo "video check failed" >&2; exit 1; }
echo "video decodes"
