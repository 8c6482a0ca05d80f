#!/usr/bin/env bash
# Renders the icon's PNGs from its drawings (data/icons/): 16 px from the drawing made for it, the
# other sizes from the main one. The PNGs are kept in the repository, so the build needs no renderer;
# run this after changing a drawing. Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../data/icons"
command -v rsvg-convert >/dev/null || { echo "render_icons.sh: rsvg-convert is missing (apt install librsvg2-bin)" >&2; exit 1; }
rsvg-convert -w 16 -h 16 corvid-seek-16.svg -o corvid-seek-16.png
for size in 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" corvid-seek.svg -o "corvid-seek-$size.png"
done
