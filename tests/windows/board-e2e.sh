#!/usr/bin/env bash
# vardel-eep.exe write and read from the unpacked Windows zip, under Wine, with the avrdude.exe
# the zip brings: the simulated board (the native build's simulated-board, a real boot loader in
# simavr) is on a pseudo-terminal that Wine maps to COM7. After every run the board's EEPROM and
# its flash below the boot loader are checked byte for byte. A second board runs Optiboot 4.4
# (built beside simulated-board), which takes EEPROM pages for flash: refused. A stand-in for
# avrdude.exe notes each run and makes one of them crash: named as a crash, with what the board
# may hold.
# Usage: board-e2e.sh WINE_RUN BUILD_DIR SIMULATED_BOARD BOOT_LOADER AVRDUDE_STAND_IN
set -euo pipefail
wine_run=$1 build=$(realpath "$2") simulated_board=$3 boot_loader=$4 stand_in=$5
optiboot=$(dirname "$simulated_board")/optiboot.hex
here=$(cd "$(dirname "$0")/../.." && pwd)
source "$here/scripts/lib/vardel-window.sh"
source "$here/scripts/lib/simulated-board.sh"
make_work_dir
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

(cd "$build" && cpack -G ZIP -B "$WORK/out" >"$WORK/cpack.log") || { cat "$WORK/cpack.log"; exit 1; }
unzip -q "$WORK"/out/Vardel-*-win64.zip -d "$WORK/unpacked"
eep=$(echo "$WORK"/unpacked/Vardel-*-win64/vardel-eep.exe)
export VARDEL_WINEPREFIX=$WORK/prefix
trap 'stop_simulated_board >/dev/null 2>&1 || true; "$wine_run" --stop; stop_all; rm -rf "$WORK"' EXIT
# The backups go to %LOCALAPPDATA%, which is in the test's own prefix, never the user's.
unset LOCALAPPDATA
"$wine_run" --boot >/dev/null 2>&1
# The prefix's server runs from here on, its messages kept out of the tool's standard error.
WINEPREFIX=$VARDEL_WINEPREFIX wineserver --persistent >/dev/null 2>&1

# The EEPROM as a firmware left it: a pattern that no write leaves by chance.
python3 -c 'import sys; sys.stdout.buffer.write(bytes((i * 7 + 3) & 0xFF for i in range(1024)))' \
    >"$WORK/pattern.bin"
# start_board [BOOT_LOADER]: the board on COM7, the pattern in its EEPROM.
start_board() {
    start_simulated_board "$simulated_board" "${1:-$boot_loader}" "$WORK/pattern.bin" \
        "$WORK/after.bin" "$VARDEL_WINEPREFIX/dosdevices/com7"
}
# stop_board WHAT: ends the board; its flash below the boot loader must be the firmware it
# started with.
stop_board() {
    stop_simulated_board || fail "$1: the flash below the boot loader changed"
}
connection=(--programmer arduino --port COM7 --part m328p --baud 57600)

start_board
status=0
"$wine_run" "$eep" write --x-mode 1/8 "${connection[@]}" >"$WORK/written" 2>"$WORK/write-err" ||
    status=$?
[[ $status -eq 0 ]] || fail "write: exit code $status: $(cat "$WORK/write-err")"
grep -q '^bytes:       01064001909B9B80' "$WORK/written" || fail "write printed: $(cat "$WORK/written")"
status=0
"$wine_run" "$eep" read --json "${connection[@]}" >"$WORK/read" 2>"$WORK/err" || status=$?
[[ $status -eq 0 ]] || fail "read: exit code $status: $(cat "$WORK/err")"
grep -q '"x":{"steps":1600,"acceleration":100}' "$WORK/read" || fail "read printed: $(cat "$WORK/read")"
stop_board "write and read"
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
stop_board "another part"
cmp -s "$WORK/pattern.bin" "$WORK/after.bin" || fail "another part: the EEPROM changed"

# The write kept the EEPROM as it was before in a backup, in %LOCALAPPDATA% of the test's prefix.
backup=$(sed -n "s/^vardel-eep: the board's EEPROM as it was before the write is kept in //p" \
    "$WORK/write-err" | sed 's/\.$//' | tr -d '\r')
if [[ -z "$backup" ]]; then
    fail "the write named no backup: $(cat "$WORK/write-err")"
else
    unix_backup=$("$wine_run" winepath -u "$backup" 2>/dev/null | tr -d '\r')
    [[ "$unix_backup" == "$VARDEL_WINEPREFIX"/* && -f "$unix_backup" ]] ||
        fail "the backup $backup is not a file in the test's prefix ($unix_backup)"
    python3 - "$WORK/pattern.bin" "$unix_backup" <<'PY' || fail "the backup does not hold the EEPROM"
import sys
pattern, backup = open(sys.argv[1], "rb").read(), open(sys.argv[2]).read().split()
held = {}
for record in backup:
    raw = bytes.fromhex(record.lstrip(":"))
    if raw[3] == 0:
        for i, byte in enumerate(raw[4:-1]):
            held[(raw[1] << 8 | raw[2]) + i] = byte
assert bytes(held.get(i, -1) & 0xFF for i in range(1024)) == pattern and len(held) == 1024
PY
fi

# Through the stand-in, which runs the zip's avrdude.exe: a write is two runs of avrdude, the
# question how it names the programmer and the part, and one session with the board. An access
# violation of avrdude is named as a crash: before the session nothing was written; after it the
# board holds the write and its backup is named.
windows_path() { echo "Z:${1//\//\\}"; }
export VARDEL_STAND_IN_AVRDUDE
VARDEL_STAND_IN_AVRDUDE=$(windows_path "$(dirname "$eep")/avrdude.exe")
through_stand_in=(--avrdude "$(windows_path "$stand_in")")
crash="(exception 0xC0000005, access violation)"
start_board
status=0
VARDEL_STAND_IN_FAULTS=after:session VARDEL_STAND_IN_LOG=$(windows_path "$WORK/runs") \
    "$wine_run" "$eep" write "${through_stand_in[@]}" "${connection[@]}" >/dev/null \
    2>"$WORK/err" || status=$?
[[ $status -eq 1 ]] || fail "a crash after the write: exit code $status: $(cat "$WORK/err")"
grep -qF "avrdude crashed $crash while it wrote the board; the board on COM7 may hold part of the write; what it held before is in the backup " \
    "$WORK/err" || fail "a crash after the write: $(cat "$WORK/err")"
tr -d '\r' <"$WORK/runs" | awk '
    NR == 1 && $0 != "-c arduino/St -p m328p/St" { bad = 1 }
    NR == 2 && !(/ -t / && / -U eeprom:w:/) { bad = 1 }
    END { exit bad || NR != 2 }' || fail "a write ran avrdude otherwise: $(cat "$WORK/runs")"
stop_board "a crash after the write"
python3 - "$WORK/pattern.bin" "$WORK/after.bin" <<'PY' || fail "the EEPROM after a crash after the write"
import sys
before, after = (open(path, "rb").read() for path in sys.argv[1:])
assert after[:8] == bytes.fromhex("01019001909B9B80"), after[:8].hex()
assert after[8:] == before[8:], "a byte beyond address 7 changed"
PY
for faults in before:resolve before:session; do
    status=0
    VARDEL_STAND_IN_FAULTS=$faults "$wine_run" "$eep" write "${through_stand_in[@]}" \
        "${connection[@]}" >/dev/null 2>"$WORK/err" || status=$?
    [[ $status -eq 1 ]] || fail "a crash $faults: exit code $status: $(cat "$WORK/err")"
    grep -qF "crashed $crash; nothing was written to the board on COM7" "$WORK/err" ||
        fail "a crash $faults: $(cat "$WORK/err")"
done

# Optiboot 4.4 takes EEPROM pages for flash: the write and the read are refused, nothing changes.
for run in write read; do
    start_board "$optiboot"
    status=0
    "$wine_run" "$eep" "$run" --programmer arduino --port COM7 --part m328p --baud 115200 \
        >"$WORK/refused-out" 2>"$WORK/err" || status=$?
    [[ $status -eq 1 && ! -s "$WORK/refused-out" ]] ||
        fail "Optiboot, $run: exit code $status: $(cat "$WORK/refused-out")"
    grep -q "the boot loader on COM7 is Optiboot 4.4 (hardware version 3, firmware version 4.4), which cannot $run EEPROM" "$WORK/err" ||
        fail "Optiboot, $run: $(cat "$WORK/err")"
    stop_board "Optiboot, $run"
    cmp -s "$WORK/pattern.bin" "$WORK/after.bin" || fail "Optiboot, $run: the EEPROM changed"
done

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
