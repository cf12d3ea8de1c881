#!/usr/bin/env bash
# Start-up to first drawn frame of the real Vardel.exe against a bare Win32 window of the same
# size with one label, both under the same Wine, interleaved round by round on one private Xvfb
# display (96 dpi) with a warm Wine server.
# Usage: bench/startup-windows.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR [ROUNDS] (default 31)
set -euo pipefail
linux=$(realpath "$1") windows=$(realpath "$2") rounds=${3:-31}
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/lib/vardel-window.sh"
source "$here/bench/lib/samples.sh"
make_work_dir
start_private_display 96 "$WORK"
export VARDEL_WINEPREFIX=$WORK/prefix
wine_run=$here/scripts/lib/wine-run.sh
trap '"$wine_run" --stop; stop_all; rm -rf "$WORK"' EXIT
"$wine_run" --boot >/dev/null 2>&1
WINEPREFIX=$VARDEL_WINEPREFIX wineserver --persistent &
cd "$WORK"

programs=(vardel:"$windows/windows/Vardel.exe" win32:"$windows/bench/windows/bare-win32-window.exe")
for program in "${programs[@]}"; do "$linux/bench/first-frame" "$wine_run" "${program#*:}" >/dev/null; done
for ((round = 0; round < rounds; round++)); do
    for program in "${programs[@]}"; do
        echo "${program%%:*} $("$linux/bench/first-frame" "$wine_run" "${program#*:}")" >>samples
    done
done

printf '%-8s %28s\n' program "first frame ms (med p25 p75 min)"
for name in vardel win32; do
    read -r fmed fp25 fp75 fmin <<<"$(stats $name first_frame_ms)"
    printf '%-8s %10s %6s %6s %6s\n' $name "$fmed" "$fp25" "$fp75" "$fmin"
    declare "frame_$name=$fmed"
done
awk -v v="$frame_vardel" -v w="$frame_win32" -v n="$rounds" \
    'BEGIN { printf "rounds: %d\nfirst frame: Vardel.exe / bare Win32 window = %.3f\n", n, v / w }'
for exe in "$windows/windows/Vardel.exe" "$windows/cli/vardel-eep.exe"; do
    stripped=$WORK/$(basename "$exe")
    x86_64-w64-mingw32-strip -o "$stripped" "$exe"
    echo "$(basename "$exe"): $(stat -c %s "$stripped") bytes stripped; imports" \
        "$(x86_64-w64-mingw32-objdump -p "$stripped" | awk '/DLL Name:/ {printf "%s ", $3}')"
done
