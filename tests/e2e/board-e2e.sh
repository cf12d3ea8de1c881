#!/usr/bin/env bash
# Runs the real Vardel binary on a private Xvfb display against the simulated board through the
# real avrdude: Board > Write to board... by keyboard, the board's EEPROM afterwards (the form's
# image at 0 to 7, the rest as it was) and its flash (as it was), the choices kept; then a new start of the window reads the
# board with the choices it kept, and closing the window ends it.
# Usage: board-e2e.sh VARDEL CLOSE_WINDOW SIMULATED_BOARD BOOT_LOADER AVRDUDE
set -euo pipefail
vardel=$1 close_window=$2 simulated_board=$3 boot_loader=$4 avrdude=$5
here=$(dirname "$0")/../..
source "$here/scripts/lib/vardel-window.sh"
source "$here/scripts/lib/simulated-board.sh"

make_work_dir
trap 'stop_simulated_board || true; stop_all; rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

start_private_display 96 "$WORK"
# The choices and the backups go to folders of this test's own; avrdude is reached through a
# script that notes each run with its exit code.
export XDG_CONFIG_HOME=$WORK/config XDG_STATE_HOME=$WORK/state
log_avrdude_runs "$avrdude" "$WORK/avrdude.runs"
board_runs() { grep -F -e " -P $WORK/port " "$WORK/avrdude.runs" 2>/dev/null || true; }
wait_for_runs() { wait_for_board_runs "$WORK/avrdude.runs" "$WORK/port" "$1" || fail "no end"; }

# An EEPROM as a firmware left it: byte i is i * 7 + 3.
python3 -c 'import sys; sys.stdout.buffer.write(bytes((i * 7 + 3) % 256 for i in range(1024)))' \
    >"$WORK/before.bin"
start_simulated_board "$simulated_board" "$boot_loader" "$WORK/before.bin" "$WORK/after.bin" \
    "$WORK/port"

mkdir "$WORK/cwd"
start_vardel "$vardel" "$WORK/cwd"
xdotool windowfocus --sync "$VARDEL_WINDOW"
sleep 0.3
xdotool key alt+b w
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Board$' | head -n 1)
[[ -n "$dialog" ]] || fail "Board > Write to board... opened no dialog"
xdotool windowfocus --sync "$dialog"
sleep 0.3
# Programmer (arduino, the first), port, Refresh, part, baud rate, the check box, Write.
type_keys() { xdotool type --delay 30 "$1"; }
xdotool key Tab; type_keys "$WORK/port"
xdotool key Tab Tab; type_keys "m328p"
xdotool key Tab; type_keys "57600"
xdotool key Tab Tab space
wait_for_runs 1
board_runs | tail -n 1 | grep -q -E -e " -t -D -U eeprom:w:[^ ]+/image.hex:i -U eeprom:r:-:i" ||
    fail "no write session: $(board_runs)"
! board_runs | grep -q -v '^0 ' || fail "a run failed: $(board_runs)"
[[ $(find "$XDG_STATE_HOME/vardel/backups" -type f | wc -l) -eq 1 ]] || fail "no backup was kept"
[[ ! -e "$WORK/cwd/config.eep" ]] || fail "the write saved config.eep"

settings="$XDG_CONFIG_HOME/Vardel/Vardel Configurator.conf"
for kept in "[Board]" "Programmer=arduino" "Port=$WORK/port" "Part=m328p" "Baud=57600"; do
    grep -q -x -F -e "$kept" "$settings" || fail "$kept is not kept: $(cat "$settings")"
done
"$close_window" "$VARDEL_WINDOW"
timeout 10 tail --pid="$VARDEL_PID" -f /dev/null || fail "the program did not end after closing"
VARDEL_PID=""
stop_simulated_board || fail "the board's flash"
python3 - "$WORK/before.bin" "$WORK/after.bin" <<'CHECK' || fail "the board's EEPROM"
import sys
before, after = (open(name, "rb").read() for name in sys.argv[1:])
expected = bytes([0x01, 0x01, 0x90, 0x01, 0x90, 0x9B, 0x9B, 0x80]) + before[8:]
if after != expected:
    changed = [i for i in range(len(before)) if i >= len(after) or after[i] != expected[i]]
    sys.exit(f"the EEPROM differs at {changed[:10]}")
CHECK

# A new start: Board > Read board... and Enter reads with the choices kept.
cp "$WORK/after.bin" "$WORK/written.bin"
start_simulated_board "$simulated_board" "$boot_loader" "$WORK/written.bin" "$WORK/after.bin" \
    "$WORK/port"
start_vardel "$vardel" "$WORK/cwd"
xdotool windowfocus --sync "$VARDEL_WINDOW"
sleep 0.3
xdotool key alt+b r
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Board$' | head -n 1)
[[ -n "$dialog" ]] || fail "Board > Read board... opened no dialog"
xdotool windowfocus --sync "$dialog"
sleep 0.3
xdotool key space # the focus is on Read board; Enter starts no run
wait_for_runs 2
board_runs | tail -n 1 | grep -q -F -e "0 -c arduino -p m328p -P $WORK/port -b 57600 " ||
    fail "the read did not run with the choices kept: $(board_runs)"
board_runs | tail -n 1 | grep -q -v 'eeprom:w:' || fail "the read wrote: $(board_runs)"

"$close_window" "$VARDEL_WINDOW"
timeout 10 tail --pid="$VARDEL_PID" -f /dev/null || fail "the program did not end after closing"
VARDEL_PID=""
stop_simulated_board || fail "the board's flash after the read"
cmp -s "$WORK/written.bin" "$WORK/after.bin" || fail "the read changed the board's EEPROM"
echo "board e2e: passed"
