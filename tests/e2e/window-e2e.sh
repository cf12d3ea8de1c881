#!/usr/bin/env bash
# Runs the real Vardel binary on a private Xvfb display at a given density, checks what the window
# system sees of its window (the form below the menu bar), types settings with xdotool, presses the
# button, compares config.eep, and closes the window as a window manager would.
# Usage: window-e2e.sh VARDEL CLOSE_WINDOW DPI
set -euo pipefail
vardel=$1 close_window=$2 dpi=$3
source "$(dirname "$0")/../../scripts/lib/vardel-window.sh"

make_work_dir
fail() { echo "FAIL: $*" >&2; exit 1; }
scale() { echo $(( ($1 * dpi + 48) / 96 )); } # a design measure in device pixels, rounded

start_private_display "$dpi" "$WORK"

mkdir "$WORK/cwd"
start_vardel "$vardel" "$WORK/cwd"
window=$VARDEL_WINDOW

# What a taskbar and a window manager see.
props=$(xprop -id "$window")
grep -q '_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL' <<<"$props" ||
    fail "not a normal window: $(grep _NET_WM_WINDOW_TYPE <<<"$props")"
! grep -q '_NET_WM_STATE_SKIP_TASKBAR' <<<"$props" || fail "the window skips the taskbar"
grep -q '_NET_WM_ICON(CARDINAL)' <<<"$props" || fail "the window has no icon for the taskbar"
# The window is the form's rectangle and the menu bar above it: the menu's height is what the
# window has beyond the form's.
width=$(scale 216) height=$(scale 424)
min_height=$(sed -n "s/.*program specified minimum size: $width by \([0-9]*\)$/\1/p" <<<"$props")
[[ -n "$min_height" ]] || fail "minimum width is not $width: $props"
menu=$((min_height - height))
(( menu >= $(scale 15) && menu <= $(scale 40) )) || fail "no menu bar's height above the form: $menu"
window_height=$((height + menu))
grep -q "program specified maximum size: $width by $window_height" <<<"$props" ||
    fail "maximum size: $props"
geometry=$(xwininfo -id "$window")
grep -q "Width: $width\$" <<<"$geometry" && grep -q "Height: $window_height\$" <<<"$geometry" ||
    fail "client area is not ${width}x${height} below a ${menu}-pixel menu: $geometry"

# Driver "STP/DIR [A4988]", homing "Y axis first", 8 bit; X axis 7.5 degrees, full step,
# 2 revolutions, angle 361 (an "x" typed on the way is refused), acceleration 50.
xdotool windowfocus --sync "$window"
sleep 0.3
type_keys() { xdotool type --delay 30 "$1"; }
type_keys "st"; xdotool key Tab
type_keys "y"; xdotool key Tab
type_keys " "; xdotool key Tab Tab
type_keys "7"; xdotool key Tab
type_keys "f"; xdotool key Tab
type_keys "2"; xdotool key Tab
type_keys "36x1"; xdotool key Tab
type_keys "50"
xdotool mousemove --window "$window" "$(scale 108)" "$(($(scale 403) + menu))" click 1

for _ in $(seq 50); do [[ -s "$WORK/cwd/config.eep" ]] && break; sleep 0.1; done
printf ':080000000100900190CD9B0A64\r\n:00000001FF\r\n' >"$WORK/expected.eep"
cmp "$WORK/expected.eep" "$WORK/cwd/config.eep" || fail "config.eep: $(od -c "$WORK/cwd/config.eep")"

# The clamped angle entry shows 360 on red.
sleep 0.3
pixel=$(import -window "$window" -crop "1x1+$(scale 180)+$(($(scale 219) + menu))" -depth 8 txt:- | tail -n 1)
grep -q -i '#FF0000' <<<"$pixel" || fail "the clamped entry is not red: $pixel"

"$close_window" "$window"
status=0
timeout 10 tail --pid="$VARDEL_PID" -f /dev/null || fail "the program did not end after closing"
wait "$VARDEL_PID" || status=$?
VARDEL_PID=""
[[ $status -eq 0 ]] || fail "exit code $status after closing the window"
echo "window e2e at $dpi dpi: passed"
