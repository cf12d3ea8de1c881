#!/usr/bin/env bash
# Checks the project's C++ sources: `lint.sh format` (clang-format) or `lint.sh tidy BUILD_DIR`
# (clang-tidy on every compiled source, with the build's compile_commands.json).
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files -- '*.cpp' '*.h')
case "${1:-}" in
format)
    clang-format --dry-run -Werror "${sources[@]}"
    ;;
tidy)
    build=${2:?build directory}
    mapfile -t compiled < <(printf '%s\n' "${sources[@]}" | grep '\.cpp$')
    report=$(run-clang-tidy -quiet -p "$build" -j "$(nproc)" "${compiled[@]/#/$PWD/}" 2>&1 || true)
    # The runner's exit code differs between versions: any reported finding fails.
    if grep -q -E '(warning|error):' <<<"$report"; then
        grep -A3 -E '(warning|error):' <<<"$report"
        exit 1
    fi
    ;;
*)
    echo "usage: $0 format | tidy BUILD_DIR" >&2
    exit 2
    ;;
esac
