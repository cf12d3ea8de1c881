#!/usr/bin/env bash
# vardel-eep.exe under Wine with the bundled avrdude.exe waiting for a board on a silent port (a
# pseudo-terminal that Wine maps to COM9): a Ctrl-C typed on its terminal ends the run with the
# message for a stop by the user, and avrdude.exe is gone after a Ctrl-C, after vardel-eep.exe is
# killed and after its terminal is closed. Wine sends a terminal's Ctrl-C to avrdude.exe too (all
# are one Unix process group there), so only the message shows the tool's own handling of it.
# Usage: process-end.sh WINE_RUN VARDEL_EEP_EXE AVRDUDE_EXE PROCESS_LIST_EXE
set -euo pipefail
wine_run=$1 eep=$2 avrdude=$3 process_list=$4
work=$(mktemp -d)
export VARDEL_WINEPREFIX=$work/prefix
trap '"$wine_run" --stop >/dev/null 2>&1; rm -rf "$work"' EXIT
"$wine_run" --boot >/dev/null 2>&1

python3 - "$wine_run" "$eep" "$avrdude" "$process_list" "$VARDEL_WINEPREFIX" <<'PY'
import os, pty, re, select, signal, subprocess, sys, tempfile, time

wine_run, eep, avrdude, process_list, prefix = sys.argv[1:]
BOUND = 20  # s: far more than any step takes; a step not done by then has failed
# s: avrdude.exe on the silent port, left alone, runs on for longer (up to the 18 s the tool gives
# it); ended with the tool, it is gone at once
GONE_BOUND = 10
failures = []


def avrdudes():
    # Into a file, not a pipe: the Wine services a program may start keep its output open.
    with tempfile.TemporaryFile() as listed:
        subprocess.run([wine_run, process_list, "avrdude.exe"], stdin=subprocess.DEVNULL,
                       stdout=listed, stderr=subprocess.DEVNULL, check=True)
        listed.seek(0)
        return listed.read().split()


# The prefix's first program after its boot starts Wine's services, which stay: with nothing of
# this test's open.
subprocess.run([wine_run, process_list, "services.exe"], stdin=subprocess.DEVNULL,
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)

# The silent port: nothing answers on it.
controller, device = os.openpty()
link = os.path.join(prefix, "dosdevices", "com9")
os.symlink(os.ttyname(device), link)
connection = ["--programmer", "arduino", "--port", "COM9", "--part", "m328p",
              "--avrdude", "Z:" + os.path.abspath(avrdude).replace("/", "\\")]


def await_avrdudes(wanted, bound=BOUND):
    until = time.monotonic() + bound
    while (len(avrdudes()) > 0) != wanted:
        if time.monotonic() > until:
            return False
        time.sleep(0.2)
    return True


def start(command):
    """vardel-eep.exe on a terminal of its own, once its avrdude.exe runs."""
    pid, terminal = pty.fork()
    if pid == 0:
        os.execv(wine_run, [wine_run, eep] + command + connection)
    if not await_avrdudes(True):
        failures.append(f"{command[0]}: avrdude.exe did not start")
    return pid, terminal


def finish(pid, terminal):
    """What it wrote to its terminal until its end, and its exit code."""
    output = b""
    until = time.monotonic() + BOUND
    while time.monotonic() < until:
        ready, _, _ = select.select([terminal], [], [], 0.2)
        if ready:
            try:
                piece = os.read(terminal, 4096)
            except OSError:  # the terminal is gone with the program
                break
            if not piece:
                break
            output += piece
    else:
        os.kill(pid, signal.SIGKILL)
    _, status = os.waitpid(pid, 0)
    os.close(terminal)
    return plain(output), os.waitstatus_to_exitcode(status)


def plain(drawn):
    """The text Wine's console drew on the terminal: its cursor moves made spaces again, its
    other control sequences and its line breaks at the terminal's width dropped."""
    text = re.sub(rb"\x1b\[(\d*)C", lambda move: b" " * int(move.group(1) or 1), drawn)
    text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", text)
    return text.decode(errors="replace").replace("\r", "").replace("\n", "")


def check_gone(case):
    if not await_avrdudes(False, GONE_BOUND):
        failures.append(f"{case}: avrdude.exe still runs")
        for left in avrdudes():
            subprocess.run([wine_run, "taskkill", "/f", "/pid", left], capture_output=True)


for command, message in (
        (["read"], "vardel-eep: stopped by the user; nothing was written to the board on COM9."),
        # The board is silent: the write's run never read the EEPROM, so it wrote nothing.
        (["write", "--x-mode", "1/8"],
         "vardel-eep: stopped by the user; nothing was written to the board on COM9.")):
    pid, terminal = start(command)
    os.write(terminal, b"\x03")
    output, code = finish(pid, terminal)
    if code != 1 or message not in output:
        failures.append(f"Ctrl-C in {command[0]}: exit code {code}: {output[-500:]!r}")
    check_gone(f"Ctrl-C in {command[0]}")

# Without a terminal, so that its end sends no hang-up to avrdude.exe: only the job can end it.
killed = subprocess.Popen([wine_run, eep, "read"] + connection, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          start_new_session=True)
if not await_avrdudes(True):
    failures.append("read: avrdude.exe did not start")
killed.kill()
killed.wait()
check_gone("vardel-eep.exe killed")

pid, terminal = start(["read"])
os.close(terminal)
until = time.monotonic() + BOUND
while os.waitpid(pid, os.WNOHANG)[0] == 0:
    if time.monotonic() > until:
        failures.append("its terminal closed: vardel-eep.exe runs on")
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        break
    time.sleep(0.1)
check_gone("its terminal closed")

for failure in failures:
    print("FAIL:", failure, file=sys.stderr)
if not failures:
    print("vardel-eep.exe's avrdude.exe ends with it under Wine: passed")
sys.exit(1 if failures else 0)
PY
