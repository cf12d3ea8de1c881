#!/usr/bin/env python3
"""The real Vardel.exe under Wine puts a backup back on the simulated board from Board → Restore
a backup….

A write through the Board dialog keeps the board's EEPROM as it was in a backup; the restore
window lists it, reads the board (closed during that run, it asks, and kept running it goes out
of sight), shows what the restore will change and puts the backup's addresses 0 to 7 back, while
the Board dialog starts nothing and names the restore's run in its step's place. Restore every address… is asked first, and answered No it starts nothing. The
board's EEPROM afterwards holds the backup's bytes at 0 to 7 and nothing else changed; its flash
stays as it was; avrdude's messages show once asked for. With SCREENSHOT_DIR, pictures of the window with its list and after the restore
are kept there. Usage:
  restore_window_e2e.py WINE_RUN INSTALLER_FILES INSPECTOR_EXE SIMULATED_BOARD BOOT_LOADER DPI
                        [SCREENSHOT_DIR]
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board_window_e2e import (  # noqa: E402
    BAUD, BS_DEFPUSHBUTTON, INITIAL_BYTES, PART, PATTERN, PORT, PORT_NAME, STEP, WRITE,
    READ as BOARD_READ, Board, BoardSession, run_to_end, started, wait_for)
from window_e2e import check, failures  # noqa: E402

# The restore window's controls, as it numbers them.
(NOTE, BACKUPS_LABEL, BACKUPS, FOLDER, READ, RESTORE, WHOLE, RESTORE_STOP, CLOSE, PREVIEW,
 _STEP, PROGRESS, HEADLINE, DETAILS, SHOW_MESSAGES, COPY_MESSAGES, SAVE_MESSAGES,
 MESSAGES) = range(100, 118)
BUTTONS = {FOLDER: "Open the backups' &folder", READ: "&Read the board", RESTORE: "Re&store",
           WHOLE: "Restore every &address\u2026", RESTORE_STOP: "S&top", CLOSE: "Close"}
BACKUP_BYTES = PATTERN[:8].hex().upper()
WS_VISIBLE = 0x10000000


class RestoreSession(BoardSession):
    def restore(self):
        return self.inspect("restore", "dump")

    def item(self, control):
        return self.restore()["controls"][str(control)]

    def restore_text(self, control):
        return self.item(control)["text"].replace("\r\n", "\n")

    def click_restore(self, control):
        x, y = self.inspect("restore", "point", control)
        self.xdotool("mousemove", x, y, "click", "1")

    def restore_to_end(self, seconds=120):
        wait_for(lambda: self.item(RESTORE_STOP)["enabled"], lambda running: not running, seconds)
        return self.restore_text(HEADLINE)

    def picture_restore(self, directory, state):
        if not directory:
            return
        x, y, width, height = self.inspect("restore", "client")
        # The window's frame around the client area: a small caption above, a thin border.
        border, top = 3, 19
        self.run(["import", "-window", "root", "-crop",
                  f"{width + 2 * border}x{height + top + border}+{x - border}+{y - top}",
                  os.path.join(directory, f"screenshot-restore-windows-{self.dpi}-{state}.png")])


def check_layout(window):
    """Every control inside the window, none over another; the buttons' captions whole."""
    controls = window["controls"]
    width, height = window["client"]
    shown = {int(id): c for id, c in controls.items() if c["visible"] or int(id) == PROGRESS}
    for id, control in shown.items():
        left, top, w, h = control["rect"]
        check(left >= 0 and top >= 0 and left + w <= width and top + h <= height,
              f"control {id} {control['rect']} inside the window {width}x{height}")
        if id in BUTTONS:
            text_width = control["designFontExtent"]["size"][0]
            check(text_width < w, f"button {id}'s caption ({text_width}) fits its width {w}")
    ids = sorted(shown)
    for i, one in enumerate(ids):
        for other in ids[i + 1:]:
            a, b = shown[one]["rect"], shown[other]["rect"]
            apart = (a[0] + a[2] <= b[0] or b[0] + b[2] <= a[0] or
                     a[1] + a[3] <= b[1] or b[1] + b[3] <= a[1])
            check(apart, f"controls {one} {a} and {other} {b} overlap")


def check_restore(session, board, pictures):
    board.start()
    started(session, WRITE)
    headline = run_to_end(session)
    check(headline.startswith("Written and verified: "), f"the write for the backup: {headline!r}")

    session.open_from_menu("s")
    window = wait_for(lambda: session.restore(), bool, 20)
    controls = window["controls"]
    check(window["caption"] == "Restore a backup", f"caption {window['caption']!r}")
    for button, caption in BUTTONS.items():
        check(controls[str(button)]["text"] == caption, f"button {button}: {controls[str(button)]}")
        check(not controls[str(button)]["style"] & BS_DEFPUSHBUTTON, f"button {button} default")
    check(controls[str(BACKUPS_LABEL)]["text"] == "&Backups, newest first:" and
          controls[str(BACKUPS)]["previous"] == BACKUPS_LABEL, "the list after its label")
    check(window["focus"] == BACKUPS, f"the focus in the list: {window['focus']}")
    check(controls[str(NOTE)]["text"].startswith("The board the Board dialog names: ") and
          PORT_NAME in controls[str(NOTE)]["text"], f"the board: {controls[str(NOTE)]['text']!r}")
    rows = controls[str(BACKUPS)]["items"]
    check(len(rows) == 1 and f"   {PORT_NAME}   m328p   1024 bytes, 0 to 7: {BACKUP_BYTES}"
          in rows[0], f"the write's backup listed: {rows}")
    check_layout(window)
    session.inspect("restore", "choose", BACKUPS, "")
    wait_for(lambda: session.item(READ)["enabled"], bool, 10)
    check(not session.item(RESTORE)["enabled"], "Restore is off before the board is read")
    # Enter in the list starts nothing: no button is the default.
    session.xdotool("key", "Return")
    time.sleep(2)
    check(session.restore_text(HEADLINE) == "" and not session.item(RESTORE_STOP)["enabled"] and
          session.avrdude_processes() == [], "Enter started a run")
    session.picture_restore(pictures, "listed")

    # Closing the window during the run asks; kept running, the window goes out of sight and the
    # run goes on to its end.
    session.click_restore(READ)
    wait_for(lambda: session.item(RESTORE_STOP)["enabled"], bool, 10)
    session.inspect("restore", "close")
    box = session.inspect("restore", "dialog")
    check(box is not None and box["buttons"] == ["Stop the run", "Keep it running"],
          f"closing during a run asks: {box}")
    if box:
        check(box["texts"][-1].startswith(f"A run still reads the board on {PORT_NAME}. "),
              f"the question: {box['texts']}")
        session.answer(box, "Keep it running")
    hidden = wait_for(session.restore, lambda w: not w["style"] & WS_VISIBLE, 10)
    check(not hidden["style"] & WS_VISIBLE, "Keep it running closes the window")
    headline = session.restore_to_end()
    check(headline.startswith("Read: 1024 bytes in "), f"after Read: {headline!r}")
    session.open_from_menu("s")
    check(wait_for(session.restore, lambda w: w["style"] & WS_VISIBLE, 10)["style"] & WS_VISIBLE,
          "the window in sight again from the menu")
    session.inspect("restore", "choose", BACKUPS, "")
    wait_for(lambda: session.item(RESTORE)["enabled"], bool, 10)
    preview = session.restore_text(PREVIEW).split("\n")
    check(preview == [f"Restore changes at addresses 0 to 7 of the board on {PORT_NAME}:",
                      f"Now: {INITIAL_BYTES}, a configuration (X 400 steps, Y 400 steps)",
                      f"After the restore: {BACKUP_BYTES}: no configuration"],
          f"what the restore changes: {preview}")

    # Restore every address… asks first; answered No, nothing starts.
    session.click_restore(WHOLE)
    box = session.inspect("restore", "dialog")
    check(box is not None and box["buttons"] == ["Restore every address", "Do not restore"],
          f"Restore every address asks: {box}")
    if box:
        session.answer(box, "Do not restore")
    check(wait_for(lambda: session.inspect("restore", "dialog", "now"), lambda b: b is None, 10)
          is None, "the question closed")
    check(not session.item(RESTORE_STOP)["enabled"] and session.avrdude_processes() == [],
          "Do not restore starts no run")

    session.click_restore(SHOW_MESSAGES)
    check(wait_for(lambda: session.item(MESSAGES)["visible"], bool, 10), "avrdude's messages shown")
    session.click_restore(RESTORE)
    # While it runs, the Board dialog starts nothing and names the restore's run.
    step = wait_for(lambda: session.inspect("board", "dump")["controls"],
                    lambda c: c[str(STEP)]["text"].startswith("Restoring a backup"), 30)
    check(step[str(STEP)]["text"].startswith(f"Restoring a backup on the board on {PORT_NAME}"),
          f"the Board dialog's step during the restore: {step[str(STEP)]['text']!r}")
    check(not step[str(WRITE)]["enabled"] and not step[str(BOARD_READ)]["enabled"],
          "Write and Read off during the restore")
    headline = session.restore_to_end()
    check(headline.startswith("Restored and verified: 8 bytes in "), f"the restore: {headline!r}")
    details = session.restore_text(DETAILS)
    check(details.startswith(f"The board on {PORT_NAME} now holds at addresses 0 to 7: "
                             f"{BACKUP_BYTES}"), f"the details: {details!r}")
    check("avrdude" in session.restore_text(MESSAGES), "avrdude's messages of the restore")
    check(session.inspect("board", "dump")["controls"][str(WRITE)]["enabled"],
          "Write on again once the restore has ended")
    check_layout(session.restore())
    session.picture_restore(pictures, "restored")
    # With no run, Escape closes the window at once.
    session.xdotool("key", "Escape")
    check(not wait_for(session.restore, lambda w: not w["style"] & WS_VISIBLE, 10)["style"] &
          WS_VISIBLE, "Escape closes the window")
    after = board.stop()
    check(after == PATTERN, "the EEPROM: the backup's bytes at 0 to 7, the rest as it was: "
          f"{after[:8].hex()} (beyond 7 {'unchanged' if after[8:] == PATTERN[8:] else 'changed'})")


def main(wine_run, installer_files, inspector, simulated_board, boot_loader, dpi, pictures=None):
    session = RestoreSession(wine_run, None, inspector, int(dpi))
    session.dpi = int(dpi)
    board = Board(simulated_board, boot_loader, session.work)
    try:
        session.install(installer_files, board)
        session.start()
        session.open_from_menu("w")
        session.inspect("board", "choose", PORT, PORT_NAME)
        session.inspect("board", "choose", PART, "m328p")
        session.inspect("board", "settext", BAUD, "57600")
        check(wait_for(lambda: session.control(WRITE)["enabled"], bool, 10),
              "Write on once a part and a port are chosen")
        check_restore(session, board, pictures)
        check(session.close() == 0, "the window closes")
    finally:
        board.finish()
        session.finish()
    if failures:
        print(f"{len(failures)} checks failed", file=sys.stderr)
        return 1
    print("Vardel.exe's restore window with the simulated board: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
