# Sourced by scripts that run the real window on an X server of their own.
#   make_work_dir                      sets WORK to a fresh directory, removed with everything
#                                       started here when the script exits
#   start_private_display DPI WORKDIR  starts Xvfb on a free display (or on VARDEL_DISPLAY's number,
#                                       when set), exports DISPLAY, sets Xft.dpi (-noreset keeps
#                                       that resource alive between clients)
#   start_vardel BINARY DIRECTORY       starts the window there; sets VARDEL_PID and VARDEL_WINDOW
#   stop_all                            ends what these functions started, by PID
start_private_display() {
    local dpi=$1 work=$2
    local display=(-displayfd 3)
    [[ -z "${VARDEL_DISPLAY:-}" ]] || display=(":$VARDEL_DISPLAY" -displayfd 3)
    Xvfb "${display[@]}" -noreset -screen 0 1024x768x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
    [[ -s "$work/display" ]] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$(cat "$work/display")"
    [[ "$dpi" == 96 ]] || echo "Xft.dpi: $dpi" | xrdb -merge
}

start_vardel() {
    local binary=$1 directory=$2
    (cd "$directory" && exec "$binary") >"$directory/../vardel.log" 2>&1 &
    VARDEL_PID=$!
    VARDEL_WINDOW=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vardel Configurator$' |
        head -n 1)
    [[ -n "$VARDEL_WINDOW" ]] || { echo "no window appeared" >&2; return 1; }
    sleep 0.5 # let the first frame be drawn
}

stop_all() {
    [[ -z "${VARDEL_PID:-}" ]] || kill "$VARDEL_PID" 2>/dev/null || true
    [[ -z "${XVFB_PID:-}" ]] || kill "$XVFB_PID" 2>/dev/null || true
    VARDEL_PID="" XVFB_PID=""
}

make_work_dir() {
    WORK=$(mktemp -d)
    trap 'stop_all; rm -rf "$WORK"' EXIT
}
