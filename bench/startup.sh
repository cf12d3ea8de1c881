#!/usr/bin/env bash
# Start-up to first drawn frame and memory of the real Vardel window against the bare Qt window
# and the raw Xlib window, interleaved round by round on one private Xvfb display (96 dpi).
# Usage: bench/startup.sh BENCH_BUILD_DIR [ROUNDS] (default 31 rounds)
set -euo pipefail
build=$(realpath "$1") rounds=${2:-31}
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/lib/vardel-window.sh"
source "$here/bench/lib/samples.sh"
make_work_dir
start_private_display 96 "$WORK"
export XDG_RUNTIME_DIR=$WORK
cd "$WORK"

programs=(vardel:"$build/app/Vardel" qt:"$build/bench/bare-qt-window" xlib:"$build/bench/bare-xlib-window")
for program in "${programs[@]}"; do "$build/bench/first-frame" "${program#*:}" >/dev/null; done # warm caches
for ((round = 0; round < rounds; round++)); do
    for program in "${programs[@]}"; do
        echo "${program%%:*} $("$build/bench/first-frame" "${program#*:}")" >>samples
    done
done

printf '%-8s %28s %24s %22s\n' program "first frame ms (med p25 p75 min)" "peak RSS kB (med)" "private kB (med)"
for name in vardel qt xlib; do
    read -r fmed fp25 fp75 fmin <<<"$(stats $name first_frame_ms)"
    read -r rmed _ <<<"$(stats $name peak_rss_kb)"
    read -r pmed _ <<<"$(stats $name private_kb)"
    printf '%-8s %10s %6s %6s %6s %24s %22s\n' $name "$fmed" "$fp25" "$fp75" "$fmin" "$rmed" "$pmed"
    declare "frame_$name=$fmed" "rss_$name=$rmed" "private_$name=$pmed"
done
awk -v v="$frame_vardel" -v q="$frame_qt" -v x="$frame_xlib" -v rv="$rss_vardel" -v rq="$rss_qt" \
    -v pv="$private_vardel" -v pq="$private_qt" -v n="$rounds" 'BEGIN {
    printf "rounds: %d\nfirst frame: Vardel / bare Qt = %.3f, Vardel / Xlib floor = %.1f\n", n, v / q, v / x
    printf "peak RSS: Vardel - bare Qt = %+.2f MB; private: %+.2f MB\n", (rv - rq) / 1024, (pv - pq) / 1024
}'
