#!/usr/bin/env bash
# Builds the web edition into build-web/ with emscripten: vardel.html, one self-contained page
# with avrdude inside (compiled from Debian's source package), and the core's test suites as
# WebAssembly for node. Extra arguments go to the configure step;
# the test command adds warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh web
# emscripten's optimiser runs on node and needs Debian's acorn module, which the node on PATH
# may not find by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# avrdude for the board section, from Debian's source package (fetched and checked once).
avrdude=$(scripts/fetch-debian-source.sh avrdude build-web/debian-source)
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DVARDEL_AVRDUDE_SOURCE="$avrdude" \
    -DVARDEL_WARNINGS_AS_ERRORS=OFF -DVARDEL_BUILD_GUI=OFF "$@" >/dev/null
cmake --build build-web --parallel
echo "$PWD/build-web/vardel.html"
