#!/usr/bin/env bash
# Runs a Windows program under Wine in the prefix VARDEL_WINEPREFIX names:
#   wine-run.sh PROGRAM [ARG...]   runs it and passes on its exit code
#   wine-run.sh --boot [DPI]       makes the prefix anew (English messages, no Mono or Gecko,
#                                  Tahoma, DPI pixels per inch, default 96)
#   wine-run.sh --stop             ends the prefix's server and everything still running in it
set -euo pipefail
export WINEPREFIX=${VARDEL_WINEPREFIX:?the Wine prefix to use}
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8 LANG=C.UTF-8
case "${1:-}" in
--boot)
    rm -rf "$WINEPREFIX"
    wineboot --init
    wineserver --wait
    # Windows has Tahoma; Wine's own copy is found only in the prefix's font folder.
    cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf \
        "$WINEPREFIX/drive_c/windows/Fonts/"
    dpi=${2:-96}
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
    wineserver --wait
    ;;
--stop)
    wineserver --kill 2>/dev/null || true
    ;;
*)
    exec wine "$@"
    ;;
esac
