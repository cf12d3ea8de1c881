#!/usr/bin/env bash
# Installs the Debian packages that are missing for the given purposes:
#   build  compile the tool and its tests
#   run    what the window needs at run time
#   test   the tools the tests drive (HEX loaders, X server, linters, package checks, the simulated
#          boards and the AVR compiler that builds one's boot loader)
#   icons  the converters that render the icon (only when the icon changes)
#   fuzz   clang and its sanitizer and libFuzzer runtimes
#   windows  the cross compiler, the test framework's sources, Wine and wixl (the MSI) for the
#            Windows edition, flex and bison for avrdude's configuration reader, and make for
#            libusb's build
#   web    emscripten, flex and bison (avrdude's configuration reader), the test framework's
#          sources, Chromium and WebKitGTK with their drivers and Firefox ESR for the page, the
#          boot loaders its board tests run (one built with the AVR compiler),
#          and npm where no npm command exists (Debian's nodejs does not bring one)
#   package  what cpack needs to make the Debian package (its dependencies are read off the
#            binaries)
# Runs apt-get as root, or through sudo for other users.
# `install-deps.sh --list GROUP...` prints the packages of the groups instead, one a line.
set -euo pipefail

declare -A groups=(
    [build]="cmake ninja-build g++ qt6-base-dev libx11-dev libxdamage-dev libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev"
    [run]="fonts-wine"
    [icons]="librsvg2-bin icoutils"
    [fuzz]="clang libclang-rt-14-dev"
    [windows]="cmake ninja-build make g++-mingw-w64-x86-64-posix flex bison wixl msitools binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev googletest libcli11-dev nlohmann-json3-dev wine wine64 python3 xvfb xdotool x11-utils imagemagick fonts-wine zip unzip"
    [web]="cmake ninja-build emscripten node-acorn flex bison googletest python3 chromium chromium-driver python3-selenium webkit2gtk-driver firefox-esr xvfb fonts-liberation2 srecord avrdude binutils arduino-core-avr gcc-avr avr-libc binutils-avr"
    [package]="dpkg-dev"
    [test]="binutils srecord avrdude libsimavr-dev libsimavrparts1 arduino-core-avr gcc-avr avr-libc binutils-avr util-linux xvfb xfonts-base xauth xdotool x11-utils x11-xserver-utils imagemagick clang-format clang-tidy valgrind strace binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev libxml2-utils desktop-file-utils appstream lintian dpkg-dev bash-completion"
)

list_only=false
if [[ "${1:-}" == --list ]]; then
    list_only=true
    shift
fi

wanted=()
for group in "$@"; do
    [[ -n "${groups[$group]:-}" ]] || { echo "unknown group: $group" >&2; exit 2; }
    read -ra names <<<"${groups[$group]}"
    wanted+=("${names[@]}")
    if [[ $group == web ]] && ! command -v npm >/dev/null; then
        wanted+=(npm)
    fi
done
if $list_only; then
    printf '%s\n' "${wanted[@]}" | sort -u
    exit 0
fi

missing=()
for package in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [[ "$status" == installed ]] || missing+=("$package")
done
[[ ${#missing[@]} -gt 0 ]] || exit 0

as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
