#!/usr/bin/env bash
# Builds the benchmarks (Release) into build-bench/ and runs them all; the figures in
# docs/performance.md come from this script. Usage: bench/run-all.sh [STARTUP_ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build run test windows web
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARDEL_BUILD_BENCHMARKS=ON \
    -DVARDEL_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench --parallel
echo "== start-up to first frame (interleaved)"
bench/startup.sh build-bench "${1:-31}"
for dir in "$PWD/build-bench" /dev/shm; do
    echo "== save, in $dir (repetitions interleaved at random)"
    (cd "$dir" && "$OLDPWD/build-bench/bench/save-benchmark" --benchmark_repetitions=15 \
        --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
        --benchmark_min_time=0.2 | grep -E 'filesystem|_median|_cv')
done
echo "== click to file (offscreen window)"
(cd /dev/shm && "$OLDPWD/build-bench/bench/button-click-benchmark" --benchmark_repetitions=15 \
    --benchmark_report_aggregates_only=true --benchmark_min_time=0.2 | grep -E '_median|_cv')
echo "== per save"
bench/save-profile.sh build-bench
echo "== a write with verify and read-back on the simulated board, against avrdude alone"
VARDEL_BUILD_DIR=build-bench-tests scripts/build.sh >/dev/null
bench/board-write.sh build-bench-tests
echo "== a production run of 10 boards in a row on the simulated board, against an avrdude loop"
bench/board-batch.sh build-bench-tests
echo "== Windows edition: start-up to first frame under Wine (interleaved), sizes and imports"
scripts/build-windows.sh -DCMAKE_BUILD_TYPE=Release -DVARDEL_BUILD_BENCHMARKS=ON
bench/startup-windows.sh build-bench build-windows "${1:-31}"
echo "== web edition: navigation to the first paint in headless Chromium (interleaved), size"
scripts/build-web.sh >/dev/null
/usr/bin/python3 bench/web/startup-web.py --rounds "${1:-31}" build-web/vardel.html
echo "== web edition: a write on the simulated board by the page's avrdude, against the native one"
boot_loader=/usr/share/arduino/hardware/arduino/avr/bootloaders/atmega/ATmegaBOOT_168_atmega328.hex
node bench/web/board-write-node.mjs build-web/web/avrdude/avrdude.js \
    build-web/web/avrdude/generated/avrdude.conf build-bench-tests/tests/board/simulated-board \
    "$boot_loader"
/usr/bin/python3 bench/web/board-write-web.py build-web/vardel.html \
    build-bench-tests/tests/board/simulated-board "$boot_loader"
