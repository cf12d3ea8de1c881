#!/usr/bin/env bash
# A write of the configuration on the simulated board (a real boot loader in simavr, in real
# time): vardel-eep write's whole time (avrdude asked what the programmer and part are, then its
# one session: the boot loader's answer, the whole EEPROM read before, the backup synced, the
# write, its verify, the whole EEPROM read after, and the checks) against avrdude alone moving the
# same bytes in one run (the whole EEPROM read, the write, the read back), interleaved round by
# round on one board.
# Usage: bench/board-write.sh BUILD_DIR [ROUNDS] (default 11; BUILD_DIR with the tests built)
set -euo pipefail
build=$(realpath "$1") rounds=${2:-11}
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/lib/vardel-window.sh"
source "$here/bench/lib/samples.sh"
make_work_dir
cd "$WORK"
# The tool's backups go into the work folder, not the user's.
export XDG_STATE_HOME=$WORK/state
boot_loader=/usr/share/arduino/hardware/arduino/avr/bootloaders/atmega/ATmegaBOOT_168_atmega328.hex
"$build/tests/board/simulated-board" "$boot_loader" >board.out 2>&1 &
board=$!
trap 'kill "$board"; rm -rf "$WORK"' EXIT
for _ in $(seq 100); do grep -q '^board: ' board.out && break; sleep 0.1; done
port=$(sed -n 's/^board: //p' board.out)
connection=(-c arduino -p m328p -P "$port" -b 57600 -x attempts=2)
ms_since() { awk -v s="$1" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.1f", (e - s) * 1000 }'; }
for ((round = 0; round < rounds; round++)); do
    start=$EPOCHREALTIME
    "$build/cli/vardel-eep" write --programmer arduino --port "$port" --part m328p --baud 57600 \
        -q >/dev/null 2>&1
    echo "tool ms=$(ms_since "$start")" >>samples
    start=$EPOCHREALTIME
    avrdude "${connection[@]}" -D -U eeprom:r:-:i \
        -U eeprom:w:0x01,0x01,0x90,0x01,0x90,0x9B,0x9B,0x80:m -U eeprom:r:-:i >/dev/null 2>&1
    echo "avrdude ms=$(ms_since "$start")" >>samples
done
printf '%-8s %34s\n' program "write ms (med p25 p75 min)"
for name in tool avrdude; do
    read -r med p25 p75 min <<<"$(stats $name ms)"
    printf '%-8s %10.0f %6.0f %6.0f %6.0f\n' $name "$med" "$p25" "$p75" "$min"
    declare "median_$name=$med"
done
awk -v t="$median_tool" -v a="$median_avrdude" -v n="$rounds" 'BEGIN {
    printf "rounds: %d\nvardel-eep write / avrdude alone = %.3f (%+.0f ms)\n", n, t / a, t - a }'
