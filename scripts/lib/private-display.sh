# Sourced by scripts that need an X server of their own: start_private_display DPI WORKDIR starts
# Xvfb on a free display, exports DISPLAY and sets Xft.dpi; stop_private_display ends it.
# -noreset keeps the resource database alive between clients.
start_private_display() {
    local dpi=$1 work=$2
    Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
    [[ -s "$work/display" ]] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$(cat "$work/display")"
    [[ "$dpi" == 96 ]] || echo "Xft.dpi: $dpi" | xrdb -merge
}

stop_private_display() {
    [[ -z "${XVFB_PID:-}" ]] || kill "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
}
