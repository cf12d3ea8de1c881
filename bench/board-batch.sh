#!/usr/bin/env bash
# A production run of 10 boards in a row on the simulated board (a real boot loader in simavr, in
# real time), plugged in and unplugged through one fixed link as udev's by-path link comes and
# goes: vardel-eep batch's boards per minute, settle time left out (--settle 0), against a bare
# avrdude loop moving the same bytes per board (the whole EEPROM read, the write, the read back).
# The run's figure holds its waits for the port to go and come (it polls every 100 ms) and the
# 150 ms this script leaves the link away between boards.
# Usage: bench/board-batch.sh BUILD_DIR [BOARDS] (default 10; BUILD_DIR with the tests built)
set -euo pipefail
build=$(realpath "$1") boards=${2:-10}
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/lib/vardel-window.sh"
make_work_dir
cd "$WORK"
export XDG_STATE_HOME=$WORK/state
boot_loader=/usr/share/arduino/hardware/arduino/avr/bootloaders/atmega/ATmegaBOOT_168_atmega328.hex
"$build/tests/board/simulated-board" "$boot_loader" >board.out 2>&1 &
board=$!
trap 'kill "$board"; rm -rf "$WORK"' EXIT
for _ in $(seq 100); do grep -q '^board: ' board.out && break; sleep 0.1; done
port=$(sed -n 's/^board: //p' board.out)
mkdir by-path
link=$WORK/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0
seconds_since() { awk -v s="$1" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.3f", e - s }'; }

# The operator: a board plugged in at once, unplugged once its line is printed, the next plugged
# in 150 ms later.
ln -s "$port" "$link"
start=$EPOCHREALTIME
"$build/cli/vardel-eep" batch --programmer arduino --port "$link" --part m328p --baud 57600 \
    --settle 0 --count "$boards" --log run.jsonl -q 2>batch.err |
    while read -r line; do
        case $line in
        board*) rm -f "$link"; sleep 0.15; ln -s "$port" "$link" ;;
        esac
    done
run=$(seconds_since "$start")
written=$(grep -c '"result":"written"' run.jsonl || true)
[[ $written -eq $boards ]] || { echo "only $written of $boards boards written:" >&2; cat batch.err >&2; exit 1; }

connection=(-c arduino -p m328p -P "$port" -b 57600 -x attempts=2)
start=$EPOCHREALTIME
for ((i = 0; i < boards; i++)); do
    avrdude "${connection[@]}" -D -U eeprom:r:-:i \
        -U eeprom:w:0x01,0x01,0x90,0x01,0x90,0x9B,0x9B,0x80:m -U eeprom:r:-:i >/dev/null 2>&1
done
bare=$(seconds_since "$start")
awk -v r="$run" -v b="$bare" -v n="$boards" 'BEGIN {
    printf "boards: %d\n", n
    printf "vardel-eep batch: %6.1f s, %5.1f boards per minute, %.2f s per board\n", r, n * 60 / r, r / n
    printf "avrdude loop:     %6.1f s, %5.1f boards per minute, %.2f s per board\n", b, n * 60 / b, b / n
    printf "batch / avrdude = %.3f per board\n", r / b }'
