#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the window's build as a fresh machine
# makes it (the test programs hidden), the suite in the ordinary build, the Windows edition's suite
# under Wine, the web edition's suite (the core as WebAssembly under node, the page in headless
# Chromium, WebKitGTK and Firefox), the same Linux suite under AddressSanitizer and UndefinedBehaviorSanitizer, each fuzz
# target for a bounded time (FUZZ_SECONDS, default 60), and the window's tests under valgrind
# memcheck. Warnings are errors here, and every program a test needs must be found.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build run package test fuzz windows web
strict=(-DVARDEL_WARNINGS_AS_ERRORS=ON)
scripts/check-fresh-build.sh
scripts/build.sh "${strict[@]}" -DVARDEL_BUILD_BENCHMARKS=ON -DVARDEL_REQUIRE_TEST_TOOLS=ON
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600
scripts/build-windows.sh "${strict[@]}" -DVARDEL_BUILD_BENCHMARKS=ON
ctest --test-dir build-windows --output-on-failure --parallel "$(nproc)" --timeout 600
scripts/build-web.sh "${strict[@]}"
ctest --test-dir build-web --output-on-failure --parallel "$(nproc)" --timeout 600
scripts/sanitize.sh
scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
scripts/memcheck.sh build
