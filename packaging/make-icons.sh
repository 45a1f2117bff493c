#!/usr/bin/env bash
# Draws the PNG icons with ImageMagick, the same picture as
# quillmere-gen2.svg: a gauge with its needle and a green status light.
# Run it after changing the picture; the PNGs are kept in the tree so that
# building the package needs no ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The gauge's arc, 200 to 340 degrees around (128,150), radius 80, as short
# round-capped lines: ImageMagick closes an open arc or polyline when it
# strokes it.
arc=()
for ((a = 200; a < 340; a += 4)); do
  arc+=(-draw "$(awk -v a="$a" 'BEGIN {
    r = 3.14159265 / 180
    printf "stroke-linecap round line %.2f,%.2f %.2f,%.2f", 128 + 80 * cos(a * r), 150 + 80 * sin(a * r),
      128 + 80 * cos((a + 4) * r), 150 + 80 * sin((a + 4) * r) }')")
done

convert -size 256x256 xc:none \
  -fill '#1d4e89' -draw 'roundrectangle 16,16 239,239 40,40' \
  -fill none -stroke '#ffffff' -strokewidth 14 "${arc[@]}" \
  -stroke '#ffc533' -strokewidth 10 -draw 'stroke-linecap round line 128,150 163,89' \
  -stroke none -fill '#ffffff' -draw 'circle 128,150 128,164' \
  -stroke '#ffffff' -strokewidth 3 -fill '#34d058' -draw 'circle 128,200 128,213' \
  quillmere-gen2-256.png
for size in 128 64 48; do
  convert quillmere-gen2-256.png -resize "${size}x${size}" "quillmere-gen2-$size.png"
done

# The Windows icon (the program's and the installer's): the same picture,
# 16 to 256 pixels, each stored as an 8-bit RGBA PNG inside the .ico
# (Windows Vista on).
pngs=()
for size in 256 64 48 32 16; do
  convert quillmere-gen2-256.png -resize "${size}x${size}" -depth 8 -strip "PNG32:$tmp/$size.png"
  pngs+=("$tmp/$size.png")
done
python3 - windows/quillmere-gen2.ico "${pngs[@]}" <<'PY'
import struct, sys
out, pngs = sys.argv[1], sys.argv[2:]
images = [open(p, "rb").read() for p in pngs]
offset = 6 + 16 * len(images)
header = struct.pack("<HHH", 0, 1, len(images))
entries = b""
for data in images:
    width, height = struct.unpack(">II", data[16:24])
    entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
open(out, "wb").write(header + entries + b"".join(images))
PY
