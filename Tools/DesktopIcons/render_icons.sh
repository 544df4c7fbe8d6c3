#!/usr/bin/env bash
# Renders the program icon (an SVG) into the hicolor theme's PNG sizes:
#   render_icons.sh <icon.svg> <output folder>
# writes <output folder>/<N>x<N>/apps/quillstone.png for each size, and scalable/apps/quillstone.svg.
set -euo pipefail
svg=$1
out=$2
command -v rsvg-convert >/dev/null || { echo "rsvg-convert not found (librsvg2-bin)" >&2; exit 1; }
for size in 16 22 24 32 48 64 128 256 512; do
    mkdir -p "$out/${size}x${size}/apps"
    rsvg-convert -w "$size" -h "$size" -o "$out/${size}x${size}/apps/quillstone.png.tmp" "$svg"
    mv "$out/${size}x${size}/apps/quillstone.png.tmp" "$out/${size}x${size}/apps/quillstone.png"
done
mkdir -p "$out/scalable/apps"
cp "$svg" "$out/scalable/apps/quillstone.svg"
