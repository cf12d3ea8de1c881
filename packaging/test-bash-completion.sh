#!/usr/bin/env bash
# Completes a few command lines with vardel-eep's bash completion as bash-completion loads it.
# Usage: test-bash-completion.sh COMPLETION_FILE
set -euo pipefail
completion=$1
source /usr/share/bash-completion/bash_completion
source "$completion"
failed=0

# complete_line EXPECTED WORD... : completes the last word and compares the candidates.
complete_line() {
    local expected=$1
    shift
    COMP_WORDS=("$@") COMP_CWORD=$(($# - 1)) COMP_LINE="$*" COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _comp_vardel_eep vardel-eep "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]:-}"
    local got
    got=$(printf '%s|' "${COMPREPLY[@]}")
    if [[ "$got" != "$expected" ]]; then
        echo "FAIL: '$*' completes to '$got', expected '$expected'" >&2
        failed=1
    fi
}

complete_line 'make|' vardel-eep ma
complete_line 'show|' vardel-eep s
complete_line '--x-full-step|--x-mode|--x-revolutions|--x-angle|--x-acceleration|' \
    vardel-eep make --x-
complete_line 'STP/DIR\ \[A4988\]|STP/DIR\ +\ PWM|' vardel-eep make --driver st
complete_line '1/4\ step|1/8\ step|1/16\ step|' vardel-eep make --y-mode 1/
complete_line '\ \ 8\ bit|16\ bit|' vardel-eep make --resolution ''
complete_line '--json|--help|' vardel-eep show --
complete_line 'write|' vardel-eep wr
complete_line '--programmer|--port|--part|' vardel-eep write --p
complete_line '--json|' vardel-eep read --j
complete_line 'batch|backups|' vardel-eep b
complete_line '--boot-loader-writes-eeprom|--boards|' vardel-eep batch --bo
complete_line '--count|' vardel-eep batch --co
complete_line '--arm|' vardel-eep batch --ar
complete_line 'enter|' vardel-eep batch --arm e
complete_line 'ports|' vardel-eep p
complete_line '--json|--help|' vardel-eep ports --
# The programmer ids and parts come from the installed avrdude.
complete_line 'arduino|arduino-ft232r|arduino_gemma|arduinoisp|arduinoisporg|' vardel-eep read --programmer arduino
complete_line 'm328p|m328pb|' vardel-eep write --part m328p
[[ $failed -eq 0 ]] && echo "bash completion: passed"
exit "$failed"
