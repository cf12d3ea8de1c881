#!/usr/bin/env bash
# Checks the project's C++ sources: `lint.sh format` (clang-format), `lint.sh tidy BUILD_DIR`
# (clang-tidy on every source the Linux build compiles, with its compile_commands.json) or
# `lint.sh tidy-windows BUILD_DIR` (clang-tidy on the sources only the Windows build compiles).
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files -- '*.cpp' '*.h')
case "${1:-}" in
format)
    clang-format --dry-run -Werror "${sources[@]}"
    ;;
tidy | tidy-windows)
    build=${2:?build directory}
    windows_only='^(windows|platform/windows|tests/windows|tests/platform/windows|bench/windows)/'
    extra=()
    if [[ $1 == tidy ]]; then
        mapfile -t compiled < <(printf '%s\n' "${sources[@]}" | grep '\.cpp$' | grep -v -E "$windows_only")
    else
        mapfile -t compiled < <(printf '%s\n' "${sources[@]}" | grep '\.cpp$' | grep -E "$windows_only")
        # clang finds MinGW's headers but not the C++ library of Debian's GCC build for it.
        cxx=$(echo /usr/lib/gcc/x86_64-w64-mingw32/*-posix/include/c++)
        extra=(-extra-arg=-isystem"$cxx" -extra-arg=-isystem"$cxx/x86_64-w64-mingw32")
    fi
    report=$(run-clang-tidy -quiet -p "$build" -j "$(nproc)" "${extra[@]}" \
        "${compiled[@]/#/$PWD/}" 2>&1 || true)
    # The runner's exit code differs between versions: any reported finding fails.
    if grep -q -E '(warning|error):' <<<"$report"; then
        grep -A3 -E '(warning|error):' <<<"$report"
        exit 1
    fi
    ;;
*)
    echo "usage: $0 format | tidy BUILD_DIR | tidy-windows BUILD_DIR" >&2
    exit 2
    ;;
esac
