#!/usr/bin/env bash
# Compiles the configured Windows resource script with MinGW's windres, as a Windows build would,
# then reads the compiled resources back with windres and checks the version block, the icon
# sizes and the manifest. Usage: test-windows-resources.sh CONFIGURED_RC MANIFEST
set -euo pipefail
rc=$1 manifest=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

xmllint --noout "$manifest" || fail "the manifest is not well-formed XML"
# No MinGW compiler is installed: the host preprocessor reads MinGW's headers for Windows.
x86_64-w64-mingw32-windres --preprocessor=cpp --preprocessor-arg=-xc \
    --preprocessor-arg=-DRC_INVOKED --preprocessor-arg=-D_WIN32 --preprocessor-arg=-D_WIN64 \
    -I/usr/share/mingw-w64/include -i "$rc" -O coff -o "$work/Vardel.res"
x86_64-w64-mingw32-windres -J coff -i "$work/Vardel.res" -O rc >"$work/decompiled.rc"

expect() { grep -q -F -- "$1" "$work/decompiled.rc" || fail "compiled resources lack: $1"; }
expect 'FILEVERSION 1, 0, 0, 0'
expect 'PRODUCTVERSION 1, 0, 0, 0'
expect 'VALUE "FileDescription", "Vardel"'
expect 'VALUE "ProductName", "Vardel"'
expect '"MAINICON" 14 /* RT_GROUP_ICON */'
expect 'Has 5 elements.'
expect '1 24 /* RT_MANIFEST */'
for size in '\020\020' '\030\030' '\040\040' '\060\060' '\000\000'; do
    expect "\"$size\\000\\000\", 1, 32"
done
echo "Windows resources: passed"
