#!/usr/bin/env bash
# Takes pictures of the real Vardel.exe's Board dialog under Wine on a private X server, while its
# end-to-end test writes and reads the simulated board: screenshot-board-windows.sh [DIRECTORY]
# makes screenshot-board-windows-idle.png (the choices made), -done.png (after a write, avrdude's
# messages shown), -running.png (waiting for a board that does not answer) and -failed.png (that
# board given up) in DIRECTORY (default docs/). Builds first if needed.
set -euo pipefail
cd "$(dirname "$0")/.."
output=$(realpath -m "${1:-docs}")
boot_loader=/usr/share/arduino/hardware/arduino/avr/bootloaders/atmega/ATmegaBOOT_168_atmega328.hex
[[ -f build-windows/msi-files/Vardel.exe ]] || scripts/build-windows.sh
[[ -x build/tests/board/simulated-board ]] || scripts/build.sh
mkdir -p "$output"
python3 tests/windows/board_window_e2e.py "$PWD/scripts/lib/wine-run.sh" \
    "$PWD/build-windows/msi-files" "$PWD/build-windows/tests/windows/inspector.exe" \
    "$PWD/build-windows/tests/windows/accessible-names.exe" ui/Unit1.ui \
    "$PWD/build/tests/board/simulated-board" "$boot_loader" "$output"
ls "$output"/screenshot-board-windows-*.png
