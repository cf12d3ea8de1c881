#!/usr/bin/env bash
# The USB programmers of the Windows bundle under Wine, from the unpacked zip, with none plugged
# in: avrdude.exe knows them (no "no usb support"), and vardel-eep.exe write with each gives up by
# itself within 20 s, with exit code 1 and the message that names it and says what to check.
# Usage: usb-e2e.sh WINE_RUN BUILD_DIR
set -euo pipefail
wine_run=$1 build=$(realpath "$2")
work=$(mktemp -d)
export VARDEL_WINEPREFIX=$work/prefix
trap '"$wine_run" --stop; rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

(cd "$build" && cpack -G ZIP -B "$work/out" >"$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
unzip -q "$work"/out/Vardel-*-win64.zip -d "$work/unpacked"
bundle=$(echo "$work"/unpacked/Vardel-*-win64)
"$wine_run" --boot >/dev/null 2>&1

# Whether a device with one of the ids ("vvvv:pppp") is plugged into this machine, which Wine
# might pass on: a write would then reach a real board.
plugged() {
    local device
    for device in /sys/bus/usb/devices/*; do
        [[ -f "$device/idProduct" ]] || continue
        [[ " $* " == *" $(cat "$device/idVendor"):$(cat "$device/idProduct") "* ]] && return 0
    done
    return 1
}

for programmer in usbasp atmelice; do
    "$wine_run" "$bundle/avrdude.exe" -c "$programmer" -P usb -p m328p >/dev/null \
        2>"$work/avrdude.err" || true
    if grep -qi 'no usb support\|without usb' "$work/avrdude.err"; then
        fail "avrdude.exe -c $programmer: $(cat "$work/avrdude.err")"
    fi
done

# programmer|its USB ids for the skip|what the message names|what it says of the driver
cases=(
    "usbasp|16c0:05dc|USBasp (programmer usbasp, USB id 16C0:05DC) that it may open|has the WinUSB driver (install it with a driver tool such as Zadig)"
    "atmelice_isp|03eb:2141|Atmel-ICE (programmer atmelice_isp, USB id 03EB:2141):|needs no driver to be installed"
    "jtag3isp|03eb:2110 03eb:2140|JTAGICE3 (programmer jtag3isp, USB id 03EB:2110 or 03EB:2140):|needs no driver to be installed"
    "xplainedmini|03eb:2145|Xplained Mini board (programmer xplainedmini, USB id 03EB:2145):|needs no driver to be installed"
    "pickit4_isp|03eb:2177 03eb:2178 03eb:2179|PICkit 4 in AVR mode (programmer pickit4_isp, USB id 03EB:2177, 03EB:2178 or 03EB:2179):|needs no driver to be installed"
    "pickit2|04d8:0033|PICkit 2 (programmer pickit2, USB id 04D8:0033):|needs no driver to be installed"
    "teensy|16c0:0478|Teensy boot loader (programmer teensy, USB id 16C0:0478):|needs no driver to be installed"
)
for row in "${cases[@]}"; do
    IFS='|' read -r programmer ids named driver <<<"$row"
    # shellcheck disable=SC2086 # the ids are words
    if plugged $ids; then
        echo "skipped $programmer: one is plugged in"
        continue
    fi
    status=0 started=$SECONDS
    XDG_STATE_HOME=$work/state timeout 60 "$wine_run" "$bundle/vardel-eep.exe" write \
        --programmer "$programmer" --port usb --part m328p >/dev/null 2>"$work/err" || status=$?
    took=$((SECONDS - started))
    [[ $status -eq 1 ]] || fail "$programmer: exit code $status: $(cat "$work/err")"
    [[ $took -lt 20 ]] || fail "$programmer: took $took s"
    grep -qF "vardel-eep: avrdude finds no $named" "$work/err" || fail "$programmer: $(cat "$work/err")"
    grep -qF "$driver" "$work/err" || fail "$programmer, the driver: $(cat "$work/err")"
    # A HID programmer's user is sent to no driver tool.
    if [[ $driver == *"no driver"* ]] && grep -q 'Zadig' "$work/err"; then
        fail "$programmer: a HID programmer's message names a driver tool"
    fi
    echo "$programmer: exit $status after $took s"
done

[[ $failed -eq 0 ]] && echo "the USB programmers of avrdude.exe under Wine: passed"
exit "$failed"
