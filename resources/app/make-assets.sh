#!/usr/bin/env bash
# Redraws the program's own pictures with ImageMagick: a golden key in a double ring on a
# blue ground. logo.jpg is the 90 x 90 baseline JPEG of the splash screen (JFIF, 96 dpi),
# orvandel.ico the program icon (MAINICON). Run it here; the results are committed.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
im=convert
[ -x /usr/bin/convert ] && im=/usr/bin/convert

$im -size 360x360 gradient:'#2c5a8c-#12304f' \
  -fill none -stroke '#d9b45a' -strokewidth 10 -draw "circle 180,180 180,28" \
  -strokewidth 3 -draw "circle 180,180 180,48" "$work/ground.png"
$im -size 360x360 xc:none -fill '#e8c66a' -stroke '#9c7a28' -strokewidth 4 \
  -draw "circle 122,180 122,128" -draw "roundrectangle 160,168 292,192 6,6" \
  -draw "rectangle 236,190 254,226" -draw "rectangle 268,190 286,216" \
  -fill '#1d4066' -draw "circle 122,180 122,156" \
  -background none -rotate -40 -gravity center -extent 360x360 "$work/key.png"
$im "$work/ground.png" "$work/key.png" -gravity center -composite "$work/seal.png"

$im "$work/seal.png" -resize 90x90 -strip -interlace none -density 96 -units PixelsPerInch -quality 90 logo.jpg

$im -size 360x360 xc:none -fill white -draw "roundrectangle 0,0 359,359 56,56" "$work/mask.png"
$im "$work/seal.png" "$work/mask.png" -alpha off -compose CopyOpacity -composite -depth 8 \
  -define icon:auto-resize=256,48,32,24,16 orvandel.ico
