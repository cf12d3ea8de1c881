#!/usr/bin/env bash
# Takes pictures of the real window's Board dialog on a private X server, against the simulated
# board through Debian's avrdude: screenshot-board.sh [OUTPUT_PREFIX [DPI]] makes PREFIX-idle.png
# (the choices made, what Write puts in), PREFIX-done.png (after a write: its headline and what it
# changed), PREFIX-putback.png (what the write replaced put back), PREFIX-running.png (waiting for
# a board that does not answer, avrdude's messages shown), PREFIX-close.png (Escape during that
# run asks), PREFIX-status.png (the run kept going with the dialog closed: the main window says
# so) and PREFIX-failed.png (that board given up). Default prefix docs/screenshot-board-qt, at 96
# dpi; VARDEL_DISPLAY names the X display's number to take. Builds first if needed.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$(realpath -m "${1:-docs/screenshot-board-qt}") dpi=${2:-96}
boot_loader=/usr/share/arduino/hardware/arduino/avr/bootloaders/atmega/ATmegaBOOT_168_atmega328.hex
source scripts/lib/vardel-window.sh
source scripts/lib/simulated-board.sh
[[ -x build/app/Vardel && -x build/tests/board/simulated-board ]] || scripts/build.sh

make_work_dir
trap 'stop_simulated_board || true; [[ -z "${SILENT_PID:-}" ]] || kill "$SILENT_PID"; stop_all; rm -rf "$WORK"' EXIT
start_private_display "$dpi" "$WORK"
export XDG_CONFIG_HOME=$WORK/config XDG_STATE_HOME=$WORK/state
log_avrdude_runs "$(command -v avrdude)" "$WORK/runs"

# A board that holds a configuration of 2400 X steps, and a firmware's bytes after it.
python3 -c 'import sys
sys.stdout.buffer.write(bytes.fromhex("010960" "01909B9B80") + bytes((i * 7 + 3) % 256 for i in range(8, 1024)))' \
    >"$WORK/before.bin"
start_simulated_board "$PWD/build/tests/board/simulated-board" "$boot_loader" "$WORK/before.bin" \
    "$WORK/after.bin" "$WORK/ttyUSB0"
# A pseudo-terminal nothing answers on: a board that is not there.
python3 -c 'import os, pty, time
controller, device = pty.openpty()
print(os.ttyname(device), flush=True)
time.sleep(600)' >"$WORK/silent" &
SILENT_PID=$!
for _ in $(seq 50); do [[ -s "$WORK/silent" ]] && break; sleep 0.1; done
ln -s "$(cat "$WORK/silent")" "$WORK/ttyUSB1"

mkdir "$WORK/cwd"
start_vardel "$PWD/build/app/Vardel" "$WORK/cwd"
xdotool windowfocus --sync "$VARDEL_WINDOW"
sleep 0.3
xdotool key alt+b w
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Board$' | head -n 1)
xdotool windowfocus --sync "$dialog"
sleep 0.3
shoot() { sleep "$1"; import -window "${3:-$dialog}" "$prefix-$2.png"; echo "$prefix-$2.png"; }
type_keys() { xdotool type --delay 20 "$1"; }
# Programmer (arduino, the first), port, Refresh, part, baud rate.
xdotool key alt+p Tab; type_keys "$WORK/ttyUSB0"
xdotool key Tab Tab; type_keys "m328p"
xdotool key Tab; type_keys "57600"
shoot 0.5 idle
xdotool key alt+w
wait_for_board_runs "$WORK/runs" "$WORK/ttyUSB0" 1
shoot 0 done
xdotool key alt+u
wait_for_board_runs "$WORK/runs" "$WORK/ttyUSB0" 2
shoot 0 putback
# The port again (Alt+O), the silent one this time, avrdude's messages shown (Alt+M), and Write.
xdotool key alt+o ctrl+a; type_keys "$WORK/ttyUSB1"
xdotool key alt+m alt+w
shoot 4 running
# Escape asks; the screen shows the question over the dialog. Its Escape keeps the run going.
xdotool key Escape
sleep 1
import -window root -crop "$(xdotool getwindowgeometry --shell "$dialog" | awk -F= '
    /^X=/ {x=$2} /^Y=/ {y=$2} /^WIDTH=/ {w=$2} /^HEIGHT=/ {h=$2}
    END {print w "x" h "+" x "+" y}')" "$prefix-close.png"
echo "$prefix-close.png"
xdotool key Escape
shoot 1 status "$VARDEL_WINDOW"
sleep 15
xdotool windowfocus --sync "$VARDEL_WINDOW"
xdotool key alt+b w
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Board$' | head -n 1)
shoot 1 failed
