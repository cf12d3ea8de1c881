#!/usr/bin/env bash
# Takes a picture of the real page in headless Chromium while its end-to-end test runs:
# screenshot-web.sh [OUTPUT.png] (default docs/screenshot-web.png); beside it go the error dialog
# (web-dialog.png), the board section after a write (screenshot-board.png) and in every other
# state its checks leave it in (board-*.png: a read, stops, refusals, a board that does not
# answer, a lost port, a crash). Builds first if needed.
set -euo pipefail
cd "$(dirname "$0")/.."
output=$(realpath -m "${1:-docs/screenshot-web.png}")
[[ -f build-web/vardel.html ]] || scripts/build-web.sh
[[ -x build/tests/board/simulated-board ]] || scripts/build.sh
/usr/bin/python3 tests/web/page_e2e.py build-web/vardel.html ui/Unit1.ui \
    tests/data/list-typing.tsv build/tests/loaders/loader_tests build/cli/vardel-eep \
    build/tests/board/simulated-board \
    /usr/share/arduino/hardware/arduino/avr/bootloaders/atmega/ATmegaBOOT_168_atmega328.hex "$output"
echo "$output"
