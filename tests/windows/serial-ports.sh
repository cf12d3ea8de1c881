#!/usr/bin/env bash
# vardel-eep.exe ports under Wine, in a prefix of this test's own: the COM ports as the registry's
# HARDWARE\DEVICEMAP\SERIALCOMM lists them, named as their devices are. Wine's device manager lists
# there only the ports it makes itself (COM1 for /dev/ttyS0, and each port of
# HKLM\Software\Wine\Ports after a restart of its server), a link in dosdevices never, and its
# ports have no device of the Ports class: the devices with their friendly names come from
# ADD_PORT_DEVICE, as a serial adapter's driver installs them. The ports are in the order of their
# numbers (the registry gives \Device\Serial10 before \Device\Serial7).
# Usage: serial-ports.sh WINE_RUN VARDEL_EEP_EXE ADD_PORT_DEVICE_EXE WORK_DIR
set -euo pipefail
wine_run=$1 eep=$2 add_port_device=$3 work=$(realpath -m "$4")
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
# The lines printed but COM1's, which Wine makes only where the host has a /dev/ttyS0.
listed() { tr -d '\r' <"$work/$1.out" | grep -v -x COM1 || true; }

ln -s /dev/null "$VARDEL_WINEPREFIX/dosdevices/com9"
for port in COM8 COM11 COM2; do
    "$wine_run" reg add 'HKLM\Software\Wine\Ports' /v "$port" /d /dev/null /f >/dev/null
done
"$wine_run" --stop
# COM2 has no device; COM9's device serves a port no serial driver lists.
for device in "COM8=USB-SERIAL CH340 (COM8)" "COM11=Gerät für Öl (COM11)" "COM9=Not a port (COM9)"; do
    "$wine_run" "$add_port_device" "${device%%=*}" "${device#*=}" || fail "add-port-device $device"
done

run_ports text
expected=$'COM2\nCOM8\tUSB-SERIAL CH340 (COM8)\nCOM11\tGerät für Öl (COM11)'
[[ "$(listed text)" == "$expected" ]] || fail "ports printed: $(cat "$work/text.out")"
[[ ! -s "$work/text.err" ]] || fail "ports noted: $(cat "$work/text.err")"

run_ports json --json
python3 - "$work/json.out" <<'PY' || fail "ports --json printed: $(cat "$work/json.out")"
import json, sys
ports = [port for port in json.load(open(sys.argv[1], encoding="utf-8")) if port["name"] != "COM1"]
# A COM name is itself the port's fixed place: no link stands for it.
assert ports == [{"name": "COM2", "description": "", "link": ""},
                 {"name": "COM8", "description": "USB-SERIAL CH340 (COM8)", "link": ""},
                 {"name": "COM11", "description": "Gerät für Öl (COM11)", "link": ""}], ports
PY

# No port at all: the serial drivers' list emptied while the server runs.
"$wine_run" reg delete 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /va /f >/dev/null
run_ports none
[[ ! -s "$work/none.out" ]] || fail "no port printed: $(cat "$work/none.out")"
[[ "$(tr -d '\r' <"$work/none.err")" == "vardel-eep: no COM port found. Check the cable and the \
adapter's driver (Device Manager, Ports)." ]] || fail "no port noted: $(cat "$work/none.err")"

exit $failed
