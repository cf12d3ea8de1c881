#!/usr/bin/env bash
# Runs the window's Qt Test suites under valgrind memcheck: any invalid access, use of undefined
# memory or definite leak fails. Usage: memcheck.sh [BUILD_DIR] (default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
scripts/install-deps.sh test
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
pids=() suites=(ComboBoxTest EditTest FormTest GenerateButtonTest)
for suite in "${suites[@]}"; do
    valgrind -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
        --show-leak-kinds=definite "$build/tests/ui/$suite" >"$build/memcheck-$suite.log" 2>&1 &
    pids+=($!)
done
failed=0
for i in "${!suites[@]}"; do
    if wait "${pids[$i]}"; then
        echo "memcheck ${suites[$i]}: clean ($(grep -o 'Totals: .*passed' "$build/memcheck-${suites[$i]}.log"))"
    else
        echo "memcheck ${suites[$i]}: FAILED" >&2
        cat "$build/memcheck-${suites[$i]}.log" >&2
        failed=1
    fi
done
exit "$failed"
