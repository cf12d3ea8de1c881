#!/usr/bin/env bash
# Cross-builds the Windows edition into build-windows/ (Release with debug info, warnings as
# errors): Vardel.exe, vardel-eep.exe, the test programs that run under Wine and the start-up
# baseline of the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARDEL_WARNINGS_AS_ERRORS=ON -DVARDEL_BUILD_BENCHMARKS=ON \
    "$@" >/dev/null
cmake --build build-windows --parallel
