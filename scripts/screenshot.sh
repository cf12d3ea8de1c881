#!/usr/bin/env bash
# Takes a picture of the real window on a private X server: screenshot.sh [OUTPUT.png [DPI]]
# (default docs/screenshot.png at 96 dpi). Builds first if needed.
set -euo pipefail
cd "$(dirname "$0")/.."
output=$(realpath -m "${1:-docs/screenshot.png}") dpi=${2:-96}
source scripts/lib/vardel-window.sh
[[ -x build/app/Vardel ]] || scripts/build.sh

make_work_dir

start_private_display "$dpi" "$WORK"
mkdir "$WORK/cwd"
start_vardel "$PWD/build/app/Vardel" "$WORK/cwd"
import -window "$VARDEL_WINDOW" "$output"
echo "$output"
