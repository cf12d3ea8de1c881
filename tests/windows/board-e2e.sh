#!/usr/bin/env bash
# vardel-eep.exe write and read from the unpacked Windows zip, under Wine, with the avrdude.exe
# the zip brings: the simulated board (the native build's simulated-board, a real boot loader in
# simavr) is on a pseudo-terminal that Wine maps to COM7.
# Usage: board-e2e.sh WINE_RUN BUILD_DIR SIMULATED_BOARD BOOT_LOADER
set -euo pipefail
wine_run=$1 build=$(realpath "$2") simulated_board=$3 boot_loader=$4
here=$(cd "$(dirname "$0")/../.." && pwd)
source "$here/scripts/lib/vardel-window.sh"
make_work_dir
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

(cd "$build" && cpack -G ZIP -B "$WORK/out" >"$WORK/cpack.log") || { cat "$WORK/cpack.log"; exit 1; }
unzip -q "$WORK"/out/Vardel-*-win64.zip -d "$WORK/unpacked"
eep=$(echo "$WORK"/unpacked/Vardel-*-win64/vardel-eep.exe)
export VARDEL_WINEPREFIX=$WORK/prefix
"$wine_run" --boot >/dev/null 2>&1
board_pid=""
trap '[[ -z "$board_pid" ]] || kill "$board_pid" 2>/dev/null; "$wine_run" --stop; stop_all; rm -rf "$WORK"' EXIT

# The EEPROM as a firmware left it: a pattern that no write leaves by chance.
python3 -c 'import sys; sys.stdout.buffer.write(bytes((i * 7 + 3) & 0xFF for i in range(1024)))' \
    >"$WORK/pattern.bin"
start_board() {
    "$simulated_board" "$boot_loader" --eeprom "$WORK/pattern.bin" --dump "$WORK/after.bin" \
        >"$WORK/board.out" 2>&1 &
    board_pid=$!
    for _ in $(seq 100); do grep -q '^board: ' "$WORK/board.out" && break; sleep 0.1; done
    ln -sfn "$(sed -n 's/^board: //p' "$WORK/board.out")" "$VARDEL_WINEPREFIX/dosdevices/com7"
}
stop_board() {
    kill "$board_pid" && wait "$board_pid" || true
    board_pid=""
}
connection=(--programmer arduino --port COM7 --part m328p --baud 57600)

start_board
status=0
"$wine_run" "$eep" write --x-mode 1/8 "${connection[@]}" >"$WORK/written" 2>"$WORK/err" || status=$?
[[ $status -eq 0 ]] || fail "write: exit code $status: $(cat "$WORK/err")"
grep -q '^bytes:       01064001909B9B80' "$WORK/written" || fail "write printed: $(cat "$WORK/written")"
status=0
"$wine_run" "$eep" read --json "${connection[@]}" >"$WORK/read" 2>"$WORK/err" || status=$?
[[ $status -eq 0 ]] || fail "read: exit code $status: $(cat "$WORK/err")"
grep -q '"x":{"steps":1600,"acceleration":100}' "$WORK/read" || fail "read printed: $(cat "$WORK/read")"
stop_board
python3 - "$WORK/pattern.bin" "$WORK/after.bin" <<'PY' || fail "the EEPROM after the write"
import sys
before, after = (open(path, "rb").read() for path in sys.argv[1:])
assert after[:8] == bytes.fromhex("01064001909B9B80"), after[:8].hex()
assert after[8:] == before[8:], "a byte beyond address 7 changed"
PY

# Another chip than the one asked for: refused with avrdude's signature check, nothing written.
start_board
status=0
"$wine_run" "$eep" write --part m168 --programmer arduino --port COM7 --baud 57600 \
    >/dev/null 2>"$WORK/err" || status=$?
[[ $status -eq 1 ]] || fail "another part: exit code $status"
grep -q 'the chip on the board is not the part asked for (--part m168, an ATmega168)' "$WORK/err" ||
    fail "another part: $(cat "$WORK/err")"
stop_board
cmp -s "$WORK/pattern.bin" "$WORK/after.bin" || fail "another part: the EEPROM changed"

# A port where nothing answers is given up by the tool itself.
python3 - "$VARDEL_WINEPREFIX/dosdevices/com7" "$wine_run" "$eep" >"$WORK/silent" 2>&1 <<'PY' ||
import os, subprocess, sys, time
link, wine_run, eep = sys.argv[1:]
controller, device = os.openpty()
if os.path.lexists(link):
    os.remove(link)
os.symlink(os.ttyname(device), link)
started = time.monotonic()
run = subprocess.run([wine_run, eep, "read", "--programmer", "arduino", "--port", "COM7",
                      "--part", "m328p"], capture_output=True, text=True, timeout=90)
print(f"exit {run.returncode} after {time.monotonic() - started:.1f} s: {run.stderr.strip()}")
sys.exit(0 if run.returncode == 1 and "does not answer" in run.stderr else 1)
PY
    fail "a silent port: $(cat "$WORK/silent")"
cat "$WORK/silent"

[[ $failed -eq 0 ]] && echo "vardel-eep.exe with the bundled avrdude.exe under Wine: passed"
exit "$failed"
