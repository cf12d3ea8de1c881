#!/usr/bin/env bash
# Builds the Windows zip from a finished cross build and checks it: exactly the two programs, the
# text for Windows users, avrdude.exe with its avrdude.conf, the licences and source of avrdude
# and of the USB libraries linked into it, each program importing system DLLs only, and the
# resources of Vardel.exe in place.
# Usage: test-windows-zip.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G ZIP -B "$work/out" >"$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack"; }
zip=$(echo "$work"/out/Vardel-*-win64.zip)
[[ -f "$zip" ]] || fail "no zip: $(ls "$work/out")"
top=$(basename "$zip" .zip)
# Each Debian source package: its .dsc and the upstream tarball, by their own names.
listing=$(unzip -Z1 "$zip" | grep -v '/$' | sed "s|^$top/||" |
    sed -E 's|^([^/]+)-source/[^/]+\.dsc$|\1: DSC|; s|^([^/]+)-source/[^/]+\.orig\.tar\.[a-z0-9]+$|\1: TARBALL|' |
    sort)
expected=$(printf '%s\n' README.txt Vardel.exe vardel-eep.exe avrdude.exe avrdude.conf \
    avrdude-source/COPYING "avrdude: DSC" "avrdude: TARBALL" \
    libusb-1.0-source/COPYING "libusb-1.0: DSC" "libusb-1.0: TARBALL" \
    hidapi-source/LICENSE.txt hidapi-source/LICENSE-bsd.txt hidapi-source/LICENSE-gpl3.txt \
    hidapi-source/LICENSE-orig.txt "hidapi: DSC" "hidapi: TARBALL" | sort)
[[ "$listing" == "$expected" ]] || fail "the zip holds: $listing"

unzip -q "$zip" -d "$work/unpacked"
# The source shipped is the one the .dsc names, whole; the licence is the one it is under.
for package in avrdude libusb-1.0 hidapi; do
    (cd "$work/unpacked/$top/$package-source" &&
        awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on && $3 ~ /orig/ { print $1 "  " $3 }' \
            "${package}"_*.dsc | sha256sum --check --quiet) ||
        fail "the $package source is not the .dsc's"
done
grep -q 'GNU GENERAL PUBLIC LICENSE' "$work/unpacked/$top/avrdude-source/COPYING" ||
    fail "avrdude's licence is missing"
grep -q 'GNU LESSER GENERAL PUBLIC LICENSE' "$work/unpacked/$top/libusb-1.0-source/COPYING" ||
    fail "libusb's licence is missing"
grep -q 'HIDAPI can be used under one of three licenses' \
    "$work/unpacked/$top/hidapi-source/LICENSE.txt" || fail "hidapi's licence is missing"
shopt -s nocasematch # DLL names are not case-sensitive
# The DLLs every Windows has; anything else (libstdc++, libgcc, winpthread) would have to ship.
system_dlls='^(KERNEL32|USER32|GDI32|COMCTL32|COMDLG32|SHELL32|OLE32|SHCORE|UXTHEME|ADVAPI32|SETUPAPI|WS2_32|HID|msvcrt|api-ms-win-[a-z0-9-]+)\.dll$'
# The zip's programs and the MSI's.
for exe in "$top"/{Vardel,vardel-eep,avrdude}.exe msi-files/{Vardel,vardel-eep,avrdude}.exe; do
    file=$work/unpacked/$exe
    [[ $exe == "$top"/* ]] || file=$build/$exe
    imports=$(x86_64-w64-mingw32-objdump -p "$file" | awk '/DLL Name:/ {print $3}')
    [[ -n "$imports" ]] || fail "$exe imports nothing?"
    while read -r dll; do
        [[ "$dll" =~ $system_dlls ]] || fail "$exe imports $dll"
    done <<<"$imports"
    echo "$exe imports: $(tr '\n' ' ' <<<"$imports")"
done
# libusb and hidapi are inside avrdude.exe, and load WinUSB and Windows' HID library when run.
grep -qx 'WinUsb_ControlTransfer' <(strings -a "$work/unpacked/$top/avrdude.exe") ||
    fail "avrdude.exe has no libusb"
grep -qx 'hid\.dll' <(strings -a -e l "$work/unpacked/$top/avrdude.exe") ||
    fail "avrdude.exe has no hidapi"
x86_64-w64-mingw32-objdump -h "$work/unpacked/$top/Vardel.exe" | grep -q '\.rsrc' ||
    fail "Vardel.exe carries no resources"
echo "Windows zip: passed"
