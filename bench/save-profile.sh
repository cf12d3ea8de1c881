#!/usr/bin/env bash
# Instructions (callgrind) and system calls (strace) per run of the Generate command, as the
# difference between 101 runs and 1 run, so that process start-up cancels out.
# Usage: bench/save-profile.sh BENCH_BUILD_DIR [DIRECTORY] (default: a new directory in /tmp)
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d "${2:-/tmp}/vardel-profile-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
instructions() {
    valgrind --tool=callgrind --callgrind-out-file="$work/cg.$1" "$build/bench/save-once" "$1" 2>/dev/null
    callgrind_annotate "$work/cg.$1" | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}'
}
syscalls() {
    strace -f -c -o "$work/st.$1" "$build/bench/save-once" "$1"
    awk '$NF == "total" {print $(NF-2)}' "$work/st.$1"
}
echo "instructions per save: $(( ($(instructions 101) - $(instructions 1)) / 100 ))"
echo "system calls per save: $(( ($(syscalls 101) - $(syscalls 1)) / 100 ))"
strace -o "$work/trace" "$build/bench/save-once" 2 >/dev/null
echo "the second save, as traced:"
start=$(grep -n 'newfstatat(AT_FDCWD, "config.eep"' "$work/trace" | tail -n 1 | cut -d: -f1)
tail -n +"$start" "$work/trace" | grep -v -E '^\+\+\+|exit_group'
