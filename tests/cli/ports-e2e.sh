#!/usr/bin/env bash
# The real vardel-eep ports on a system whose /sys and /dev are stand-ins laid out as the kernel
# lays them out for an FTDI adapter (ttyUSB0) and an Arduino Uno (ttyACM0), mounted in a mount
# namespace of this test's own, where no other process sees them. A built-in port (ttyS0) is not
# listed.
# Usage: ports-e2e.sh VARDEL_EEP
set -euo pipefail
if [[ -z "${VARDEL_IN_NAMESPACE:-}" ]]; then
    # Root gets a mount namespace as it is; anyone else through a user namespace.
    user=()
    [[ $(id -u) -eq 0 ]] || user=(--map-root-user)
    exec unshare --mount --propagation private "${user[@]}" env VARDEL_IN_NAMESPACE=1 "$0" "$@"
fi
eep=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mount -t tmpfs tmpfs /sys
mount -t tmpfs tmpfs /dev
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# usb_device PORT ATTRIBUTE=TEXT...: a USB device at PORT of the hub with its attribute files.
hub=devices/pci0000:00/0000:00:14.0/usb1
usb_device() {
    local device=/sys/$hub/$1 attribute
    mkdir -p "$device"
    for attribute in "${@:2}"; do printf '%s\n' "${attribute#*=}" >"$device/${attribute%%=*}"; done
}
# tty PARENT NAME MAJOR MINOR: the tty below PARENT (under the hub), its class link, its device
# link and its device file (a device node where this test may make one).
tty() {
    local tty=$hub/$1/tty/$2
    mkdir -p "/sys/$tty" /sys/class/tty
    ln -s "../../$tty" "/sys/class/tty/$2"
    ln -s "../../../$(basename "$1")" "/sys/$tty/device"
    mknod "/dev/$2" c "$3" "$4" 2>/dev/null || : >"/dev/$2"
}
usb_device 1-2 idVendor=0403 idProduct=6001 manufacturer=FTDI "product=FT232R USB UART" serial=A1B2C3
tty 1-2/1-2:1.0/ttyUSB0 ttyUSB0 188 0
usb_device 1-3 idVendor=2341 idProduct=0043 "manufacturer=Arduino (www.arduino.cc)" serial=7573530
tty 1-3/1-3:1.0 ttyACM0 166 0
mknod /dev/ttyS0 c 4 64 2>/dev/null || : >/dev/ttyS0
# The adapter's fixed place, as udev links it.
mkdir -p /dev/serial/by-path
ln -s ../../ttyUSB0 /dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0

status=0
"$eep" ports >"$work/out" 2>"$work/err" || status=$?
expected=$'/dev/ttyACM0\tArduino (www.arduino.cc) (7573530)\n/dev/ttyUSB0\tFTDI FT232R USB UART (A1B2C3)\t/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0'
[[ $status -eq 0 && "$(cat "$work/out")" == "$expected" && ! -s "$work/err" ]] ||
    fail "ports: exit code $status, printed: $(cat "$work/out" "$work/err")"

rm /dev/ttyUSB0 /dev/ttyACM0
status=0
"$eep" ports --json >"$work/out" 2>"$work/err" || status=$?
[[ $status -eq 0 && "$(cat "$work/out")" == "[]" ]] ||
    fail "no port: exit code $status, printed: $(cat "$work/out")"
grep -q '^vardel-eep: no serial port found\. .* join the dialout group\.$' "$work/err" ||
    fail "no port noted: $(cat "$work/err")"
exit $failed
