#!/usr/bin/env bash
# Builds the Windows zip from a finished cross build and checks it: exactly the two programs, the
# text for Windows users, avrdude.exe with its avrdude.conf, licence and source, each program
# importing system DLLs only, and the resources of Vardel.exe in place.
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
# Debian's source package: its .dsc and the upstream tarball, by their own names.
listing=$(unzip -Z1 "$zip" | grep -v '/$' | sed "s|^$top/||" |
    sed -E 's|^avrdude-source/avrdude_[^/]+\.dsc$|DSC|; s|^avrdude-source/avrdude_[^/]+\.orig\.tar\.[a-z0-9]+$|TARBALL|' |
    sort)
expected=$(printf '%s\n' README.txt Vardel.exe vardel-eep.exe avrdude.exe avrdude.conf \
    avrdude-source/COPYING DSC TARBALL | sort)
[[ "$listing" == "$expected" ]] || fail "the zip holds: $listing"

unzip -q "$zip" -d "$work/unpacked"
# The source shipped is the one the .dsc names, whole.
(cd "$work/unpacked/$top/avrdude-source" &&
    awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on && $3 ~ /orig/ { print $1 "  " $3 }' \
        avrdude_*.dsc | sha256sum --check --quiet) || fail "the avrdude source is not the .dsc's"
grep -q 'GNU GENERAL PUBLIC LICENSE' "$work/unpacked/$top/avrdude-source/COPYING" ||
    fail "avrdude's licence is missing"
shopt -s nocasematch # DLL names are not case-sensitive
# The DLLs every Windows has; anything else (libstdc++, libgcc, winpthread) would have to ship.
system_dlls='^(KERNEL32|USER32|GDI32|COMCTL32|COMDLG32|SHELL32|OLE32|SHCORE|UXTHEME|ADVAPI32|SETUPAPI|WS2_32|HID|msvcrt|api-ms-win-[a-z0-9-]+)\.dll$'
for exe in Vardel.exe vardel-eep.exe avrdude.exe; do
    imports=$(x86_64-w64-mingw32-objdump -p "$work/unpacked/$top/$exe" |
        awk '/DLL Name:/ {print $3}')
    [[ -n "$imports" ]] || fail "$exe imports nothing?"
    while read -r dll; do
        [[ "$dll" =~ $system_dlls ]] || fail "$exe imports $dll"
    done <<<"$imports"
    echo "$exe imports: $(tr '\n' ' ' <<<"$imports")"
done
x86_64-w64-mingw32-objdump -h "$work/unpacked/$top/Vardel.exe" | grep -q '\.rsrc' ||
    fail "Vardel.exe carries no resources"
echo "Windows zip: passed"
