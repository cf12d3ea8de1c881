#!/usr/bin/env bash
# Builds the Windows zip from a finished cross build and checks it: exactly the two programs and
# the text for Windows users, each program importing system DLLs only, and the resources of
# Vardel.exe in place. Usage: test-windows-zip.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G ZIP -B "$work/out" >"$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack"; }
zip=$work/out/Vardel-1.0.0.0-win64.zip
[[ -f "$zip" ]] || fail "no $(basename "$zip"): $(ls "$work/out")"
listing=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
expected=$(printf '%s\n' Vardel-1.0.0.0-win64/README.txt Vardel-1.0.0.0-win64/Vardel.exe \
    Vardel-1.0.0.0-win64/vardel-eep.exe)
[[ "$listing" == "$expected" ]] || fail "the zip holds: $listing"

unzip -q "$zip" -d "$work/unpacked"
shopt -s nocasematch # DLL names are not case-sensitive
# The DLLs every Windows has; anything else (libstdc++, libgcc, winpthread) would have to ship.
system_dlls='^(KERNEL32|USER32|GDI32|COMCTL32|COMDLG32|SHELL32|OLE32|SHCORE|UXTHEME|ADVAPI32|msvcrt|api-ms-win-[a-z0-9-]+)\.dll$'
for exe in Vardel.exe vardel-eep.exe; do
    imports=$(x86_64-w64-mingw32-objdump -p "$work/unpacked/Vardel-1.0.0.0-win64/$exe" |
        awk '/DLL Name:/ {print $3}')
    [[ -n "$imports" ]] || fail "$exe imports nothing?"
    while read -r dll; do
        [[ "$dll" =~ $system_dlls ]] || fail "$exe imports $dll"
    done <<<"$imports"
    echo "$exe imports: $(tr '\n' ' ' <<<"$imports")"
done
x86_64-w64-mingw32-objdump -h "$work/unpacked/Vardel-1.0.0.0-win64/Vardel.exe" | grep -q '\.rsrc' ||
    fail "Vardel.exe carries no resources"
echo "Windows zip: passed"
