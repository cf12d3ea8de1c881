#!/usr/bin/env bash
# Takes a picture of the real Vardel.exe under Wine on a private X server, while its end-to-end
# test runs: screenshot-windows.sh [OUTPUT.png [DPI]] (default docs/screenshot-windows.png at 96
# dpi). Cross-builds first if needed.
set -euo pipefail
cd "$(dirname "$0")/.."
output=$(realpath -m "${1:-docs/screenshot-windows.png}") dpi=${2:-96}
[[ -f build-windows/windows/Vardel.exe ]] || scripts/build-windows.sh
python3 tests/windows/window_e2e.py "$PWD/scripts/lib/wine-run.sh" \
    "$PWD/build-windows/windows/Vardel.exe" "$PWD/build-windows/tests/windows/inspector.exe" \
    "$PWD/build-windows/tests/windows/accessible-names.exe" ui/Unit1.ui tests/data/list-typing.tsv \
    "$dpi" "$output"
echo "$output"
