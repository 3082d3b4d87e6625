#!/usr/bin/env bash
# Draws the patient list's icons (64 x 64 PNG) into resources/ui/icons with ImageMagick.
set -euo pipefail
out=$(cd "$(dirname "$0")/../../resources/ui/icons" && pwd)
teal='#00ACA8'
blue='#34495E'
draw() { # name, draw arguments...
  local name=$1; shift
  convert -size 64x64 xc:none -strip "$@" "PNG32:$out/$name.png"
}
draw patient_placeholder_icon -fill '#DDE3E8' -draw 'circle 32,32 32,1' \
  -fill '#8A9BAA' -draw 'circle 32,25 32,13' -draw 'ellipse 32,60 20,17 180,360'
draw male_gender_icon -fill none -stroke "$blue" -strokewidth 5 -draw 'circle 26,38 26,24' \
  -draw 'line 36,28 54,10' -draw 'line 54,10 40,10' -draw 'line 54,10 54,24'
draw female_gender_icon -fill none -stroke "$blue" -strokewidth 5 -draw 'circle 32,24 32,10' \
  -draw 'line 32,38 32,60' -draw 'line 22,50 42,50'
draw full_body_imaging_icon -fill "$teal" -draw 'circle 32,10 32,3' -fill none -stroke "$teal" \
  -strokewidth 6 -draw 'line 32,20 32,40' -draw 'line 14,26 50,26' -draw 'line 32,40 22,60' \
  -draw 'line 32,40 42,60'
draw download_icon -fill none -stroke "$teal" -strokewidth 6 -draw 'line 32,6 32,40' \
  -draw 'line 18,27 32,41' -draw 'line 46,27 32,41' \
  -draw 'line 10,44 10,56' -draw 'line 10,56 54,56' -draw 'line 54,56 54,44'
draw edit_profile_icon -fill "$teal" -stroke none -draw 'polygon 44,6 58,20 24,54 10,40' \
  -draw 'polygon 10,40 24,54 6,58'
