# Sourced by scripts that put the real window at the simulated board (tests/board/simulated-board).
#   start_simulated_board BINARY BOOT_LOADER EEPROM_IN DUMP_OUT LINK [MCU]
#                               starts a board (an atmega328p, or the MCU given: atmega2560 for
#                               the Mega's boot loader) with the EEPROM from EEPROM_IN and points
#                               LINK (a stable name for the port) at its pseudo-terminal; sets
#                               BOARD_PID. Like a real board, it resets into its boot loader when a
#                               program opens the port while none has it open, and runs its
#                               firmware, which does not answer, once the boot loader's wait is over
#   stop_simulated_board        ends it, by PID; its EEPROM is then in DUMP_OUT, and it fails
#                               when the flash below the boot loader is not the firmware the
#                               board started with (a configuration image, a pattern, erased)
#   log_avrdude_runs AVRDUDE LOG
#                               exports VARDEL_AVRDUDE as a script beside LOG that runs AVRDUDE
#                               and adds a line to LOG for each run that ended: "STATUS ARGUMENTS"
#   wait_for_board_runs LOG PORT N
#                               waits until N runs at PORT have ended, and a moment more for the
#                               window to take the end
start_simulated_board() {
    local binary=$1 boot_loader=$2 eeprom=$3 dump=$4 link=$5 mcu=${6:-atmega328p} said pty
    said=$(mktemp)
    BOARD_FLASH=$dump.flash
    "$binary" "$boot_loader" --mcu "$mcu" --eeprom "$eeprom" --dump "$dump" \
        --flash-dump "$BOARD_FLASH" >"$said" 2>&1 &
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
    python3 - "$BOARD_FLASH" <<'PY'
import sys
flash = open(sys.argv[1], "rb").read()
firmware = bytes.fromhex("01320001909B9B86") + bytes((i * 13 + 11) & 0xFF for i in range(8, 4096))
changed = [i for i in range(len(flash)) if flash[i] != (firmware + b"\xff" * len(flash))[i]]
if len(flash) < len(firmware) or changed:
    sys.exit(f"the flash below the boot loader changed: {len(changed)} bytes, from {changed[:1]}")
PY
}

log_avrdude_runs() {
    local avrdude=$1 log=$2
    cat >"$log.avrdude" <<SCRIPT
#!/bin/sh
"$avrdude" "\$@"
status=\$?
echo "\$status \$*" >>"$log"
exit \$status
SCRIPT
    chmod +x "$log.avrdude"
    export VARDEL_AVRDUDE=$log.avrdude
}

wait_for_board_runs() {
    local log=$1 port=$2 count=$3
    for _ in $(seq 600); do
        if [[ $(grep -c -F -e " -P $port " "$log" 2>/dev/null) -ge $count ]]; then
            sleep 1
            return 0
        fi
        sleep 0.1
    done
    echo "not $count avrdude runs at $port: $(cat "$log" 2>/dev/null)" >&2
    return 1
}
