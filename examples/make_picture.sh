#!/usr/bin/env bash
# Redraws the pictures of the article course (needs ImageMagick and the DejaVu
# fonts): the road of a course, from a folder of articles to a package, and
# what each kind of file in the folder becomes.
set -euo pipefail
cd "$(dirname "$0")/article-course"

convert -size 620x150 xc:white \
  -stroke '#0b2a6f' -strokewidth 3 -fill '#e8eefc' \
  -draw "roundrectangle 10,30 190,115 12,12" \
  -draw "roundrectangle 220,30 400,115 12,12" \
  -draw "roundrectangle 430,30 610,115 12,12" \
  -strokewidth 4 \
  -draw "line 192,72 214,72" -draw "polygon 212,65 218,72 212,79" \
  -draw "line 402,72 424,72" -draw "polygon 422,65 428,72 422,79" \
  -stroke none -fill '#0b2a6f' -font DejaVu-Sans-Bold -pointsize 16 \
  -gravity NorthWest \
  -annotate +40+52 "Course folder" -annotate +245+52 "Coursewright" -annotate +485+52 "Package" \
  -font DejaVu-Sans -pointsize 14 \
  -annotate +50+80 ".txt .htm .gif" -annotate +240+80 "Select File, Create" -annotate +463+80 "one program file" \
  -fill '#333333' -annotate +200+125 "One folder in, one program out." \
  +dither -colors 8 -strip course-road.gif

convert -size 620x170 xc:white \
  -stroke '#0b2a6f' -strokewidth 2 -fill '#e8eefc' \
  -draw "roundrectangle 10,10 610,160 12,12" \
  -stroke none -fill '#0b2a6f' -font DejaVu-Sans-Bold -pointsize 15 \
  -gravity NorthWest \
  -annotate +30+24 ".txt  .md" -annotate +30+58 ".htm  .html" \
  -annotate +30+92 ".png  .jpg  .gif  .svg  .webp" -annotate +30+126 ".DS_Store  notes.txt~" \
  -font DejaVu-Sans -pointsize 15 -fill '#333333' \
  -annotate +330+24 "an article page" -annotate +330+58 "a page, as it is" \
  -annotate +330+92 "a picture beside the pages" -annotate +330+126 "left out" \
  +dither -colors 8 -strip file-kinds.png
