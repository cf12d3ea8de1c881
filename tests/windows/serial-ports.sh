#!/usr/bin/env bash
# vardel-eep.exe ports under Wine, in a prefix of this test's own: the COM ports as the registry's
# HARDWARE\DEVICEMAP\SERIALCOMM lists them. Wine's device manager lists there only the ports it
# makes itself (COM1 for /dev/ttyS0, and each port of HKLM\Software\Wine\Ports after a restart of
# its server), a link in dosdevices never, and it names no device: the names come without a
# description, in the order of their numbers (the registry gives \Device\Serial10 before
# \Device\Serial7).
# Usage: serial-ports.sh WINE_RUN VARDEL_EEP_EXE WORK_DIR
set -euo pipefail
wine_run=$1 eep=$2 work=$(realpath -m "$3")
rm -rf "$work" && mkdir -p "$work"
export VARDEL_WINEPREFIX=$work/prefix
trap '"$wine_run" --stop' EXIT
"$wine_run" --boot >/dev/null 2>&1
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# run_ports NAME [OPTION]: vardel-eep.exe ports into $work/NAME.out and $work/NAME.err; it
# succeeds whatever it finds.
run_ports() {
    local status=0
    "$wine_run" "$eep" ports "${@:2}" >"$work/$1.out" 2>"$work/$1.err" || status=$?
    [[ $status -eq 0 ]] || fail "$1: exit code $status: $(cat "$work/$1.err")"
}
# The ports listed but COM1, which Wine makes only where the host has a /dev/ttyS0.
listed() { tr -d '\r' <"$work/$1.out" | grep -v -x COM1 | paste -sd ' ' || true; }

ln -s /dev/null "$VARDEL_WINEPREFIX/dosdevices/com9"
for port in COM8 COM11 COM2; do
    "$wine_run" reg add 'HKLM\Software\Wine\Ports' /v "$port" /d /dev/null /f >/dev/null
done
"$wine_run" --stop

run_ports text
[[ "$(listed text)" == "COM2 COM8 COM11" ]] || fail "ports printed: $(cat "$work/text.out")"
[[ ! -s "$work/text.err" ]] || fail "ports noted: $(cat "$work/text.err")"

run_ports json --json
python3 - "$work/json.out" "$work/text.out" <<'PY' || fail "ports --json printed: $(cat "$work/json.out")"
import json, sys
ports = json.load(open(sys.argv[1], encoding="utf-8"))
lines = open(sys.argv[2], encoding="utf-8").read().split()
assert [port["name"] for port in ports] == lines, (ports, lines)
assert all(port == {"name": port["name"], "description": ""} for port in ports), ports
PY

# No port at all: the serial drivers' list emptied while the server runs.
"$wine_run" reg delete 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /va /f >/dev/null
run_ports none
[[ ! -s "$work/none.out" ]] || fail "no port printed: $(cat "$work/none.out")"
[[ "$(tr -d '\r' <"$work/none.err")" == "vardel-eep: no COM port found. Check the cable and the \
adapter's driver (Device Manager, Ports)." ]] || fail "no port noted: $(cat "$work/none.err")"

exit $failed
