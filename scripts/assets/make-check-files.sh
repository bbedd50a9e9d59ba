#!/usr/bin/env bash
# Makes the small files under kiosk/public/check/ that prove, in the real
# window, that workers, WebAssembly and media load from the packed archive.
# Output is committed; rerun only to change them.
set -euo pipefail
out="$(cd "$(dirname "$0")/../.." && pwd)/kiosk/public/check"
mkdir -p "$out"

# A WebAssembly module exporting add(i32, i32) -> i32.
node -e '
const bytes = [0x00,0x61,0x73,0x6d, 0x01,0x00,0x00,0x00,
  0x01,0x07,0x01,0x60,0x02,0x7f,0x7f,0x01,0x7f,
  0x03,0x02,0x01,0x00,
  0x07,0x07,0x01,0x03,0x61,0x64,0x64,0x00,0x00,
  0x0a,0x09,0x01,0x07,0x00,0x20,0x00,0x20,0x01,0x6a,0x0b];
require("fs").writeFileSync(process.argv[1], Buffer.from(bytes));
' "$out/add.wasm"

# One second of tone, and two seconds of moving test picture.
ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=660:duration=1" -ac 1 -ar 22050 -b:a 48k "$out/tone.mp3"
ffmpeg -loglevel error -y -f lavfi -i "testsrc=size=180x320:rate=15:duration=2" \
  -c:v libvpx-vp9 -b:v 80k -pix_fmt yuv420p "$out/clip.webm"
ffmpeg -loglevel error -y -f lavfi -i "testsrc=size=180x320:rate=15:duration=2" \
  -c:v libx264 -profile:v baseline -pix_fmt yuv420p -movflags +faststart "$out/clip.mp4"
