#!/usr/bin/env bash
# Cross-builds the Windows edition into build-windows/ (Release with debug info): Vardel.exe,
# vardel-eep.exe, avrdude.exe with libusb-1.0 and hidapi from Debian's source, the zip and the
# MSI, and the test programs that run under Wine. Extra arguments go to the configure step; the
# test command adds warnings as errors and the start-up baseline of the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows
# avrdude and its USB libraries for the bundle, from Debian's source packages (fetched and
# checked once).
avrdude=$(scripts/fetch-debian-source.sh avrdude build-windows/debian-source)
libusb=$(scripts/fetch-debian-source.sh libusb-1.0 build-windows/debian-source)
hidapi=$(scripts/fetch-debian-source.sh hidapi build-windows/debian-source)
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DVARDEL_AVRDUDE_SOURCE="$avrdude" -DVARDEL_LIBUSB_SOURCE="$libusb" \
    -DVARDEL_HIDAPI_SOURCE="$hidapi" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARDEL_WARNINGS_AS_ERRORS=OFF \
    -DVARDEL_BUILD_BENCHMARKS=OFF "$@" >/dev/null
cmake --build build-windows --parallel
