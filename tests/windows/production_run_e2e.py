#!/usr/bin/env python3
"""The real Vardel.exe under Wine runs a production run from its Production run dialog.

As board_window_e2e.py: Vardel.exe beside the bundled avrdude.exe, the simulated board behind a
link that Wine maps to COM8 (HKLM\\Software\\Wine\\Ports). Wine keeps a port of that list for
the whole life of its server, plugged in or not, so a board here is one plugged in before Start
and never unplugged: the run writes it once and then waits for it to go. Driven by the keyboard:
a run whose board is written (its EEPROM and flash checked, its log line read), then a run whose
board does not answer, which fails and waits for Go on, then a run on the port that stays, whose
board is written once for each press of Write the next board. With SCREENSHOT_DIR, pictures of the
dialog idle, after the written board and after the failed one are kept there. Usage:
  production_run_e2e.py WINE_RUN INSTALLER_FILES INSPECTOR_EXE SIMULATED_BOARD BOOT_LOADER
                        [SCREENSHOT_DIR]
"""
import glob
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board_window_e2e import (INITIAL_BYTES, PATTERN, PORT_NAME, Board,  # noqa: E402
                              BoardSession, wait_for)
from window_e2e import check, failures  # noqa: E402

# The dialog's controls, as the dialog numbers them.
(PROGRAMMER_LABEL, PROGRAMMER, PORT_LABEL, PORT, PART_LABEL, PART, BAUD_LABEL, BAUD, FROM_FORM,
 FROM_TABLE, TABLE, BROWSE, SETTLE_LABEL, SETTLE, COUNT_LABEL, COUNT, PORT_STAYS, START, STOP,
 GO_ON, ARM, CLOSE, STATUS, PANEL, MESSAGE, COUNTERS, RECENT_LABEL, RECENT, LOG_LABEL,
 LOG) = range(200, 230)
SETTINGS = (PROGRAMMER, PORT, PART, BAUD, FROM_FORM, FROM_TABLE, TABLE, BROWSE, SETTLE, COUNT,
            PORT_STAYS)


class RunSession(BoardSession):
    """The window with the Production run dialog."""

    def run_dialog(self):
        return self.inspect("run", "dump")

    def control(self, control):
        return self.run_dialog()["controls"][str(control)]

    def text(self, control):
        return self.control(control)["text"].replace("\r\n", "\n")

    def status(self):
        return self.text(STATUS)

    def picture(self, directory, state):
        if not directory:
            return
        x, y, width, height = self.inspect("run", "client")
        border, top = 3, 19
        self.run(["import", "-window", "root", "-crop",
                  f"{width + 2 * border}x{height + top + border}+{x - border}+{y - top}",
                  os.path.join(directory, f"screenshot-production-run-windows-{state}.png")])


def log_lines(session):
    """The lines of the log the dialog names."""
    name = session.text(LOG).split("\\")[-1]
    found = glob.glob(os.path.join(session.work, "prefix", "drive_c", "users", "*", "AppData",
                                   "Local", "Vardel", "runs", name))
    if len(found) != 1:
        return []
    with open(found[0], encoding="utf-8") as log:
        return [json.loads(line) for line in log]


def start_run(session):
    session.xdotool("key", "alt+s")
    return wait_for(session.run_dialog, lambda d: d["controls"][str(STOP)]["enabled"], 30)


def stop_run(session, summary):
    session.xdotool("key", "alt+t")
    ended = wait_for(session.status, lambda s: s.startswith("The run has ended"), 30)
    check(ended.startswith(f"The run has ended: {summary}; log: "),
          f"the status once stopped: {ended!r}")
    check(session.control(START)["enabled"], "Start is on again once the run has ended")
    check(session.run_dialog()["focus"] == START, "the focus on Start once the run has ended")


def check_written(session, board, pictures):
    """The board plugged in is written with the form's image and logged, once."""
    board.start()
    dialog = start_run(session)
    check(not any(dialog["controls"][str(c)]["enabled"] for c in SETTINGS),
          "the settings are off during the run")
    check(dialog["focus"] == STOP, f"the focus on Stop during the run: {dialog['focus']}")
    panel = wait_for(lambda: session.text(PANEL), lambda text: text != "", 120)
    check(panel == "Board 1: WRITTEN", f"the panel after board 1: {panel!r}")
    message = session.text(MESSAGE)
    check(message.startswith(f"board 1: written {INITIAL_BYTES} in "),
          f"the panel's message: {message!r}")
    check(session.text(COUNTERS) == "Written: 1    Failed: 0",
          f"the counters: {session.text(COUNTERS)!r}")
    recent = session.control(RECENT)["items"]
    check(len(recent) == 1 and recent[0] == message, f"the last boards: {recent}")
    check(wait_for(session.status, lambda s: s == "Unplug board 1", 10) == "Unplug board 1",
          f"the status after board 1: {session.status()!r}")
    session.picture(pictures, "written")
    # The board left plugged in is not written again.
    time.sleep(3)
    lines = log_lines(session)
    check(len(lines) == 1 and lines[0]["result"] == "written" and
          lines[0]["image"].upper() == INITIAL_BYTES and lines[0]["sequence"] == 1 and
          lines[0]["port"] == PORT_NAME and lines[0]["backup"] != "", f"the log: {lines}")
    after = board.stop()
    check(after is not None and after[:8] == bytes.fromhex(INITIAL_BYTES),
          f"the EEPROM's first 8 bytes: {after[:8].hex() if after else None}")
    check(after is not None and after[8:] == PATTERN[8:], "a byte beyond address 7 changed")
    stop_run(session, "1 board written, 0 failed")


def check_failed(session, board, pictures):
    """A board that does not answer fails; the run waits for Go on."""
    board.start_silent()
    start_run(session)
    panel = wait_for(lambda: session.text(PANEL), lambda text: text != "", 180)
    check(panel == "Board 1: FAILED", f"the panel after the board: {panel!r}")
    check(session.text(MESSAGE) != "", "the failed board's message is shown")
    check(session.text(COUNTERS) == "Written: 0    Failed: 1",
          f"the counters: {session.text(COUNTERS)!r}")
    dialog = session.run_dialog()
    check(dialog["controls"][str(GO_ON)]["enabled"], "Go on is on after a failed board")
    check(dialog["focus"] == GO_ON, f"the focus on Go on: {dialog['focus']}")
    check(session.status().startswith("board 1 failed"),
          f"the run waits for Go on: {session.status()!r}")
    session.picture(pictures, "failed")
    check([line["result"] for line in log_lines(session)] == ["failed"],
          f"the log: {log_lines(session)}")
    session.xdotool("key", "alt+g")
    check(wait_for(session.status, lambda s: s == "Unplug board 1", 10) == "Unplug board 1",
          f"the status after Go on: {session.status()!r}")
    check(not session.control(GO_ON)["enabled"], "Go on is off again")
    stop_run(session, "0 boards written, 1 failed")


def check_each_press(session, board, pictures):
    """On a port that stays, each press of Write the next board writes one board, and only it."""
    board.start()
    session.xdotool("key", "alt+d")
    dialog = wait_for(session.run_dialog, lambda d: not d["controls"][str(SETTLE)]["enabled"], 10)
    check(not dialog["controls"][str(SETTLE)]["enabled"], "the settle time is off for a port that "
          "stays")
    dialog = start_run(session)
    check(dialog["focus"] == ARM, f"the focus on Write the next board: {dialog['focus']}")
    time.sleep(3)
    check(log_lines(session) == [], "nothing is written before the press")
    for sequence in (1, 2):
        session.xdotool("key", "alt+x")
        panel = wait_for(lambda: session.text(PANEL), lambda t: t == f"Board {sequence}: WRITTEN",
                         120)
        check(panel == f"Board {sequence}: WRITTEN", f"the panel after press {sequence}: {panel!r}")
        focus = wait_for(session.run_dialog, lambda d: d["focus"] == ARM, 10)["focus"]
        check(focus == ARM, f"the focus back on Write the next board: {focus}")
        if sequence == 1:
            session.picture(pictures, "each-press")
        time.sleep(2)
        check(len(log_lines(session)) == sequence, f"one board for each press: {log_lines(session)}")
    lines = log_lines(session)
    check([line["before"].upper() for line in lines] == [PATTERN[:8].hex().upper(), INITIAL_BYTES],
          f"the same board written at each press: {lines}")
    stop_run(session, "2 boards written, 0 failed")
    after = board.stop()
    check(after is not None and after[:8] == bytes.fromhex(INITIAL_BYTES) and
          after[8:] == PATTERN[8:], "the EEPROM after the presses")


def main(wine_run, installer_files, inspector, simulated_board, boot_loader, pictures=None):
    session = RunSession(wine_run, None, inspector, 96)
    board = Board(simulated_board, boot_loader, session.work)
    try:
        session.install(installer_files, board)

        session.start()
        session.click(101)
        session.xdotool("key", "alt+b")
        time.sleep(0.5)
        session.xdotool("key", "p")
        dialog = wait_for(session.run_dialog, lambda d: d["focus"] == START, 30)
        check(dialog["focus"] == START, f"the menu puts the focus on Start: {dialog['focus']}")
        session.inspect("run", "choose", PROGRAMMER, "arduino")
        session.inspect("run", "settext", PORT, PORT_NAME)
        session.inspect("run", "choose", PART, "m328p")
        session.inspect("run", "settext", BAUD, "57600")
        session.inspect("run", "settext", SETTLE, "300")
        session.picture(pictures, "idle")
        check_written(session, board, pictures)
        check_failed(session, board, pictures)
        check_each_press(session, board, pictures)
        check(session.close() == 0, "exit code")
    finally:
        board.finish()
        session.finish()
    if failures:
        print(f"{len(failures)} checks failed", file=sys.stderr)
        return 1
    print("Vardel.exe's Production run dialog with the simulated board: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
