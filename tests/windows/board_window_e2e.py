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
(PROGRAMMER_LABEL, PROGRAMMER, PORT_LABEL, PORT, REFRESH, NO_PORT_NOTE, PART_LABEL, PART,
 BAUD_LABEL, BAUD, PREVIEW, WRITE, READ, PUT_BACK, STOP, CLOSE, STEP, PROGRESS, MARK, HEADLINE,
 CHANGES, DETAILS, SHOW_MESSAGES, COPY_MESSAGES, SAVE_MESSAGES, MESSAGES) = range(100, 126)
LABELS = {PROGRAMMER: PROGRAMMER_LABEL, PORT: PORT_LABEL, PART: PART_LABEL, BAUD: BAUD_LABEL}
# Each label's access key, and the field it moves the focus to.
ACCESS_KEYS = {"alt+a": PART, "alt+o": PORT, "alt+b": BAUD, "alt+p": PROGRAMMER}
NAMES = {PROGRAMMER: "Programmer", PORT: "Port", REFRESH: "Refresh", PART: "Part",
         BAUD: "Baud rate", PREVIEW: "What Write puts in", WRITE: "Write to board",
         READ: "Read board", PUT_BACK: "Put back what it held", STOP: "Stop", CLOSE: "Close",
         PROGRESS: "Progress", CHANGES: "What the run changed", DETAILS: "Details",
         SHOW_MESSAGES: "Show avrdude's messages", COPY_MESSAGES: "Copy avrdude's messages",
         SAVE_MESSAGES: "Save avrdude's messages", MESSAGES: "avrdude's messages"}
CHOICES = (PROGRAMMER, PORT, REFRESH, PART, BAUD)
# The main window's line for a board run out of sight.
BOARD_STATUS = 99
BS_DEFPUSHBUTTON, WS_TABSTOP, WS_HSCROLL, ES_AUTOHSCROLL = 0x0001, 0x00010000, 0x00100000, 0x0080
PBS_MARQUEE = 0x08
PORT_NAME = "COM8"
# The form as it starts, as an image; and with X-Axis at 5 full revolutions.
INITIAL_BYTES = "01019001909B9B80"
# The EEPROM as a firmware left it: a pattern that no write leaves by chance.
PATTERN = bytes((i * 7 + 3) & 0xFF for i in range(1024))
# The simulated board's firmware, below its boot loader, which no run may change.
FIRMWARE = bytes.fromhex("01320001909B9B86") + bytes((i * 13 + 11) & 0xFF for i in range(8, 4096))
USUAL_PARTS = ["m328p", "m168", "m2560", "m644p", "m1284p"]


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
        self.flash = os.path.join(work, "flash.bin")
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
                [*self.command, "--eeprom", self.pattern, "--dump", self.after,
                 "--flash-dump", self.flash],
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
        """Ends the board; what its EEPROM holds then. Its flash must be as it started."""
        if self.process is not None:
            self.process.terminate()
            self.process.wait(timeout=30)
            self.process = None
            with open(self.flash, "rb") as flash:
                held = flash.read()
            check(held[:len(FIRMWARE)] == FIRMWARE and set(held[len(FIRMWARE):]) <= {0xFF},
                  "the flash below the boot loader changed")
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

    def install(self, installer_files, board):
        """Vardel.exe beside avrdude.exe, as the bundle has them, and the board's link listed as
        COM8 in Wine's ports (a restart of the server lists it)."""
        bundle = os.path.join(self.work, "bundle")
        os.mkdir(bundle)
        for name in ("Vardel.exe", "avrdude.exe", "avrdude.conf"):
            shutil.copy(os.path.join(installer_files, name), bundle)
        self.vardel = os.path.join(bundle, "Vardel.exe")
        board.point_at("/dev/null")
        self.run([self.wine_run, "reg", "add", "HKLM\\Software\\Wine\\Ports", "/v", PORT_NAME,
                  "/d", board.link, "/f"])
        self.run([self.wine_run, "--stop"], capture=False)

    def board(self):
        return self.inspect("board", "dump")

    def control(self, control):
        return self.board()["controls"][str(control)]

    def text(self, control):
        return self.control(control)["text"].replace("\r\n", "\n")

    def focus(self):
        return self.inspect("board", "focus")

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


def check_dialog_at_start(session, dialog):
    controls = dialog["controls"]
    check(dialog["caption"] == "Board", f"dialog caption {dialog['caption']!r}")
    # No button is the default: Enter in a field starts nothing.
    for button in (WRITE, READ, PUT_BACK, STOP, CLOSE):
        check(not controls[str(button)]["style"] & BS_DEFPUSHBUTTON, f"button {button} default")
    for control, label in LABELS.items():
        check(controls[str(control)]["previous"] == label, f"control {control} after its label")
        # Beside it, as the other editions have it.
        label_rect, field_rect = controls[str(label)]["rect"], controls[str(control)]["rect"]
        check(label_rect[0] + label_rect[2] <= field_rect[0] and
              label_rect[1] >= field_rect[1] and label_rect[1] < field_rect[1] + 21,
              f"label {label} {label_rect} beside its field {field_rect}")
    programmers = controls[str(PROGRAMMER)]["items"]
    check("arduino \u2014 Arduino for bootloader using STK500 v1 protocol" in programmers,
          f"programmers {programmers[:3]}")
    parts = [item.split(" ")[0] for item in controls[str(PART)]["items"]]
    check(parts[:len(USUAL_PARTS)] == USUAL_PARTS, f"the usual parts first: {parts[:6]}")
    ports = controls[str(PORT)]["items"]
    check(PORT_NAME in ports, f"ports found {ports}")
    check(not controls[str(NO_PORT_NOTE)]["visible"], "the note about no ports is hidden")
    check(not controls[str(STOP)]["enabled"], "Stop is off without a run")
    check(not controls[str(PUT_BACK)]["enabled"], "Put back is off before a write")
    check(controls[str(PROGRESS)]["visible"] and not controls[str(PROGRESS)]["enabled"],
          "an empty bar, off, without a run")
    check(controls[str(HEADLINE)]["text"] == "", "no headline before a run")
    check(controls[str(STEP)]["text"] == "Choose the controller's chip in Part.",
          f"why nothing can start: {controls[str(STEP)]['text']!r}")
    for box in (DETAILS, MESSAGES):
        # avrdude's messages and the details wrap, and never scroll sideways.
        check(not controls[str(box)]["style"] & (WS_HSCROLL | ES_AUTOHSCROLL),
              f"text {box} scrolls sideways")
    preview = controls[str(PREVIEW)]["text"].replace("\r\n", "\n")
    check(preview.startswith("Write puts into addresses 0 to 7:\n") and
          preview.endswith(f"Bytes: {INITIAL_BYTES}"), f"what Write puts in: {preview!r}")
    order = dialog["tabOrder"]
    check(order == sorted(order), f"focus order top to bottom: {order}")


def check_names(session, accessible_names):
    names = json.loads(session.run([session.wine_run, accessible_names, "board"]))
    for control, name in NAMES.items():
        found = names.get(str(control), {})
        check(found.get("name") == name, f"dialog control {control} is called {found}")
        if control in (PORT, PART, BAUD):
            check(found.get("editName") == name, f"the edit part of {control}: {found}")


def check_keyboard(session):
    """Each label's access key moves the focus to its field; "m328p" typed in Part finds the part
    by its beginning."""
    for key, field in ACCESS_KEYS.items():
        session.xdotool("key", key)
        check(wait_for(session.focus, lambda focus: focus == field, 10) == field,
              f"{key} moves the focus to {field}: it is on {session.focus()}")
    session.xdotool("key", "alt+a")
    wait_for(session.focus, lambda focus: focus == PART, 10)
    session.inspect("board", "select", PART)
    session.type_keys("m328p")
    expected = {"index": 0, "text": "m328p \u2014 ATmega328P", "selected": " \u2014 ATmega328P"}
    state = wait_for(lambda: session.inspect("board", "state", PART), lambda s: s == expected, 10)
    check(state == expected, f"typing m328p in Part: {state}")


def check_refused(session, board, form):
    """Settings no run can take turn Write (and Read) off, the step's place saying why; a form
    that makes no image turns Write off, the preview saying why. avrdude never starts."""
    edit1 = form.ids["Edit1"]

    def typed(key, field, text):
        """Types the text over the field's, the field reached by its label's access key."""
        def type_it():
            session.xdotool("key", key)
            wait_for(session.focus, lambda focus: focus == field, 10)
            session.inspect("board", "select", field)
            session.type_keys(text)
        return type_it

    cases = [
        ("a baud rate that is no number", typed("alt+b", BAUD, "fast"),
         'the baud rate "fast" is not a positive number.', True, typed("alt+b", BAUD, "57600")),
        ("a port that avrdude takes for an option", typed("alt+o", PORT, "-COM8"),
         'the port "-COM8" begins with "-", which avrdude would take for an option.', True,
         typed("alt+o", PORT, PORT_NAME)),
        ("an empty entry of the form", lambda: session.inspect("settext", edit1, ""),
         "Write puts nothing into the board now: '' ist kein gültiger Integerwert.", False,
         lambda: session.inspect("settext", edit1, "0")),
    ]
    for what, spoil, message, choices, mend in cases:
        spoil()
        shown = STEP if choices else PREVIEW
        said = wait_for(lambda: session.text(shown), lambda text: text == message, 10)
        check(said == message, f"{what}: {said!r}")
        check(not session.control(WRITE)["enabled"], f"{what}: Write is off")
        check(session.control(READ)["enabled"] != choices, f"{what}: Read")
        mend()
        wait_for(lambda: session.control(WRITE)["enabled"], bool, 10)
        check(session.control(WRITE)["enabled"], f"{what}: Write on again once mended")
    check(session.avrdude_processes() == [], "no avrdude started for the refused settings")


def run_to_end(session, seconds=120):
    """The headline once the run has ended: Stop is off again."""
    wait_for(lambda: session.control(STOP)["enabled"], lambda running: not running, seconds)
    return session.text(HEADLINE)


def started(session, button):
    """Clicks the button; the dialog once its run goes on."""
    session.click_board(button)
    return wait_for(session.board, lambda d: d["controls"][str(STOP)]["enabled"], 10)


def check_enter_starts_nothing(session):
    """Enter, in a field or on the button the menu put the focus on, starts no run."""
    session.click_board(PORT)
    session.xdotool("key", "Return")
    dialog = session.open_from_menu("w")
    check(dialog["focus"] == WRITE, f"the menu's Write puts the focus on Write: {dialog['focus']}")
    session.xdotool("key", "Return")
    time.sleep(3)
    check(session.text(HEADLINE) == "" and not session.control(STOP)["enabled"],
          "Enter started a run")
    check(session.avrdude_processes() == [], "Enter started avrdude")


def check_write(session, expected_changes, pictures=None, state=None):
    """A write from Write to board: what it shows while it goes on and once it has ended."""
    dialog = started(session, WRITE)
    controls = dialog["controls"]
    check(dialog["focus"] == STOP, f"the focus on Stop during the run: {dialog['focus']}")
    check(not any(controls[str(choice)]["enabled"] for choice in CHOICES),
          "the choices are off during the run")
    check(controls[str(PROGRESS)]["visible"], "the progress bar shows during the run")
    headline = run_to_end(session)
    check(headline.startswith("Written and verified: 8 bytes in "), f"after the write: {headline!r}")
    check(session.control(CHANGES)["items"] == expected_changes,
          f"what the write changed: {session.control(CHANGES)['items']}")
    details = session.text(DETAILS)
    kept = [line for line in details.split("\n") if line.startswith("What it held before is kept")]
    check(len(kept) == 1, f"the backup named: {details!r}")
    check(session.control(PUT_BACK)["enabled"], "Put back is on after a write")
    check(session.focus() == WRITE, f"the focus back on Write: {session.focus()}")
    check(all(session.control(choice)["enabled"] for choice in CHOICES), "the choices on again")
    if state:
        session.picture(pictures, state)
    return details


def check_write_and_put_back(session, board, form, pictures):
    """A write shows what it changed, the form's change follows in what Write puts in, and Put
    back puts back what the board held before the last write; beyond address 7 nothing changes,
    and the flash stays as it was."""
    board.start()
    check_enter_starts_nothing(session)
    first = PATTERN[:8].hex().upper()
    check_write(session, [f"Before: {first}: no configuration",
                          f"Now: {INITIAL_BYTES}, a configuration (X 400 steps, Y 400 steps)"])
    session.inspect("settext", form.ids["Edit1"], "5")
    preview = wait_for(lambda: session.text(PREVIEW), lambda text: "2400 steps" in text, 10)
    check("X-Axis: 2400 steps" in preview, f"the preview follows the form: {preview!r}")
    session.click_board(SHOW_MESSAGES)
    messages = wait_for(lambda: session.control(MESSAGES), lambda c: c["visible"], 10)
    check(messages["visible"], "avrdude's messages shown")
    check_write(session, ["X-Axis: 400 \u2192 2400 steps"], pictures, "done")
    check("avrdude" in session.text(MESSAGES), "avrdude's messages of the run")

    started(session, PUT_BACK)
    headline = run_to_end(session)
    check(headline.startswith("Put back and verified: 8 bytes in "), f"the put-back: {headline!r}")
    check(session.control(CHANGES)["items"] == ["X-Axis: 2400 \u2192 400 steps"],
          f"what the put-back changed: {session.control(CHANGES)['items']}")
    check(not session.control(PUT_BACK)["enabled"], "Put back is off once it has put back")
    after = board.stop()
    check(after[:8] == bytes.fromhex(INITIAL_BYTES), f"the EEPROM put back: {after[:8].hex()}")
    check(after[8:] == PATTERN[8:], "no byte beyond address 7 changed")
    session.inspect("settext", form.ids["Edit1"], "0")


def check_stop(session, board, pictures):
    """A board that does not answer: the step named with its count and a moving bar, then Stop
    ends avrdude before anything is read."""
    board.start_silent()
    started(session, READ)
    waiting = wait_for(lambda: session.text(STEP), lambda t: "giving up after 18 s" in t, 30)
    check(waiting.startswith(f"Waiting for the board on {PORT_NAME} to answer (") and
          waiting.endswith(" s, giving up after 18 s)"), f"while the board is silent: {waiting!r}")
    check(session.control(PROGRESS)["style"] & PBS_MARQUEE, "the bar moves with no fraction")
    session.picture(pictures, "running")
    session.click_board(STOP)
    headline = run_to_end(session, 15)
    check(headline.startswith("Nothing read: stopped by the user, "), f"after Stop: {headline!r}")
    check(wait_for(session.avrdude_processes, lambda found: found == [], 10) == [],
          "avrdude ended by Stop")
    check(session.control(READ)["enabled"] and not session.control(STOP)["enabled"],
          "Read on and Stop off after the run")


def check_given_up(session, pictures):
    """A board that does not answer is given up by the run itself, in time, in the tool's
    words."""
    start = time.monotonic()
    started(session, READ)
    given_up = run_to_end(session, 90)
    elapsed = time.monotonic() - start
    check(given_up.startswith("Nothing read: ") and "does not answer" in given_up,
          f"a silent board: {given_up!r}")
    check(elapsed < 60, f"a silent board given up after {elapsed:.0f} s")
    check(session.avrdude_processes() == [], "no avrdude left after giving up")
    session.picture(pictures, "failed")


def check_close_during_run(session):
    """Closing the dialog during a run asks: kept running, the run shows in the main window;
    stopped, the dialog stays with the stop's end. Leaving the program during a run asks too."""
    started(session, READ)
    session.inspect("board", "close")
    box = session.message_box(("board",))
    check(box is not None and box["buttons"] == ["Stop the run", "Keep it running"],
          f"closing the dialog during a run asks: {box}")
    if box:
        check(box["texts"][-1].startswith(f"A run still reads the board on {PORT_NAME}. "),
              f"the question: {box['texts']}")
        session.answer(box, "Keep it running")
    status = wait_for(lambda: session.inspect("dump")["controls"][str(BOARD_STATUS)],
                      lambda c: c["visible"], 10)
    check(status["visible"] and status["text"].startswith(f"Reading the board on {PORT_NAME}"),
          f"the run out of sight in the main window: {status}")
    check(session.control(STOP)["enabled"], "the run goes on with the dialog closed")
    session.open_from_menu("r")
    check(not session.inspect("dump")["controls"][str(BOARD_STATUS)]["visible"],
          "the main window's line gone with the dialog open again")
    session.inspect("board", "close")
    box = session.message_box(("board",))
    if box:
        session.answer(box, "Stop the run")
    check(run_to_end(session, 15).startswith("Nothing read: stopped by the user"),
          "Stop the run stops it")

    started(session, READ)
    session.inspect("close")
    box = session.message_box()
    check(box is not None and box["buttons"] == ["Stop the run and leave", "Keep it running"],
          f"leaving during a run asks: {box}")
    if box:
        session.answer(box, "Keep it running")
    time.sleep(1)
    check(session.window.poll() is None and session.control(STOP)["enabled"],
          "Keep it running keeps the window and its run")
    session.inspect("close")
    box = session.message_box()
    if box:
        session.answer(box, "Stop the run and leave")
    check(session.window.wait(timeout=60) == 0, "leaving closes the window")
    check(session.avrdude_processes() == [], "avrdude ended before the window closed")


def check_remembered(session):
    """The choices and the messages' toggle come back after a restart, from the registry; the
    form's settings and what the boot loader does are not there."""
    kept = session.run([session.wine_run, "reg", "query", "HKCU\\Software\\Vardel\\Board"])
    for value in ("Programmer    REG_SZ    arduino", f"Port    REG_SZ    {PORT_NAME}",
                  "Part    REG_SZ    m328p", "Baud    REG_SZ    57600",
                  "MessagesShown    REG_DWORD    0x1"):
        check(value in kept, f"the registry holds {value!r}: {kept}")
    check("BootLoader" not in kept, f"what the boot loader does is kept: {kept}")
    session.start()
    dialog = session.open_from_menu("r")
    controls = dialog["controls"]
    check(dialog["focus"] == READ, f"Alt+B, R: the focus on Read: {dialog['focus']}")
    check(controls[str(PROGRAMMER)]["text"].startswith("arduino \u2014"), "the programmer kept")
    check(controls[str(PORT)]["text"] == PORT_NAME, f"the port kept: {controls[str(PORT)]}")
    check(controls[str(PART)]["text"] == "m328p \u2014 ATmega328P", "the part kept")
    check(controls[str(BAUD)]["text"] == "57600", "the baud rate kept")
    check(controls[str(MESSAGES)]["visible"], "avrdude's messages shown, as they were left")
    check(session.close() == 0, "exit code after the restart")


def main(wine_run, installer_files, inspector, accessible_names, form_path, simulated_board,
         boot_loader, pictures=None):
    form = Form(form_path)
    session = BoardSession(wine_run, None, inspector, 96)
    board = Board(simulated_board, boot_loader, session.work)
    try:
        session.install(installer_files, board)
        check_names(session, accessible_names)

        session.start()
        dialog = session.open_from_menu("w")
        check_dialog_at_start(session, dialog)
        check(not dialog["controls"][str(WRITE)]["enabled"] and
              not dialog["controls"][str(READ)]["enabled"], "Write and Read off without a part")
        check_keyboard(session)
        session.inspect("board", "choose", PORT, PORT_NAME)
        session.inspect("board", "settext", BAUD, "57600")
        check(wait_for(lambda: session.control(WRITE)["enabled"], bool, 10),
              "Write on once a part and a port are chosen")
        session.picture(pictures, "idle")
        check_refused(session, board, form)
        check_write_and_put_back(session, board, form, pictures)
        check_stop(session, board, pictures)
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
