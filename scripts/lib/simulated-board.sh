# Sourced by scripts that put the real window at the simulated board (tests/board/simulated-board).
#   start_simulated_board BINARY BOOT_LOADER EEPROM_IN DUMP_OUT LINK
#                               starts a board with the EEPROM from EEPROM_IN and points LINK (a
#                               stable name for the port) at its pseudo-terminal; sets BOARD_PID
#   stop_simulated_board        ends it, by PID; its EEPROM is then in DUMP_OUT
start_simulated_board() {
    local binary=$1 boot_loader=$2 eeprom=$3 dump=$4 link=$5 said pty
    said=$(mktemp)
    "$binary" "$boot_loader" --eeprom "$eeprom" --dump "$dump" >"$said" 2>&1 &
    BOARD_PID=$!
    for _ in $(seq 100); do grep -q '^board: ' "$said" && break; sleep 0.1; done
    pty=$(sed -n 's/^board: //p' "$said")
    rm -f "$said"
    [[ -n "$pty" ]] || { echo "the simulated board named no port" >&2; return 1; }
    ln -sfn "$pty" "$link"
}

stop_simulated_board() {
    [[ -z "${BOARD_PID:-}" ]] && return 0
    kill -TERM "$BOARD_PID" 2>/dev/null || true
    wait "$BOARD_PID" 2>/dev/null || true
    BOARD_PID=""
}
