#!/usr/bin/env bash
# Draws the application's artwork with ImageMagick into resources/ui. Run it after changing a
# shape; the PNGs are committed so the build does not need ImageMagick.
set -euo pipefail
out=$(cd "$(dirname "$0")/.." && pwd)
turquoise='#00ACA8'
darkblue='#34495E'
mist='#E6F6F5'
font=DejaVu-Sans-Bold
[ "$(convert -list font | grep -c 'Font: DejaVu-Sans-Bold$')" -gt 0 ] || font=DejaVu-Sans

# The lens mark: a dermatoscope lens with a mole under it and four sight ticks.
mark() { # size file
  local s=$1 file=$2
  convert -size 400x400 xc:none \
    -fill "$mist" -stroke none -draw "circle 200,200 200,40" \
    -fill none -stroke "$turquoise" -strokewidth 26 -draw "circle 200,200 200,48" \
    -stroke "$turquoise" -strokewidth 12 -draw "line 200,96 200,126" -draw "line 200,274 200,304" \
    -draw "line 96,200 126,200" -draw "line 274,200 304,200" \
    -stroke none -fill "$darkblue" -draw "ellipse 212,190 34,28 0,360" \
    -fill "#4E6A86" -draw "ellipse 204,184 12,9 0,360" \
    -resize "${s}x${s}" "$file"
}

mark 400 /tmp/cutivo-mark.png
# Logo: the mark above the wordmark, drawn at twice the 294 by 190 display size.
convert -size 588x380 xc:none \
  \( /tmp/cutivo-mark.png -resize 230x230 \) -gravity north -geometry +0+6 -composite \
  -gravity south -font "$font" -pointsize 92 -fill "$darkblue" -annotate +0+4 'cutivo' \
  "$out/logo.png"
# Application icon: the mark on a white rounded tile.
# The sizes the hicolor icon theme ships; the window uses 32, 64 and 256.
for s in 512 256 128 64 48 32 24 16; do
  convert -size 512x512 xc:none -fill white -stroke '#E1E1E1' -strokewidth 6 \
    -draw "roundrectangle 16,16 496,496 96,96" \
    \( /tmp/cutivo-mark.png -resize 400x400 \) -gravity center -composite \
    -resize "${s}x${s}" "$out/icons/app-icon-$s.png"
done
# Small mark for the menu bar.
mark 72 "$out/icons/mark-72.png"

# Settings row icons, 64 by 64, turquoise line drawings.
convert -size 64x64 xc:none -fill none -stroke "$turquoise" -strokewidth 4 \
  -draw "roundrectangle 14,6 50,58 5,5" -strokewidth 3 \
  -draw "line 22,20 42,20" -draw "line 22,30 42,30" -draw "line 22,40 36,40" \
  "$out/icons/licenses.png"
convert -size 64x64 xc:none -fill none -stroke "$turquoise" -strokewidth 4 \
  -draw "circle 32,32 32,6" -stroke none -fill "$turquoise" \
  -draw "circle 32,20 32,16" -draw "roundrectangle 29,27 35,47 2,2" \
  "$out/icons/version.png"
convert -size 64x64 xc:none -fill none -stroke "$turquoise" -strokewidth 4 \
  -draw "ellipse 32,14 20,7 0,360" -draw "line 12,14 12,50" -draw "line 52,14 52,50" \
  -draw "ellipse 32,50 20,7 0,180" -draw "ellipse 32,32 20,7 0,180" \
  "$out/icons/database.png"
rm -f /tmp/cutivo-mark.png

# Pairing result marks, 96 by 96: a green check in a circle, a red cross in a circle.
convert -size 96x96 xc:none -fill '#79C879' -stroke none -draw "circle 48,48 48,4" \
  -fill none -stroke white -strokewidth 9 -draw "polyline 27,50 42,64 70,34" \
  "$out/icons/checkmark_circle_icon.png"
convert -size 96x96 xc:none -fill '#DC685B' -stroke none -draw "circle 48,48 48,4" \
  -fill none -stroke white -strokewidth 9 -draw "line 32,32 64,64" -draw "line 64,32 32,64" \
  "$out/icons/cancel_icon.png"

# Drop-down chevron for the styled combo boxes, drawn at four times its 12 by 12 display size.
convert -size 48x48 xc:none -fill none -stroke "$darkblue" -strokewidth 6 \
  -draw "polyline 8,17 24,33 40,17" "$out/icons/chevron_down.png"
