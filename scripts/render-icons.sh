#!/usr/bin/env bash
# Renders packaging/icons/vardel.svg to the PNG sizes the desktop and the Windows icon use, and
# to packaging/windows/vardel.ico. The results are committed, so building needs no converter.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh icons
sizes=(16 24 32 48 256)
pngs=()
for size in "${sizes[@]}"; do
    png=packaging/icons/vardel-$size.png
    rsvg-convert --width "$size" --height "$size" packaging/icons/vardel.svg -o "$png"
    pngs+=("$png")
done
mkdir -p packaging/windows
# The 256-pixel image is stored as PNG inside the .ico, as Windows expects for that size.
icotool --create --output packaging/windows/vardel.ico "${pngs[@]:0:4}" --raw="${pngs[4]}"
