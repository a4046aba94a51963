#!/usr/bin/env bash
# Redraws the dialog's button faces and the application icon (needs
# ImageMagick and the DejaVu fonts). The faces are drawn at four times their
# size at 96 DPI so they stay sharp when the dialog is scaled up.
set -euo pipefail
cd "$(dirname "$0")"

face() { # file width height text pointsize
  convert -size "$2x$3" xc:none \
    -fill '#0b2a6f' -draw "roundrectangle 0,0 $(($2-1)),$(($3-1)) 10,10" \
    -fill '#3a5ba8' -draw "roundrectangle 4,4 $(($2-5)),$(($3/2)) 8,8" \
    -fill '#0b2a6f' -draw "rectangle 4,$(($3/3)) $(($2-5)),$(($3-5))" \
    -font DejaVu-Sans-Bold -pointsize "$5" -fill white -gravity center \
    -annotate +0+1 "$4" \
    -strip "PNG32:$1"
}

face select_file.png 288 80 "Select File" 38
face select_folder.png 320 80 "Select Folder" 36
face create.png 240 80 "Create" 44
face browse.png 240 80 "Browse" 44

# Application icon: an open book on a dark blue tile.
convert -size 256x256 xc:none \
  -fill '#0b2a6f' -draw "roundrectangle 8,8 247,247 40,40" \
  -fill white -draw "polygon 40,76 124,92 124,204 40,188" \
  -fill white -draw "polygon 132,92 216,76 216,188 132,204" \
  -stroke '#0b2a6f' -strokewidth 5 \
  -draw "line 56,110 110,120" -draw "line 56,134 110,144" -draw "line 56,158 110,168" \
  -draw "line 146,120 200,110" -draw "line 146,144 200,134" -draw "line 146,168 200,158" \
  -strip PNG32:coursewright.png
