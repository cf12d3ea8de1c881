#!/usr/bin/env python3
"""A stand-in for another avrdude version: runs Debian's avrdude (7.1) with the arguments it is
given and rewrites its messages into the words of the version AVRDUDE_WORDS names:
  6.3  says "Device signature = ..." where 7.1 says "device signature = ...";
  8    says nothing of the signature when it is the part's (the runs through it are of a chip
       that matches);
  unknown-boot-loader  is the same version at a boot loader that answers with a firmware version
       no boot loader known has: ATmegaBOOT's 1.16 becomes 1.99 (it still reads and writes
       EEPROM as ATmegaBOOT does).
Everything else passes as it comes, the progress marks included. The stand-in becomes avrdude
itself (same process), so whatever ends it ends avrdude; the rewriting runs in a child that ends
when avrdude's messages do.
"""
import os
import sys

AVRDUDE = os.environ.get("AVRDUDE_REAL", "/usr/bin/avrdude")
WORDS = os.environ["AVRDUDE_WORDS"]
SAID = b"avrdude: device signature = "
FIRMWARE = b"Firmware Version: 1.16"
# The start of the line that is rewritten, after any blanks: a piece of a line that may become it
# is held back until its end.
HELD = FIRMWARE if WORDS == "unknown-boot-loader" else SAID


def rewrite(line):
    if WORDS == "unknown-boot-loader":
        return line.replace(FIRMWARE, b"Firmware Version: 1.99")
    if not line.startswith(SAID):
        return line
    return b"" if WORDS == "8" else b"avrdude: Device signature = " + line[len(SAID):]


def relay(source):
    """Copies source to standard error, a line at a time where a line may be rewritten, else at
    once (the progress marks come without a newline)."""
    pending = b""
    while chunk := os.read(source, 4096):
        pending += chunk
        *lines, pending = pending.split(b"\n")
        out = b"".join(rewrite(line + b"\n") for line in lines)
        if pending and not HELD.startswith(pending.lstrip()[:len(HELD)]):
            out, pending = out + pending, b""
        os.write(2, out)
    os.write(2, rewrite(pending))


reading, writing = os.pipe()
if os.fork() == 0:
    os.close(writing)
    nothing = os.open(os.devnull, os.O_RDWR)
    os.dup2(nothing, 0)
    os.dup2(nothing, 1)
    relay(reading)
    os._exit(0)
os.close(reading)
os.dup2(writing, 2)
os.close(writing)
os.execv(AVRDUDE, [AVRDUDE] + sys.argv[1:])
