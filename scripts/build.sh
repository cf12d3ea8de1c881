#!/usr/bin/env bash
# Configures and builds into build/, or $VARDEL_BUILD_DIR (Release with debug info): the window,
# vardel-eep and the tests. Extra arguments go to the configure step; the test command passes what
# only it wants there (warnings as errors, the benchmarks, every test program required).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VARDEL_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVARDEL_WARNINGS_AS_ERRORS=OFF -DVARDEL_BUILD_BENCHMARKS=OFF -DVARDEL_REQUIRE_TEST_TOOLS=OFF \
    "$@" >/dev/null
cmake --build "$build" --parallel
