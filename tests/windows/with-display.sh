#!/usr/bin/env bash
# Runs a Windows program under Wine with an X server of its own, for the tests that make windows:
# with-display.sh WINE_RUN PROGRAM [ARG...]. Passes on the program's exit code.
set -euo pipefail
wine_run=$1
shift
source "$(dirname "$0")/../../scripts/lib/vardel-window.sh"
make_work_dir
start_private_display 96 "$WORK"
status=0
"$wine_run" "$@" || status=$?
exit "$status"
