#!/usr/bin/env bash
# Takes pictures of the real window's production run on a private X server, against simulated
# boards plugged in one after another on one fixed path (a link standing for
# /dev/serial/by-path/...), through Debian's avrdude: screenshot-production-run.sh [OUTPUT_PREFIX
# [DPI]] makes PREFIX-idle.png (the choices made), -waiting.png (started, no board yet),
# -written.png (the first board written, still plugged in), -failed.png (an Optiboot board
# refused: the next waits for Go on), -writing.png (the next board being written), -close.png
# (Escape during the run asks) and -ended.png (the run stopped). Default prefix
# docs/screenshot-production-run-qt, at 96 dpi; VARDEL_DISPLAY names the X display's number to
# take. Builds first if needed.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$(realpath -m "${1:-docs/screenshot-production-run-qt}") dpi=${2:-96}
boot_loader=/usr/share/arduino/hardware/arduino/avr/bootloaders/atmega/ATmegaBOOT_168_atmega328.hex
optiboot=$PWD/build/tests/board/optiboot.hex
source scripts/lib/vardel-window.sh
source scripts/lib/simulated-board.sh
[[ -x build/app/Vardel && -x build/tests/board/simulated-board && -f "$optiboot" ]] ||
    scripts/build.sh

make_work_dir
trap 'stop_simulated_board || true; stop_all; rm -rf "$WORK"' EXIT
start_private_display "$dpi" "$WORK"
export XDG_CONFIG_HOME=$WORK/config XDG_STATE_HOME=$WORK/state
log_avrdude_runs "$(command -v avrdude)" "$WORK/runs"
link=$WORK/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0
mkdir -p "$WORK/by-path"
# Each board holds a firmware's bytes in its EEPROM.
python3 -c 'import sys
sys.stdout.buffer.write(bytes((i * 7 + 3) % 256 for i in range(1024)))' >"$WORK/before.bin"
plug() { start_simulated_board "$PWD/build/tests/board/simulated-board" "$1" "$WORK/before.bin" \
    "$WORK/after$2.bin" "$link"; }
unplug() { rm -f "$link"; stop_simulated_board; sleep 0.5; }
# Waits until the run's log has N records (a refused board's avrdude is ended by the tool, so the
# runs noted above miss it), and a moment more for the window to draw it.
wait_for_boards() {
    for _ in $(seq 600); do
        [[ $(cat "$WORK"/state/vardel/runs/*.jsonl 2>/dev/null | wc -l) -ge $1 ]] && sleep 0.5 &&
            return 0
        sleep 0.1
    done
    echo "not $1 boards in the run's log" >&2
    return 1
}

mkdir "$WORK/cwd"
start_vardel "$PWD/build/app/Vardel" "$WORK/cwd"
xdotool windowfocus --sync "$VARDEL_WINDOW"
sleep 0.3
xdotool key alt+b p
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Production run$' | head -n 1)
xdotool windowfocus --sync "$dialog"
sleep 0.3
shoot() { sleep "$1"; import -window "$dialog" "$prefix-$2.png"; echo "$prefix-$2.png"; }
type_keys() { xdotool type --delay 20 "$1"; }
# Programmer (arduino, the first), port, Refresh, part, baud rate; the settle time.
xdotool key alt+p Tab; type_keys "$link"
xdotool key Tab Tab; type_keys "m328p"
xdotool key Tab; type_keys "57600"
xdotool key alt+e ctrl+a; type_keys "500"
xdotool key alt+n
shoot 0.5 idle
xdotool key alt+s
shoot 0.5 waiting
plug "$boot_loader" 1
wait_for_boards 1
shoot 0 written
unplug
plug "$optiboot" 2
wait_for_boards 2
shoot 0 failed
unplug
xdotool key alt+g
sleep 0.5
plug "$boot_loader" 3
shoot 0.3 writing
wait_for_boards 3
# Escape asks; the screen shows the question over the dialog. Its Escape keeps the run going.
xdotool key Escape
sleep 1
import -window root -crop "$(xdotool getwindowgeometry --shell "$dialog" | awk -F= '
    /^X=/ {x=$2} /^Y=/ {y=$2} /^WIDTH=/ {w=$2} /^HEIGHT=/ {h=$2}
    END {print w "x" h "+" x "+" y}')" "$prefix-close.png"
echo "$prefix-close.png"
xdotool key Escape
sleep 1
xdotool windowfocus --sync "$dialog"
xdotool key alt+t
shoot 0.5 ended
unplug
# What each board holds: the form's image at 0 to 7 on the written ones, the refused one untouched.
python3 - "$WORK" <<'PY'
import sys
work = sys.argv[1]
before = open(f"{work}/before.bin", "rb").read()
image = bytes.fromhex("01019001909B9B80")
for board, expected in ((1, image + before[8:]), (2, before), (3, image + before[8:])):
    if open(f"{work}/after{board}.bin", "rb").read() != expected:
        sys.exit(f"board {board} does not hold what the run says")
PY
