#!/usr/bin/env python3
"""The real Vardel.exe under Wine writes and reads the simulated board from its Board dialog.

Vardel.exe runs beside the bundled avrdude.exe and avrdude.conf, copied from the files the
installer is made of. The simulated board (a real boot loader in simavr) is on a pseudo-terminal behind a link
that Wine maps to COM8 (HKLM\\Software\\Wine\\Ports), so that COM8 is in the registry's list of
serial ports as Wine fills it. The inspector drives and reads the window and the dialog from
outside; xdotool types and clicks. With SCREENSHOT_DIR, pictures of the dialog idle, running,
done and failed are kept there. Usage:
  board_window_e2e.py WINE_RUN INSTALLER_FILES INSPECTOR_EXE ACCESSIBLE_NAMES_EXE FORM_UI
                      SIMULATED_BOARD BOOT_LOADER [SCREENSHOT_DIR]
"""
import json
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_e2e import Form, Session, check, failures  # noqa: E402

# The dialog's controls, as the dialog numbers them.
PROGRAMMER, PORT, REFRESH, NO_PORT_NOTE, PART, BAUD = 101, 103, 104, 105, 107, 109
WRITES_EEPROM, WRITE, READ, CANCEL, CLOSE = 110, 111, 112, 113, 114
PROGRESS, RESULT, SHOW_MESSAGES, MESSAGES = 115, 116, 117, 118
LABELS = {PROGRAMMER: 100, PORT: 102, PART: 106, BAUD: 108}
NAMES = {PROGRAMMER: "Programmer", PORT: "Port", REFRESH: "Refresh", PART: "Part",
         BAUD: "Baud rate", WRITES_EEPROM: "The boot loader writes EEPROM",
         WRITE: "Write to board", READ: "Read board", CANCEL: "Cancel", CLOSE: "Close",
         PROGRESS: "Progress", RESULT: "Result", SHOW_MESSAGES: "Show avrdude's messages",
         MESSAGES: "avrdude's messages"}
BS_DEFPUSHBUTTON, WS_TABSTOP = 0x0001, 0x00010000
PORT_NAME = "COM8"
# The form as it starts, as an image.
INITIAL_BYTES = "01019001909B9B80"
# The EEPROM as a firmware left it: a pattern that no write leaves by chance.
PATTERN = bytes((i * 7 + 3) & 0xFF for i in range(1024))


def wait_for(read, done, seconds):
    """read()'s first answer that done() accepts, or its last when time runs out."""
    deadline = time.monotonic() + seconds
    while True:
        value = read()
        if done(value) or time.monotonic() > deadline:
            return value
        time.sleep(0.2)


class Board:
    """The simulated board on a pseudo-terminal, or a terminal where nothing answers, behind the
    one link COM8 stands for."""

    def __init__(self, simulated_board, boot_loader, work):
        self.command = [simulated_board, boot_loader]
        self.link = os.path.join(work, "com8")
        self.pattern = os.path.join(work, "pattern.bin")
        self.after = os.path.join(work, "after.bin")
        self.log = os.path.join(work, "board.out")
        self.process = None
        self.silent = None
        with open(self.pattern, "wb") as pattern:
            pattern.write(PATTERN)

    def point_at(self, device):
        temporary = self.link + ".new"
        os.symlink(device, temporary)
        os.replace(temporary, self.link)

    def start(self):
        with open(self.log, "w") as log:
            self.process = subprocess.Popen(
                [*self.command, "--eeprom", self.pattern, "--dump", self.after],
                stdout=log, stderr=subprocess.STDOUT)
        device = wait_for(self.device, bool, 10)
        if not device:
            raise RuntimeError("the simulated board did not start")
        self.point_at(device)

    def device(self):
        with open(self.log) as log:
            for line in log:
                if line.startswith("board: "):
                    return line[len("board: "):].strip()
        return None

    def start_silent(self):
        """A terminal that no board answers on."""
        self.silent = os.openpty()
        self.point_at(os.ttyname(self.silent[1]))

    def stop(self):
        """Ends the board; what its EEPROM holds then."""
        if self.process is not None:
            self.process.terminate()
            self.process.wait(timeout=30)
            self.process = None
            with open(self.after, "rb") as dump:
                return dump.read()
        return None

    def finish(self):
        self.stop()
        if self.silent:
            for descriptor in self.silent:
                os.close(descriptor)


class BoardSession(Session):
    """The window with the Board dialog, and pictures of the dialog."""

    def board(self):
        return self.inspect("board", "dump")

    def control(self, control):
        return self.board()["controls"][str(control)]

    def result(self):
        return self.control(RESULT)["text"].replace("\r\n", "\n")

    def click_board(self, control):
        x, y = self.inspect("board", "point", control)
        self.xdotool("mousemove", x, y, "click", "1")

    def open_from_menu(self, key):
        """Alt+B, then the entry's key, with the keyboard focus in the form."""
        self.click(101)
        self.xdotool("key", "alt+b")
        time.sleep(0.5)
        self.xdotool("key", key)
        return self.board()

    def message_box(self, owner=()):
        return self.inspect(*owner, "dialog")

    def answer(self, box, button):
        self.xdotool("mousemove", *box["buttonPoints"][button], "click", "1")

    def avrdude_processes(self):
        """The avrdude.exe processes of this session that still run."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                    line = cmdline.read().decode(errors="replace")
            except OSError:
                continue
            if "avrdude.exe" in line and self.work.replace("/", "\\") in line.replace("/", "\\"):
                found.append(pid)
        return found

    def picture(self, directory, state):
        if not directory:
            return
        x, y, width, height = self.inspect("board", "client")
        # The dialog's frame around the client area: a small caption above, a thin border.
        border, top = 3, 19
        self.run(["import", "-window", "root", "-crop",
                  f"{width + 2 * border}x{height + top + border}+{x - border}+{y - top}",
                  os.path.join(directory, f"screenshot-board-windows-{state}.png")])


def check_dialog_at_start(session, dialog, default):
    controls = dialog["controls"]
    check(dialog["caption"] == "Board", f"dialog caption {dialog['caption']!r}")
    for button in (WRITE, READ):
        is_default = bool(controls[str(button)]["style"] & BS_DEFPUSHBUTTON)
        check(is_default == (button == default), f"button {button} default: {is_default}")
    for control, label in LABELS.items():
        check(controls[str(control)]["previous"] == label, f"control {control} after its label")
    programmers = controls[str(PROGRAMMER)]["items"]
    check("arduino \u2014 Arduino for bootloader using STK500 v1 protocol" in programmers,
          f"programmers {programmers[:3]}")
    parts = controls[str(PART)]["items"]
    check("m328p \u2014 ATmega328P" in parts, f"parts {parts[:3]}")
    ports = controls[str(PORT)]["items"]
    check(PORT_NAME in ports, f"ports found {ports}")
    check(not controls[str(NO_PORT_NOTE)]["visible"], "the note about no ports is hidden")
    check(not controls[str(MESSAGES)]["visible"], "avrdude's messages are hidden at first")
    check(not controls[str(CANCEL)]["enabled"], "Cancel is off without a run")
    order = dialog["tabOrder"]
    check(order == sorted(order), f"focus order top to bottom: {order}")


def check_names(session, accessible_names):
    names = json.loads(session.run([session.wine_run, accessible_names, "board"]))
    for control, name in NAMES.items():
        found = names.get(str(control), {})
        check(found.get("name") == name, f"dialog control {control} is called {found}")
        if control in (PORT, BAUD):
            check(found.get("editName") == name, f"the edit part of {control}: {found}")


def check_refused(session, board, form):
    """Settings the run refuses show their message before avrdude starts: the board is never
    asked, and its EEPROM stays as it was."""
    edit1 = form.ids["Edit1"]
    cases = [
        ("a baud rate that is no number", lambda: session.inspect("board", "settext", BAUD, "fast"),
         'the baud rate "fast" is not a positive number.',
         lambda: session.inspect("board", "settext", BAUD, "57600")),
        ("a port that avrdude takes for an option",
         lambda: session.inspect("board", "settext", PORT, "-COM8"),
         'the port "-COM8" begins with "-", which avrdude would take for an option.',
         lambda: session.inspect("board", "settext", PORT, PORT_NAME)),
        ("an empty entry of the form", lambda: session.inspect("settext", edit1, ""),
         "'' ist kein gültiger Integerwert.", lambda: session.inspect("settext", edit1, "0")),
    ]
    board.start()
    for what, spoil, message, mend in cases:
        spoil()
        session.click_board(WRITE)
        box = session.message_box(("board",))
        check(box is not None and box["texts"] == [message], f"{what}: {box}")
        if box:
            session.answer(box, "OK")
        check(wait_for(lambda: session.inspect("board", "dialog", "now"), lambda b: b is None, 10)
              is None, f"{what}: OK closes the message box")
        check(session.result() == "", f"{what}: the result says {session.result()!r}")
        mend()
    check(session.avrdude_processes() == [], "no avrdude started for the refused settings")
    check(board.stop() == PATTERN, "the EEPROM after the refused settings")


def run_to_end(session, seconds=120):
    """The result once the run has ended: Cancel is off again."""
    wait_for(lambda: session.control(CANCEL)["enabled"], lambda running: not running, seconds)
    return session.result()


def check_write_and_read(session, board, pictures):
    board.start()
    session.click_board(WRITE)
    running = wait_for(session.result, lambda text: text != "", 10)
    check(running.startswith("Writing the board \u2026"), f"while writing: {running!r}")
    check(not session.control(WRITE)["enabled"] and session.control(CANCEL)["enabled"],
          "Write off and Cancel on while the run goes on")
    written = run_to_end(session)
    lines = written.split("\n")
    check(lines[0] == "The board now holds", f"after the write: {written!r}")
    check(f"bytes:       {INITIAL_BYTES}" in lines, f"the bytes written: {written!r}")
    kept = [line for line in lines if line.startswith("What it held before is kept in ")]
    check(len(kept) == 1, f"the backup named: {written!r}")
    if kept:
        backup = session.run([session.wine_run, "winepath", "-u",
                              kept[0][len("What it held before is kept in "):]]).strip()
        check(os.path.isfile(backup), f"the backup {backup} exists")
    check(session.control(PROGRESS)["position"] == 100, "the progress bar full")
    session.click_board(SHOW_MESSAGES)
    messages = wait_for(lambda: session.control(MESSAGES), lambda c: c["visible"], 10)
    check(messages["visible"] and "avrdude" in messages["text"],
          f"avrdude's messages shown: {messages['text'][:200]!r}")
    session.picture(pictures, "done")

    session.click_board(READ)
    wait_for(session.result, lambda text: not text.startswith("The board now holds"), 10)
    read = run_to_end(session)
    check(read.split("\n")[0] == "The board holds" and f"bytes:       {INITIAL_BYTES}" in read,
          f"after the read: {read!r}")
    after = board.stop()
    check(after[:8] == bytes.fromhex(INITIAL_BYTES), f"the EEPROM's image: {after[:8].hex()}")
    check(after[8:] == PATTERN[8:], "no byte beyond address 7 changed")


def check_cancel(session, board, pictures):
    """A board that does not answer: the note while waiting, then Cancel ends avrdude."""
    board.start_silent()
    session.click_board(READ)
    waiting = f"Waiting for the board on {PORT_NAME} (giving up after 18 s) \u2026"
    text = wait_for(session.result, lambda t: waiting in t, 30)
    check(text == waiting, f"while the board is silent: {text!r}")
    session.picture(pictures, "running")
    session.click_board(CANCEL)
    cancelled = run_to_end(session, 15)
    check(cancelled == f"stopped by the user; nothing was written to the board on {PORT_NAME}.\n",
          f"after Cancel: {cancelled!r}")
    check(wait_for(session.avrdude_processes, lambda found: found == [], 10) == [],
          "avrdude ended by Cancel")
    check(session.control(READ)["enabled"] and not session.control(CANCEL)["enabled"],
          "Read on and Cancel off after the run")


def check_given_up(session, pictures):
    """A board that does not answer is given up by the run itself, in time, in the tool's
    words."""
    started = time.monotonic()
    session.click_board(READ)
    wait_for(session.result, lambda t: t.startswith("Reading the board"), 10)
    given_up = run_to_end(session, 90)
    elapsed = time.monotonic() - started
    check("does not answer" in given_up, f"a silent board: {given_up!r}")
    check(elapsed < 60, f"a silent board given up after {elapsed:.0f} s")
    check(session.avrdude_processes() == [], "no avrdude left after giving up")
    session.picture(pictures, "failed")


def check_close_during_run(session):
    session.click_board(READ)
    wait_for(session.result, lambda t: t.startswith("Reading the board"), 10)
    session.inspect("close")
    box = session.message_box()
    check(box is not None and box["texts"] == ["A board run is going on. Stop it and close?"],
          f"closing during a run asks: {box}")
    if box:
        session.answer(box, "&No")
    time.sleep(1)
    check(session.window.poll() is None and session.control(CANCEL)["enabled"],
          "No keeps the window and its run")
    session.inspect("close")
    box = session.message_box()
    if box:
        session.answer(box, "&Yes")
    check(session.window.wait(timeout=60) == 0, "Yes closes the window")
    check(session.avrdude_processes() == [], "avrdude ended before the window closed")


def check_remembered(session):
    """The choices come back after a restart, from the registry; the form's settings are not
    there."""
    kept = session.run([session.wine_run, "reg", "query", "HKCU\\Software\\Vardel\\Board"])
    for value in ("Programmer    REG_SZ    arduino", f"Port    REG_SZ    {PORT_NAME}",
                  "Part    REG_SZ    m328p", "Baud    REG_SZ    57600",
                  "BootLoaderWritesEeprom    REG_DWORD    0x0"):
        check(value in kept, f"the registry holds {value!r}: {kept}")
    session.start()
    dialog = session.open_from_menu("r")
    controls = dialog["controls"]
    check(bool(controls[str(READ)]["style"] & BS_DEFPUSHBUTTON), "Alt+B, R: Read is the default")
    check(controls[str(PROGRAMMER)]["text"].startswith("arduino \u2014"), "the programmer kept")
    check(controls[str(PORT)]["text"] == PORT_NAME, f"the port kept: {controls[str(PORT)]}")
    check(controls[str(PART)]["text"] == "m328p \u2014 ATmega328P", "the part kept")
    check(controls[str(BAUD)]["text"] == "57600", "the baud rate kept")
    check(session.close() == 0, "exit code after the restart")


def main(wine_run, installer_files, inspector, accessible_names, form_path, simulated_board,
         boot_loader, pictures=None):
    form = Form(form_path)
    session = BoardSession(wine_run, None, inspector, 96)
    board = Board(simulated_board, boot_loader, session.work)
    try:
        # Vardel.exe beside avrdude.exe, as the bundle has them.
        bundle = os.path.join(session.work, "bundle")
        os.mkdir(bundle)
        for name in ("Vardel.exe", "avrdude.exe", "avrdude.conf"):
            shutil.copy(os.path.join(installer_files, name), bundle)
        session.vardel = os.path.join(bundle, "Vardel.exe")
        board.point_at("/dev/null")
        session.run([wine_run, "reg", "add", "HKLM\\Software\\Wine\\Ports", "/v", PORT_NAME,
                     "/d", board.link, "/f"])
        session.run([wine_run, "--stop"], capture=False)  # the server's restart lists the port
        check_names(session, accessible_names)

        session.start()
        dialog = session.open_from_menu("w")
        check_dialog_at_start(session, dialog, WRITE)
        check(not dialog["controls"][str(WRITE)]["enabled"] and
              not dialog["controls"][str(READ)]["enabled"], "Write and Read off without a part")
        session.inspect("board", "choose", PART, "m328p ")
        session.inspect("board", "choose", PORT, PORT_NAME)
        session.inspect("board", "settext", BAUD, "57600")
        check(session.control(WRITE)["enabled"], "Write on once a part is chosen")
        session.picture(pictures, "idle")
        check_refused(session, board, form)
        check_write_and_read(session, board, pictures)
        check_cancel(session, board, pictures)
        check_given_up(session, pictures)
        check_close_during_run(session)
        check_remembered(session)
    finally:
        board.finish()
        session.finish()
    if failures:
        print(f"{len(failures)} checks failed", file=sys.stderr)
        return 1
    print("Vardel.exe's Board dialog with the simulated board: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
