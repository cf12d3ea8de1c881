#!/bin/sh
# Stands in for avrdude in the board tests of a run armed by the chip's signature. The simulated
# board's boot loader speaks avrdude's arduino protocol, which avrdude resolves as a boot
# loader's (PM_SPM); this says it is an ISP programmer's (PM_ISP), so that the run asks the chip.
# Every ask of the signature (a run with neither -t nor a "/St" question) is logged, its arguments
# one line to $VARDEL_STAND_IN_LOG, and answered as the next line of $VARDEL_STAND_IN_ANSWERS says:
# "part" by the real avrdude, which reads the board's own signature; "ff", "00" or "silent" in
# avrdude 7.1's words for a chip that reads FF FF FF or 00 00 00, or does not take the
# programmer's first command. Past the last line, "part". Every other run is the real avrdude's
# ($VARDEL_STAND_IN_AVRDUDE), the board's sessions among them.
real=$VARDEL_STAND_IN_AVRDUDE
case " $* " in
*"/St "*)
    shown=$("$real" "$@")
    code=$?
    printf '%s\n' "$shown" | sed '/^\.prog/s/PM_SPM/PM_ISP/'
    exit $code
    ;;
*" -t "*)
    exec "$real" "$@"
    ;;
esac
echo "$*" >>"$VARDEL_STAND_IN_LOG"
asked=$(wc -l <"$VARDEL_STAND_IN_LOG")
answer=$(sed -n "${asked}p" "$VARDEL_STAND_IN_ANSWERS")
case $answer in
ff | 00)
    said="avrdude: device signature = 0x$answer$answer$answer"
    printf '%s\n' "avrdude: AVR device initialized and ready to accept instructions" \
        "$said (retrying)" "$said (retrying)" "$said" \
        "avrdude error: Yikes!  Invalid device signature." \
        "avrdude error: expected signature for ATmega328P is 1E 95 0F" \
        "        Double check connections and try again, or use -F to override" \
        "        this check." "" "avrdude done.  Thank you." "" >&2
    exit 1
    ;;
silent)
    printf '%s\n' "avrdude error: initialization failed, rc=-1" \
        "        - double check the connections and try again" \
        "        - use -B to set lower ISP clock frequency, e.g. -B 125kHz" \
        "        - use -F to override this check" "" "avrdude done.  Thank you." "" >&2
    exit 1
    ;;
esac
exec "$real" "$@"
