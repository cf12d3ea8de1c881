#!/usr/bin/env bash
# Takes a picture of the real window on a private X server: screenshot.sh [OUTPUT.png [DPI]]
# (default docs/screenshot.png at 96 dpi). Builds first if needed.
set -euo pipefail
cd "$(dirname "$0")/.."
output=$(realpath -m "${1:-docs/screenshot.png}") dpi=${2:-96}
source scripts/lib/vardel-window.sh
[[ -x build/app/Vardel ]] || scripts/build.sh

work=$(mktemp -d)
cleanup() {
    stop_all
    rm -rf "$work"
}
trap cleanup EXIT

start_private_display "$dpi" "$work"
mkdir "$work/cwd"
start_vardel "$PWD/build/app/Vardel" "$work/cwd"
import -window "$VARDEL_WINDOW" "$output"
echo "$output"
