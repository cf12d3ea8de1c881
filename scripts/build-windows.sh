#!/usr/bin/env bash
# Cross-builds the Windows edition into build-windows/ (Release with debug info): Vardel.exe,
# vardel-eep.exe, avrdude.exe from Debian's source, the zip and the MSI, and the test programs
# that run under Wine. Extra arguments go to the
# configure step; the test command adds warnings as errors and the start-up baseline of the
# benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows
# avrdude for the bundle, from Debian's source package (fetched and checked once).
avrdude=$(scripts/fetch-debian-source.sh avrdude build-windows/debian-source)
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DVARDEL_AVRDUDE_SOURCE="$avrdude" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARDEL_WARNINGS_AS_ERRORS=OFF \
    -DVARDEL_BUILD_BENCHMARKS=OFF "$@" >/dev/null
cmake --build build-windows --parallel
