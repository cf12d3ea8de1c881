#!/usr/bin/env bash
# Configures and builds into build/ (Release with debug info, warnings as errors).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARDEL_WARNINGS_AS_ERRORS=ON -DVARDEL_BUILD_BENCHMARKS=ON "$@" >/dev/null
cmake --build build --parallel
