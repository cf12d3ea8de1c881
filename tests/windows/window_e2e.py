#!/usr/bin/env python3
"""The real Vardel.exe under Wine on a private X server, checked from outside.

The inspector (a Win32 program of the tests) reads the window; xdotool types, pastes and clicks
as a user would. The expectations come from the one form description, ui/Unit1.ui, and the list
typing table the Qt edition's tests type too. ACCESSIBLE_NAMES_EXE makes the window in its own
process and reads its controls' accessible names there. Usage:
  window_e2e.py WINE_RUN VARDEL_EXE INSPECTOR_EXE ACCESSIBLE_NAMES_EXE FORM_UI TYPING_TSV DPI
                [SCREENSHOT.png]
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from private_display import start_xvfb  # noqa: E402

WS_TABSTOP, WS_VISIBLE = 0x00010000, 0x10000000
WS_CAPTION, WS_SYSMENU, WS_THICKFRAME = 0x00C00000, 0x00080000, 0x00040000
WS_MINIMIZEBOX, WS_MAXIMIZEBOX = 0x00020000, 0x00010000
WS_EX_TOOLWINDOW, WS_EX_APPWINDOW = 0x00000080, 0x00040000
ES_NUMBER, CBS_DROPDOWN, CBS_TYPEMASK = 0x2000, 0x0002, 0x0003
BS_TYPEMASK, BS_PUSHBUTTON, SS_TYPEMASK, SS_ETCHEDFRAME = 0x000F, 0x0000, 0x001F, 0x0012
SS_LEFTNOWORDWRAP = 0x000C
CLASSES = {"QFrame": "Static", "vardel::TLabel": "Static", "vardel::TComboBox": "ComboBox",
           "vardel::TEdit": "Edit", "QPushButton": "Button", "vardel::TMemo": "Edit"}
INITIAL_FILE = b":0800000001019001909B9B801F\r\n:00000001FF\r\n"
# The inspector's commands that only look, and so may be run twice.
INSPECTOR_READS = {"dump", "client", "focus", "point", "state", "pixel", "dialog"}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def eventually(read, expected, seconds=10):
    """What read() gives once it gives `expected`, or its last answer when time runs out: input
    reaches the window through the X server and Wine, later on a busy machine."""
    deadline = time.monotonic() + seconds
    while True:
        value = read()
        if value == expected or time.monotonic() > deadline:
            return value
        time.sleep(0.1)


def scaled(length, dpi):
    """MulDiv(length, dpi, 96): multiplied, then divided, rounded half away from zero."""
    product = length * dpi
    return (product + 48) // 96 if product >= 0 else -((-product + 48) // 96)


class Form:
    """What ui/Unit1.ui says of the window, read on its own here."""

    def __init__(self, path):
        root = ElementTree.parse(path).getroot()
        form = root.find("widget")
        rect = form.find("property[@name='geometry']/rect")
        self.caption = form.find("property[@name='windowTitle']/string").text
        self.size = (int(rect.find("width").text), int(rect.find("height").text))
        self.tab_order = [stop.text for stop in root.findall("tabstops/tabstop")]
        self.widgets = {}
        self.labels = {}  # the label that names each input
        for widget in form.findall("widget"):
            rect = widget.find("property[@name='geometry']/rect")
            text = widget.find("property[@name='text']/string")
            index = widget.find("property[@name='currentIndex']/number")
            buddy = widget.find("property[@name='buddy']/cstring")
            accessible_name = widget.find("property[@name='accessibleName']/string")
            self.widgets[widget.get("name")] = {
                "class": widget.get("class"),
                "rect": [int(rect.find(k).text) for k in ("x", "y", "width", "height")],
                "text": (text.text or "") if text is not None else "",
                "items": [i.find("property/string").text for i in widget.findall("item")],
                "index": int(index.text) if index is not None else -1,
                "accessibleName": accessible_name.text if accessible_name is not None else None,
            }
            if buddy is not None:
                self.labels[buddy.text] = widget.get("name")
        # The window makes its controls in this order, numbered from 100: the tab stops, each
        # right after its label, then the rest from the last in the form to the first.
        order = []
        for name in self.tab_order:
            order += [self.labels[name], name] if name in self.labels else [name]
        order += [name for name in reversed(list(self.widgets)) if name not in order]
        self.ids = {name: 100 + i for i, name in enumerate(order)}


class Session:
    def __init__(self, wine_run, vardel, inspector, dpi):
        self.wine_run, self.vardel, self.inspector = wine_run, vardel, inspector
        self.work = tempfile.mkdtemp(prefix="vardel-wine-")
        self.cwd = os.path.join(self.work, "Prüfstand")
        os.mkdir(self.cwd)
        self.env = dict(os.environ, VARDEL_WINEPREFIX=os.path.join(self.work, "prefix"))
        self.xvfb, self.env["DISPLAY"] = start_xvfb("-screen", "0", "1024x768x24",
                                                    "-nolisten", "tcp")
        self.run([self.wine_run, "--boot", str(dpi)], capture=False)
        self.window = None

    def run(self, command, capture=True):
        result = subprocess.run(command, env=self.env, cwd=self.cwd, check=True, timeout=120,
                                stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL if not capture else None)
        return result.stdout.decode() if capture else ""

    def inspect(self, command, *arguments):
        line = [self.wine_run, self.inspector, command, *map(str, arguments)]
        answer = subprocess.run(line, env=self.env, cwd=self.cwd, timeout=120,
                                stdout=subprocess.PIPE)
        if answer.returncode != 0 and not answer.stdout and command in INSPECTOR_READS:
            # The inspector answers or names its error; an exit with neither is Wine failing to
            # run it at all, which happens rarely on a busy machine. A question is asked again.
            print(f"inspector {command}: Wine ended it with {answer.returncode} before any "
                  "answer; asking again", file=sys.stderr)
            answer = subprocess.run(line, env=self.env, cwd=self.cwd, timeout=120,
                                    stdout=subprocess.PIPE)
        answer.check_returncode()
        return json.loads(answer.stdout.decode())

    def client_pixels(self):
        """The client area as the screen shows it: its size and its RGB bytes."""
        x, y, width, height = self.inspect("client")
        pixels = subprocess.run(["import", "-window", "root", "-crop",
                                 f"{width}x{height}+{x}+{y}", "rgb:-"], env=self.env,
                                check=True, stdout=subprocess.PIPE, timeout=60).stdout
        return width, height, pixels

    def xdotool(self, *arguments):
        self.run(["xdotool", *map(str, arguments)])

    def start(self, *command):
        """Starts Vardel.exe, or the Windows command given, and waits for its window."""
        self.window = subprocess.Popen([self.wine_run, *(command or [self.vardel])], env=self.env,
                                       cwd=self.cwd)
        self.inspect("dump")  # waits for the window
        time.sleep(0.5)

    def close(self):
        self.inspect("close")
        return self.window.wait(timeout=30)

    def click(self, control):
        x, y = self.inspect("point", control)
        self.xdotool("mousemove", x, y, "click", "1")

    def focus_and_select(self, control):
        self.click(control)
        focus = eventually(lambda: self.inspect("focus"), control)
        check(focus == control, f"a click on {control} gave the focus to {focus}")
        self.inspect("select", control)

    def type_keys(self, keys):
        """Types a key script: \\b Backspace, \\x7f Delete, \\n Return, others as themselves."""
        special = {"\b": "BackSpace", "\x7f": "Delete", "\n": "Return", " ": "space"}
        for key in keys:
            if key in special:
                self.xdotool("key", special[key])
            else:
                self.xdotool("type", key)

    def finish(self):
        if self.window and self.window.poll() is None:
            self.window.kill()
        subprocess.run([self.wine_run, "--stop"], env=self.env, check=False)
        self.xvfb.terminate()
        self.xvfb.wait()
        shutil.rmtree(self.work, ignore_errors=True)


def check_layout(form, dump, dpi, window_dpi=None):
    check(dump["class"] == "TForm1", f"window class {dump['class']}")
    check(dump["caption"] == form.caption, f"caption {dump['caption']!r}")
    check(dump["dpi"] == (window_dpi or dpi), f"window dpi {dump['dpi']}")
    check(dump["client"] == [scaled(form.size[0], dpi), scaled(form.size[1], dpi)],
          f"client area {dump['client']}")
    style, ex_style = dump["style"], dump["exStyle"]
    check(style & WS_CAPTION == WS_CAPTION and style & WS_SYSMENU, "caption with a close box")
    check(not style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), f"style {style:#x}")
    check(ex_style & WS_EX_TOOLWINDOW and ex_style & WS_EX_APPWINDOW, f"ex style {ex_style:#x}")
    # The menu bar lies outside the client area: the window grows by one row of it above the
    # form, which keeps its size and every control's place within it.
    menu_bar = dump["menuBar"]
    check(menu_bar["present"] and menu_bar["band"] == menu_bar["row"],
          f"a menu bar of one row between the caption and the client area: {menu_bar}")

    controls = dump["controls"]
    for name, widget in form.widgets.items():
        key = str(form.ids[name])
        if widget["class"] == "vardel::TMemo":
            check(key not in controls or not controls[key]["visible"], "Memo1 is never shown")
            continue
        control = controls.get(key)
        if control is None:
            check(False, f"{name} is missing")
            continue
        left, top, width, height = (scaled(v, dpi) for v in widget["rect"])
        kind = widget["class"]
        check(control["class"] == CLASSES[kind], f"{name} class {control['class']}")
        check(control["rect"][:2] == [left, top], f"{name} at {control['rect'][:2]}")
        control_style = control["style"]
        if kind == "vardel::TLabel":
            # A label grows to its caption in Tahoma at the window's density, and a space more.
            extent = control["designFontExtent"]
            check(extent["face"] == "Tahoma", f"the design font here is {extent['face']}")
            expected = [max(width, extent["size"][0] + extent["space"]),
                        max(height, extent["size"][1])]
            check(control["rect"][2:] == expected, f"{name} size {control['rect'][2:]}, "
                                                   f"expected {expected}")
            check(control["text"] == widget["text"], f"{name} caption {control['text']!r}")
            # One line: a caption broken to a second line, which the label's height cuts off,
            # lost the colon of some labels under Wine.
            check(control_style & SS_TYPEMASK == SS_LEFTNOWORDWRAP,
                  f"{name} may break its caption: style {control_style:#x}")
        else:
            check(control["rect"][2:] == [width, height],
                  f"{name} size {control['rect'][2:]}, expected {[width, height]}")
        if kind == "QFrame":
            check(control_style & SS_TYPEMASK == SS_ETCHEDFRAME, f"{name} is no frame")
        if kind == "vardel::TComboBox":
            check(control_style & CBS_TYPEMASK == CBS_DROPDOWN, f"{name} is no drop-down list")
            check(control["items"] == widget["items"], f"{name} items {control['items']}")
            check(control["selection"] == widget["index"], f"{name} selection")
            check(control["text"] == widget["items"][widget["index"]], f"{name} text")
            check(control["visibleItems"] == 8, f"{name} shows {control['visibleItems']}")
        if kind == "vardel::TEdit":
            check(control_style & ES_NUMBER, f"{name} takes more than digits")
            check(control["text"] == widget["text"], f"{name} text {control['text']!r}")
        if kind == "QPushButton":
            check(control_style & BS_TYPEMASK == BS_PUSHBUTTON, f"{name} is a default button")
            check(control["text"] == widget["text"], f"{name} caption")
        tab_stop = name in form.tab_order
        check(bool(control_style & WS_TABSTOP) == tab_stop, f"{name} tab stop")
        if name in form.labels:
            # Windows names a control by the label just before it in z-order.
            check(control["previous"] == form.ids[form.labels[name]],
                  f"{name} comes after {control['previous']}, not after its label")
    expected_order = [form.ids[name] for name in form.tab_order if name != "Memo1"]
    check(dump["tabOrder"] == expected_order, f"tab order {dump['tabOrder']}")
    check(dump["focus"] == form.ids[form.tab_order[0]], f"focus at start on {dump['focus']}")


def differing_pixels(before, after):
    """The (x, y) of every pixel that differs between two pictures of one size."""
    width, _, first = before
    second = after[2]
    return [(i // 3 % width, i // 3 // width) for i in range(0, len(first), 3)
            if first[i:i + 3] != second[i:i + 3]]


def check_repainted(session, at_start, what):
    """The client area shows what it showed at the start, but for a blinking caret: a line one
    or two pixels wide."""
    def differences():
        now = session.client_pixels()
        if now[:2] != at_start[:2]:
            return f"client area {now[:2]}, at the start {at_start[:2]}"
        columns = {x for x, _ in differing_pixels(at_start, now)}
        if len(columns) <= 2 and (not columns or max(columns) - min(columns) <= 1):
            return None
        return f"pixels differ from the start in {len(columns)} columns, {sorted(columns)[:8]}…"
    found = eventually(differences, None)
    check(found is None, f"{what}: {found}")


def check_accessible_names(session, form, accessible_names):
    """Every input's name, read as a screen reader reads it, is its accessible name."""
    names = json.loads(session.run([session.wine_run, accessible_names]))
    for name, widget in form.widgets.items():
        if widget["accessibleName"] is None:
            continue
        control = names.get(str(form.ids[name]), {})
        check(control.get("name") == widget["accessibleName"],
              f"{name} is called {control.get('name')!r}")
        if widget["class"] == "vardel::TComboBox":
            check(control.get("editName") == widget["accessibleName"],
                  f"the edit part of {name} is called {control.get('editName')!r}")


def main(wine_run, vardel, inspector, accessible_names, form_path, typing_path, dpi,
         screenshot=None):
    dpi = int(dpi)
    form = Form(form_path)
    ids = form.ids
    session = Session(wine_run, vardel, inspector, dpi)
    try:
        check_accessible_names(session, form, accessible_names)
        session.start()
        check_layout(form, session.inspect("dump"), dpi)
        at_start = session.client_pixels()
        # Moving to a monitor of another density lays the window out anew for it, and moving
        # back shows what the window showed before, twice over.
        other = 120 if dpi == 96 else 96
        for trip in (1, 2):
            session.inspect("dpichanged", other)
            check_layout(form, session.inspect("dump", other), other, window_dpi=dpi)
            session.inspect("dpichanged", dpi, other)
            check_layout(form, session.inspect("dump"), dpi)
            check_repainted(session, at_start, f"after round trip {trip} to {other} dpi")
        if screenshot:
            session.run(["import", "-window", "root", "-crop",
                         "%dx%d+0+0" % (scaled(216, dpi) + 6, scaled(424, dpi) + 24),
                         screenshot])

        # The list typing table, each case on a list that starts with its whole text selected.
        with open(typing_path, encoding="utf-8") as table:
            rows = [line.rstrip("\n").split("\t") for line in table if not line.startswith("#")]
        for case, name, keys, index, text, selected in rows:
            keys = keys.replace("\\b", "\b").replace("\\x7f", "\x7f").replace("\\n", "\n")
            session.focus_and_select(ids[name])
            session.type_keys(keys)
            expected = {"index": int(index), "text": text, "selected": selected}
            state = eventually(lambda: session.inspect("state", ids[name]), expected)
            check(state == expected, f"typing {case!r}: {state}")
        # A paste selects nothing, even when it spells an entry.
        session.inspect("clipboard", "X AXIS FIRST")
        session.focus_and_select(ids["ComboBox2"])
        session.xdotool("key", "ctrl+v")
        pasted = {"index": -1, "text": "X AXIS FIRST", "selected": ""}
        state = eventually(lambda: session.inspect("state", ids["ComboBox2"]), pasted)
        check(state == pasted, f"pasted list text: {state}")
        check(session.close() == 0, "exit code after closing")

        # The entries and the button, on a fresh window.
        session.start()
        session.focus_and_select(ids["Edit2"])
        session.type_keys("3a6-1")  # the letter and the minus sign are refused
        text = lambda name: session.inspect("dump")["controls"][str(ids[name])]["text"]
        check(eventually(lambda: text("Edit2"), "361") == "361", "Edit2 took only the digits")
        session.inspect("clipboard", "$1F")
        session.focus_and_select(ids["Edit3"])
        session.xdotool("key", "ctrl+v")  # pasting is not filtered
        check(eventually(lambda: text("Edit3"), "$1F") == "$1F", "Edit3 took the pasted text")
        session.click(ids["Button1"])
        config = os.path.join(session.cwd, "config.eep")
        eventually(lambda: os.path.exists(config), True)
        with open(config, "rb") as written:
            check(written.read() == b":080000000101900190E09B80DA\r\n:00000001FF\r\n",
                  "config.eep after clamping X angle 361 and pasting $1F")
        controls = session.inspect("dump")["controls"]
        check(controls[str(ids["Edit2"])]["text"] == "360", "Edit2 clamped to 360")
        check(eventually(lambda: session.inspect("pixel", ids["Edit2"]), [255, 0, 0]) ==
              [255, 0, 0], "Edit2 is red")
        check(session.inspect("pixel", ids["Edit3"]) == [255, 255, 255], "Edit3 is white")
        memo = controls.get(str(ids["Memo1"]))
        check(memo is not None and not memo["visible"], "the line buffer exists, hidden")
        check(memo is not None and memo["text"] == INITIAL_FILE.decode().replace(
            "9B9B801F", "E09B80DA"), "the line buffer holds the two lines")

        # An error: the message box, and the window usable again after OK.
        session.focus_and_select(ids["Edit1"])
        session.type_keys("\b")
        check(eventually(lambda: text("Edit1"), "") == "", "Edit1 emptied")
        session.click(ids["Button1"])
        dialog = session.inspect("dialog")
        check(dialog is not None, "a message box")
        red, green, blue = dialog.pop("iconPixel") or (0, 0, 0)
        check(red > 150 and green < 100 and blue < 100, f"the stop icon: {red, green, blue}")
        ok = dialog.pop("okPoint")
        dialog.pop("buttonPoints")
        check(dialog == {"caption": "Vardel", "texts": ["'' ist kein gültiger Integerwert."],
                         "buttons": ["OK"], "ownerEnabled": False}, f"message box {dialog}")
        session.xdotool("mousemove", *ok, "click", "1")
        check(eventually(lambda: session.inspect("dialog", "now"), None) is None,
              "OK closes the message box")
        check(eventually(lambda: session.inspect("pixel", ids["Edit2"]), [255, 255, 255]) ==
              [255, 255, 255], "Edit2 back to the window colour on the next run")
        with open(config, "rb") as written:
            check(written.read().endswith(b"DA\r\n:00000001FF\r\n"), "config.eep unchanged")
        check(session.close() == 0, "exit code after an error")
    finally:
        session.finish()
    if failures:
        print(f"{len(failures)} checks failed at {dpi} dpi", file=sys.stderr)
        return 1
    print(f"Vardel.exe at {dpi} dpi: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
