#!/usr/bin/env bash
# Renders the kiosk's artwork into kiosk/public/images/.
#
# The drawings are hand-written SVG files in scripts/assets/artwork/:
#   lettering.svg          monoline glyphs and brand marks, placed by the logos
#                          with <use href="lettering.svg#…"> (no font needed)
#   theme-*.css            colour variants of one drawing (pink, white, black)
#   everything else        one picture each, listed in the table below
# rsvg-convert draws them and cwebp packs the .webp files (quality 85).
# The output depends only on the sources and the tool versions.
#
#   scripts/assets/make-images.sh               render every picture
#   scripts/assets/make-images.sh --sheet FILE  also write a contact sheet of
#                                               the icons and logos on the pink
#                                               backdrop (needs ImageMagick)
set -euo pipefail
source "$(dirname "$0")/media-lib.sh"

art="$assets_dir/artwork"
out="$public_dir/images"

sheet=
if [[ "${1:-}" == "--sheet" ]]; then
  sheet=${2:?"--sheet needs a file name"}
elif (($#)); then
  echo "usage: $0 [--sheet FILE]" >&2
  exit 2
fi

need_tools rsvg-convert:librsvg2-bin cwebp:webp
if [[ -n "$sheet" ]]; then need_tools montage:imagemagick; fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# render SOURCE TARGET WIDTH HEIGHT [THEME]
# TARGET is relative to the images folder; its extension picks the format.
# WIDTH or HEIGHT may be "-" to follow the drawing's proportions.
render() {
  local src="$art/$1" dst="$out/$2" width="$3" height="$4" theme="${5:-}"
  local opts=()
  [[ "$width" == - ]] || opts+=(-w "$width")
  [[ "$height" == - ]] || opts+=(-h "$height")
  [[ -z "$theme" ]] || opts+=(-s "$art/$theme")
  mkdir -p "$(dirname "$dst")"
  case "$dst" in
    *.png)
      rsvg-convert "${opts[@]}" -f png "$src" -o "$dst"
      ;;
    *.webp)
      rsvg-convert "${opts[@]}" -f png "$src" -o "$tmp/frame.png"
      cwebp -quiet -q 85 -alpha_q 90 -m 6 -metadata none "$tmp/frame.png" -o "$dst"
      ;;
    *)
      echo "make-images: no format for $dst" >&2
      exit 1
      ;;
  esac
}

# Sizes are the displayed size times 1 to 2 (design canvas 1080 x 1920).
#      source                    target                                width height theme
render ads-logo.svg              brand/ads-logo.png                    1215  -        # shown 810 wide on standby
render group-logo.svg            brand/group-logo-pink.png             -     234  theme-pink.css
render group-logo.svg            brand/group-logo-white.png            -     234  theme-white.css
render quorvane-logo.svg         brand/quorvane-logo.png               1034  156      # 517 : 78
render quorvane-logo.svg         brand/quorvane-logo-black.png         1034  156  theme-black.css
render capture-frame.svg         camera/capture-frame-bg.png           640   640      # button 320 x 320
render capture-hand.svg          camera/capture-tab-logo.webp          320   320
render icon-mirror-toggle.svg    camera/mirror-toggle.png              152   152
render sample-person-front.svg   camera/sample-person-front.png        1080  1920
render sample-person-side.svg    camera/sample-person-side.png         1080  1920
render sample-top.svg            camera/sample-top.webp                1200  1600
render sample-bottom.svg         camera/sample-bottom.webp             1200  1600
render sample-item.svg           camera/sample-item.webp               1200  1600
render background-pattern.svg    home/background-pattern.webp          1080  1920
render fashion-logo.svg          home/fashion-logo.webp                1200  360      # shown 180 high
render heromodel.svg             home/heromodel-3.png                  1080  1920
for icon in back-pink reset-pink home-white settings-white sound-on sound-off; do
  render "icon-$icon.svg"        "shared/icons/$icon.png"              152   152      # shown 76 x 76
done

total=$(du -sk "$out" | cut -f1)
echo "make-images: rendered into $(cd "$out" && pwd) (${total} KiB)"

if [ -n "$sheet" ]; then
  # Icons and logos on the pink backdrop, for a look at the whole set.
  montage -background '#E878C8' -fill white -pointsize 14 -label '%t' \
    "$out"/shared/icons/*.png "$out/camera/mirror-toggle.png" \
    "$out/camera/capture-frame-bg.png" "$out/camera/capture-tab-logo.webp" \
    "$out/brand/quorvane-logo.png" "$out/brand/group-logo-white.png" \
    "$out/home/fashion-logo.webp" "$out/brand/ads-logo.png" \
    -tile 4x -geometry 260x160+16+16 "$sheet"
  echo "make-images: contact sheet $sheet"
fi
