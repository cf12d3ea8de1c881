#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer into
# build-fuzz/, and runs each for SECONDS (default 60) on a copy of its seed corpus in
# tests/fuzz/corpus. A finding stops the run with the crashing input saved in build-fuzz/.
# Usage: fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
scripts/install-deps.sh build fuzz
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all" \
    -DVARDEL_BUILD_GUI=OFF -DVARDEL_BUILD_FUZZERS=ON -DVARDEL_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-fuzz --parallel --target StrToIntFuzz GenerateFuzz HexReaderFuzz

for target in StrToIntFuzz:strtoint GenerateFuzz:generate HexReaderFuzz:hexreader; do
    binary=${target%%:*} corpus=${target##*:}
    work=$PWD/build-fuzz/$corpus
    rm -rf "$work" && mkdir -p "$work/findings" && cp -r "tests/fuzz/corpus/$corpus" "$work/corpus"
    echo "== $binary for ${seconds}s"
    status=0
    "build-fuzz/tests/fuzz/$binary" -max_total_time="$seconds" -print_final_stats=1 -max_len=256 \
        -artifact_prefix="$work/findings/" "$work/corpus" >"$work/log" 2>&1 || status=$?
    grep -E '^(stat::number_of_executed_units|stat::new_units_added|stat::peak_rss_mb|finding|SUMMARY)' \
        "$work/log" || true
    if [[ $status -ne 0 ]] || compgen -G "$work/findings/*" >/dev/null; then
        echo "FAIL: $binary found an input that breaks it: $(ls "$work/findings")" >&2
        exit 1
    fi
done
echo "fuzzing: no findings"
