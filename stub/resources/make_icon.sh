#!/usr/bin/env bash
# Draws the viewer's icon for the Windows package, loftmere.ico, in the
# sizes Explorer asks for (256, 64, 48, 32, 24 and 16 pixels): the page on
# a blue tile of loftmere.png, drawn at 256 pixels and scaled down. Each
# size is stored as PNG (Windows Vista and later read them), which keeps
# the icon, and so every Windows package, some 300 KB smaller than bitmaps.
# Needs ImageMagick and python3.
set -euo pipefail
cd "$(dirname "$0")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
convert -size 256x256 xc:none \
  -fill '#1f4e96' -draw "roundrectangle 12,12 243,243 36,36" \
  -fill '#f4f6fa' -draw "roundrectangle 56,40 200,216 10,10" \
  -fill '#1f4e96' -draw "rectangle 84,84 172,96" -draw "rectangle 84,116 172,128" \
  -draw "rectangle 84,148 172,160" -draw "rectangle 84,180 140,192" \
  -strip "PNG32:$work/icon.png"
sizes=(256 64 48 32 24 16)
for size in "${sizes[@]}"; do
  convert "$work/icon.png" -resize "${size}x${size}" -strip "PNG32:$work/$size.png"
done
# ICONDIR, one ICONDIRENTRY per size (a width or height of 256 is written
# as 0), then the PNG files.
python3 - "$work" "${sizes[@]}" > loftmere.ico <<'PYTHON'
import struct, sys
work, sizes = sys.argv[1], [int(s) for s in sys.argv[2:]]
images = [open(f"{work}/{s}.png", "rb").read() for s in sizes]
out = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
for size, image in zip(sizes, images):
    side = 0 if size == 256 else size
    out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
    offset += len(image)
sys.stdout.buffer.write(out + b"".join(images))
PYTHON
