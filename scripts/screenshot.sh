#!/usr/bin/env bash
# Takes a picture of the real window on a private X server: screenshot.sh [OUTPUT.png [DPI]]
# (default docs/screenshot.png at 96 dpi). Builds first if needed.
set -euo pipefail
cd "$(dirname "$0")/.."
output=$(realpath -m "${1:-docs/screenshot.png}") dpi=${2:-96}
source scripts/lib/private-display.sh
[[ -x build/app/Vardel ]] || scripts/build.sh

work=$(mktemp -d)
app_pid=""
cleanup() {
    [[ -z "$app_pid" ]] || kill "$app_pid" 2>/dev/null || true
    stop_private_display
    rm -rf "$work"
}
trap cleanup EXIT

start_private_display "$dpi" "$work"
(cd "$work" && exec "$OLDPWD/build/app/Vardel") >"$work/app.log" 2>&1 &
app_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vardel Configurator$' | head -n 1)
sleep 0.5
import -window "$window" "$output"
echo "$output"
