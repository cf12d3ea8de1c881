#!/usr/bin/env python3
"""The real page, build-web/vardel.html, in headless Chromium, used as a person would.

The expectations come from the one form description, ui/Unit1.ui, the list typing table the other
editions are typed with, the downloaded file as real HEX loaders read it (LOADER_TESTS, the
native build's loader suite, on that file) and what `vardel-eep show` says of the same files.
The board section writes and reads the simulated board (SIMULATED_BOARD with BOOT_LOADER).
With --webkit the same suite runs in WebKitGTK instead, as far as its driver reaches: there the
board section shows its text for browsers without Web Serial, a paste is the input event a
paste makes, and the download is what the page hands to the browser. With --firefox the board
section's checks and the layout run in Firefox ESR, the second engine with Web Serial, and the
page opened from disk gets Firefox's own port prompt.
Usage: page_e2e.py [--webkit | --firefox] PAGE.html FORM.ui TYPING.tsv LOADER_TESTS VARDEL_EEP
                   SIMULATED_BOARD BOOT_LOADER [SCREENSHOT.png]
"""
import faulthandler
import os
import subprocess
import sys
import tempfile
import time

from selenium.webdriver.common.keys import Keys

from board_checks import check_board, check_port_prompt_from_disk, check_without_serial
from browser import Browser, FirefoxBrowser, WebKitBrowser

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ui"))
from UiForm import read_form  # noqa: E402

failures = []
KEYS = {"\b": Keys.BACKSPACE, "\x7f": Keys.DELETE, "\n": Keys.RETURN}
CLAMPED_FILE = b":080000000101900190E09B80DA\r\n:00000001FF\r\n"


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def text_field(name):
    """The id of the element that takes a control's text: a list's field sits inside it."""
    return name + "-text" if name.startswith("ComboBox") else name


def control_of(browser):
    """The control that has the focus, by its form name."""
    return browser.script("const e = document.activeElement;"
                          "return (e.closest('.combo') || e).id;")


def focus_and_select(browser, name):
    browser.script("const e = document.getElementById(arguments[0]); e.focus(); e.select();",
                   text_field(name))


def list_state(browser, name):
    """What a screen reader sees of a list: the selected entry's index, the text and the part of
    it that is selected."""
    return browser.script("""
        const root = document.getElementById(arguments[0]);
        const input = root.querySelector('input');
        const options = [...root.querySelectorAll('[role=option]')];
        return {index: options.findIndex(o => o.getAttribute('aria-selected') === 'true'),
                text: input.value,
                selected: input.value.substring(input.selectionStart, input.selectionEnd)};""",
                          name)


def paste(browser, name, text):
    """A paste through the real clipboard: the text goes on it, then Ctrl+V. WebKit's driver
    reaches no clipboard: there the text arrives as a paste brings it, with its input events."""
    if browser.engine == "webkit":
        focus_and_select(browser, name)
        browser.script("""
            const e = document.getElementById(arguments[0]);
            const paste = {inputType: 'insertFromPaste', data: arguments[1], bubbles: true,
                           cancelable: true};
            if (e.dispatchEvent(new InputEvent('beforeinput', paste))) {
                e.value = arguments[1];
                e.dispatchEvent(new InputEvent('input', paste));
            }""", text_field(name), text)
        return
    browser.driver.execute_async_script(
        "navigator.clipboard.writeText(arguments[0]).then(arguments[1], arguments[1]);", text)
    focus_and_select(browser, name)
    for kind in ("rawKeyDown", "keyUp"):
        browser.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
            "type": kind, "key": "v", "code": "KeyV", "windowsVirtualKeyCode": 86,
            "modifiers": 2, "commands": ["paste"] if kind == "rawKeyDown" else []})


def check_layout(browser, form, scale):
    check(browser.script("return window.devicePixelRatio") == scale, f"device scale {scale}")
    origin = browser.script("return document.getElementById('TForm1').getBoundingClientRect()"
                            ".toJSON()")
    check([origin["width"], origin["height"]] == [form.width, form.height],
          f"the form is {origin['width']} x {origin['height']} at scale {scale}")
    for control in form.controls.values():
        if not control.visible:
            check(browser.script("return document.getElementById(arguments[0])",
                                 control.name) is None, f"{control.name} is on the page")
            continue
        rect = browser.script("const r = document.getElementById(arguments[0])"
                              ".getBoundingClientRect(); return [r.x, r.y, r.width, r.height];",
                              control.name)
        # Layout at a fractional device scale leaves a few millionths of a pixel.
        rect = [round(value, 2) for value in rect]
        place = [round(rect[0] - origin["x"], 2), round(rect[1] - origin["y"], 2)]
        left, top, width, height = control.bounds
        check(place == [left, top], f"{control.name} at {place} at scale {scale}")
        if control.kind == "Label":
            check(rect[2] >= width and rect[3] == height,
                  f"{control.name} is {rect[2:]}, at least {[width, height]} at scale {scale}")
        else:
            check(rect[2:] == [width, height], f"{control.name} is {rect[2:]} at scale {scale}")


def check_names_and_order(browser, form):
    focus = browser.script("return document.activeElement.id")
    check(focus == text_field(form.tab_order[0]), f"the focus starts on {focus}")
    for control in form.controls.values():
        if control.accessible_name:
            name = browser.element(text_field(control.name)).accessible_name
            check(name == control.accessible_name, f"{control.name} is called {name!r}")
    expected = [name for name in form.tab_order if form.controls[name].visible]
    order = [control_of(browser)]
    body = browser.driver.switch_to.active_element
    for _ in expected[1:]:
        body.send_keys(Keys.TAB)
        body = browser.driver.switch_to.active_element
        order.append(control_of(browser))
        # Entering a list or an entry with the keyboard selects its whole text.
        selection = browser.script("const e = document.activeElement; return e.tagName ==="
                                   " 'INPUT' ? [e.selectionStart, e.selectionEnd, e.value.length]"
                                   " : null")
        check(selection is None or selection == [0, selection[2], selection[2]],
              f"{order[-1]} entered by Tab selects {selection}")
    check(order == expected, f"tab order {order}")

    # A click into the field that has the focus already, then leaving it and coming back with
    # the keyboard: the keyboard's return selects the whole text again.
    browser.element("Edit1").click()
    browser.element("Edit1").click()
    body = browser.driver.switch_to.active_element
    body.send_keys(Keys.TAB)
    browser.driver.switch_to.active_element.send_keys(Keys.SHIFT, Keys.TAB)
    selection = browser.script("const e = document.activeElement;"
                               "return [e.id, e.selectionStart, e.selectionEnd, e.value.length]")
    check(selection[0] == "Edit1" and selection[1:] == [0, selection[3], selection[3]],
          f"Shift+Tab back after two clicks selects {selection}")


def check_typing(browser, typing_path):
    with open(typing_path, encoding="utf-8") as table:
        rows = [line.rstrip("\n").split("\t") for line in table if not line.startswith("#")]
    for case, name, keys, index, text, selected in rows:
        keys = keys.replace("\\b", "\b").replace("\\x7f", "\x7f").replace("\\n", "\n")
        focus_and_select(browser, name)
        field = browser.driver.switch_to.active_element
        for key in keys:
            field.send_keys(KEYS.get(key, key))
        state = list_state(browser, name)
        expected = {"index": int(index), "text": text, "selected": selected}
        check(state == expected, f"typing {case!r}: {state}")
        browser.open()  # each case on a fresh page


def check_entries_and_button(browser, loader_tests):
    focus_and_select(browser, "Edit2")
    browser.driver.switch_to.active_element.send_keys("3a6-1")  # the letter and minus refused
    check(browser.element("Edit2").get_attribute("value") == "361", "Edit2 took only digits")
    for pasted in (" 42", "-5", "abc", "$1F"):  # a paste is not filtered
        paste(browser, "Edit3", pasted)
        value = browser.wait_for(
            lambda: browser.element("Edit3").get_attribute("value") == pasted and pasted)
        check(value == pasted, f"Edit3 after pasting {pasted!r}: "
                               f"{browser.element('Edit3').get_attribute('value')!r}")
    # Enter and Esc press nothing.
    browser.driver.switch_to.active_element.send_keys(Keys.RETURN, Keys.ESCAPE)
    check(browser.downloaded("config.eep", 1) is None, "Enter or Esc pressed the button")

    browser.element("Button1").click()
    downloaded = browser.downloaded("config.eep")
    check(downloaded is not None, "config.eep downloaded")
    if downloaded:
        with open(downloaded, "rb") as file:
            check(file.read() == CLAMPED_FILE, "config.eep after clamping 361 and pasting $1F")
        loaders = subprocess.run([loader_tests, "--gtest_filter=Made/*"], capture_output=True,
                                 env=dict(os.environ, VARDEL_LOADER_FILE=downloaded,
                                          VARDEL_LOADER_IMAGE="0101900190E09B80"))
        output = loaders.stdout.decode()
        check(loaders.returncode == 0 and "[  PASSED  ] 3 tests" in output,
              "objcopy, srec_cat and avrdude load the download: " + output[-400:])
        os.remove(downloaded)
    check(browser.element("Edit2").get_attribute("value") == "360", "Edit2 clamped to 360")
    colour = "return getComputedStyle(document.getElementById(arguments[0])).backgroundColor"
    check(browser.script(colour, "Edit2") == "rgb(255, 0, 0)", "Edit2 is pure red")
    check(browser.script(colour, "Edit3") != "rgb(255, 0, 0)", "Edit3 is not red")
    return colour


def check_error_dialog(browser, colour, screenshot_dir):
    paste(browser, "Edit5", "999")
    focus_and_select(browser, "Edit1")
    browser.driver.switch_to.active_element.send_keys(Keys.BACKSPACE)
    browser.element("Button1").click()
    dialog = browser.script("""
        const d = document.getElementById('ErrorDialog');
        return {open: d.open, modal: d.matches(':modal'),
                caption: document.getElementById('ErrorCaption').textContent,
                text: document.getElementById('ErrorText').textContent,
                stop: d.querySelector('svg.stop circle').getAttribute('fill'),
                buttons: [...d.querySelectorAll('button')].map(b => b.textContent)};""")
    check(dialog == {"open": True, "modal": True, "caption": "Vardel",
                     "text": "'' ist kein gültiger Integerwert.", "stop": "#d00000",
                     "buttons": ["OK"]}, f"the error dialog: {dialog}")
    if screenshot_dir:
        browser.driver.save_screenshot(os.path.join(screenshot_dir, "web-dialog.png"))
    check(browser.script(colour, "Edit2") != "rgb(255, 0, 0)",
          "Edit2 is back to normal on the next run")
    # The clamp made before the error stays.
    check(browser.element("Edit5").get_attribute("value") == "360" and
          browser.script(colour, "Edit5") == "rgb(255, 0, 0)", "Edit5 clamped before the error")
    browser.element("ErrorOk").click()
    check(not browser.script("return document.getElementById('ErrorDialog').open"),
          "OK closes the dialog")
    check(browser.script("return document.getElementById('TForm1')"
                         ".contains(document.activeElement)"), "the focus is back in the form")
    check(browser.downloaded("config.eep", 1) is None, "nothing downloaded after the error")


def check_preview(browser):
    preview = lambda: browser.element("Preview").text  # noqa: E731
    # Rebuilt on every keystroke, the preview is not read out; a refusal is, once.
    announced = lambda: browser.script(  # noqa: E731
        "return document.getElementById('PreviewRefusal').textContent")
    live = browser.script("return [...document.querySelectorAll('[aria-live]')].map(e => e.id)")
    check(live == ["PreviewRefusal", "FileView", "BoardResult", "RestoreNote", "RestoreResult",
                   "RunStatus"],
          f"live regions {live}")
    check("400 steps, acceleration 100 (stored 9B)" in preview(), f"preview at start {preview()}")
    check(":0800000001019001909B9B801F" in preview(), "the data line in the preview")
    focus_and_select(browser, "Edit6")
    browser.driver.switch_to.active_element.send_keys("500")
    check("acceleration 220 (stored 23)" in preview(), f"preview of a clamp: {preview()}")
    check(browser.element("Edit6").get_attribute("value") == "500", "the preview clamped Edit6")
    colour = "return getComputedStyle(document.getElementById('Edit6')).backgroundColor"
    check(browser.script(colour) != "rgb(255, 0, 0)", "the preview coloured Edit6")
    paste(browser, "Edit1", "abc")
    browser.wait_for(lambda: "abc" in preview())
    check(preview() == "'abc' ist kein gültiger Integerwert.", f"preview refused: {preview()}")
    check(announced() == "'abc' ist kein gültiger Integerwert.", f"announced {announced()!r}")
    focus_and_select(browser, "ComboBox1")
    browser.driver.switch_to.active_element.send_keys("stp")
    paste(browser, "Edit1", "3")
    check("STP/DIR [A4988] (code 2)" in preview(), f"preview after choosing a driver {preview()}")
    # 3 revolutions and 360 degrees at 1.8 degrees, half step.
    check("1600 steps, acceleration 100" in preview(), f"preview of the revolutions {preview()}")
    check(announced() == "", f"announced after the refusal ended: {announced()!r}")


def show_file(browser, path):
    """A file chosen with "Show a file…", as the file chooser hands it over."""
    previous = browser.element("FileView").text
    browser.element("FileInput").send_keys(path)
    return browser.wait_for(lambda: browser.element("FileView").text != previous and
                            browser.element("FileView").text)


def drop_file(browser, path):
    """A file dragged onto the panel and dropped there."""
    x, y = browser.script("const r = document.getElementById('Panel').getBoundingClientRect();"
                          "return [r.x + 20, r.y + 20];")
    data = {"items": [], "files": [path], "dragOperationsMask": 1}
    for kind in ("dragEnter", "dragOver", "drop"):
        browser.driver.execute_cdp_cmd("Input.dispatchDragEvent",
                                       {"type": kind, "x": x, "y": y, "data": data})
    return browser.wait_for(lambda: browser.element("FileView").text)


def check_files(browser, vardel_eep, work):
    dropped = os.path.join(work, "config.eep")
    with open(dropped, "wb") as file:
        file.write(CLAMPED_FILE)
    if browser.engine == "chromium":  # only Chromium's driver drags files
        view = drop_file(browser, dropped)
        check("400 steps, acceleration 31 (stored E0)" in view, f"the dropped file shows {view}")
        check(browser.script("return location.href") == browser.page_url,
              "the drop left the page")

    # A whole EEPROM read back, as avrdude writes it: 32 bytes a record, the image first.
    image = bytes.fromhex("01320001909B9B86") + b"\xFF" * (1024 - 8)
    lines = []
    for address in range(0, 1024, 32):
        record = bytes([32, address >> 8, address & 0xFF, 0]) + image[address:address + 32]
        lines.append(":" + record.hex().upper() + "%02X" % (-sum(record) & 0xFF))
    readback = os.path.join(work, "board.hex")
    with open(readback, "w", newline="") as file:
        file.write("\n".join(lines + [":00000001FF"]) + "\n")
    view = show_file(browser, readback)
    for expected in ("board.hex", "STP/DIR [A4988] (code 2)", "X axis first (code 1)",
                     "16 bit (code 1)", "12800 steps, acceleration 100 (stored 9B)",
                     "01 32 00 01 90 9B 9B 86"):
        check(expected in view, f"the read-back shows {expected!r}: {view}")

    malformed = os.path.join(work, "broken.eep")
    with open(malformed, "w", newline="") as file:
        file.write(":0800000001019001909B9B801F\r\n:00000001FE\r\n")
    view = show_file(browser, malformed)
    shown = subprocess.run([vardel_eep, "show", malformed], capture_output=True, text=True)
    expected = shown.stderr.strip().replace("vardel-eep: ", "", 1).replace(malformed,
                                                                           "broken.eep")
    check(shown.returncode == 1 and view == expected,
          f"the malformed file: {view!r}, vardel-eep says {expected!r}")

    if browser.engine == "chromium":
        check_file_races(browser, work)

    large = os.path.join(work, "large.hex")
    with open(large, "wb") as file:
        file.truncate(1024 * 1024 + 1)
    view = show_file(browser, large)
    check(view.startswith("large.hex: the file is larger than 1 MiB"), f"a large file: {view}")


def check_core_failure(page, work):
    """A page whose core cannot start (here: its script altered, so that the policy blocks it)
    says so, and its buttons are off."""
    with open(page, encoding="utf-8") as original:
        text = original.read()
    broken = os.path.join(work, "broken.html")
    with open(broken, "w", encoding="utf-8") as out:
        out.write(text.replace("var createVardelCore", "var  createVardelCore", 1))
    browser = Browser(work)
    try:
        browser.page_url = f"{browser.origin}/broken.html"
        browser.driver.get(browser.page_url)
        state = browser.wait_for(lambda: browser.script(
            "return document.body.dataset.ready === 'failed' && {"
            "preview: document.getElementById('Preview').textContent,"
            "buttons: ['Button1', 'OpenFile', 'BoardWrite', 'BoardRead'].every("
            "    (id) => document.getElementById(id).disabled)}"))
        check(bool(state) and state["preview"].startswith(
            "The page cannot work: its core did not start") and state["buttons"],
            f"a page without its core: {state}")
    finally:
        browser.quit()


def check_file_races(browser, work):
    """Files dropped in quick succession, and one whose read fails."""
    # Two files in quick succession: the one given last is shown, though the first takes longer
    # to read.
    slow, fast = os.path.join(work, "slow.eep"), os.path.join(work, "fast.eep")
    for path in (slow, fast):
        with open(path, "wb") as file:
            file.write(CLAMPED_FILE)
    browser.script("""
        const read = File.prototype.arrayBuffer;
        File.prototype.arrayBuffer = function () {
            if (this.name === 'unreadable.eep') {
                return Promise.reject(new DOMException('the file was moved', 'NotReadableError'));
            }
            const bytes = read.call(this);
            return this.name !== 'slow.eep' ? bytes
                : bytes.then((b) => new Promise((done) => setTimeout(() => done(b), 500)));
        };""")
    drop_file(browser, slow)
    drop_file(browser, fast)
    browser.wait_for(lambda: "fast.eep" in browser.element("FileView").text)
    time.sleep(1)  # the slow read has ended by now
    view = browser.element("FileView").text
    check(view.startswith("fast.eep"), f"after two quick drops: {view[:40]!r}")

    unreadable = os.path.join(work, "unreadable.eep")
    with open(unreadable, "wb") as file:
        file.write(CLAMPED_FILE)
    drop_file(browser, unreadable)
    view = browser.wait_for(lambda: "unreadable" in browser.element("FileView").text and
                            browser.element("FileView").text)
    check(view == "unreadable.eep: the file cannot be read: the file was moved",
          f"a file that cannot be read: {view!r}")


def check_form_and_files(browser, page, form, typing_path, loader_tests, vardel_eep, work,
                         screenshot):
    """Everything but the board, on a page opened at scale 1."""
    if browser.engine == "chromium":
        browser.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": browser.origin,
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
    check_typing(browser, typing_path)
    colour = check_entries_and_button(browser, loader_tests)
    check_error_dialog(browser, colour, os.path.dirname(screenshot or "") or None)
    browser.open(os.path.basename(page))
    check_preview(browser)
    check_files(browser, vardel_eep, work)


def main_chromium(page, form, typing_path, loader_tests, vardel_eep, simulated_board, boot_loader,
                  work, screenshot):
    page_dir = os.path.dirname(os.path.abspath(page))
    for scale in (1, 1.25):
        browser = Browser(page_dir, scale)
        try:
            # The second run opens the page from disk, as a user may.
            browser.open(os.path.basename(page), from_disk=scale != 1)
            if screenshot and scale == 1:
                browser.driver.save_screenshot(screenshot)
            check_layout(browser, form, scale)
            check_names_and_order(browser, form)
            if scale == 1:
                check_form_and_files(browser, page, form, typing_path, loader_tests, vardel_eep,
                                     work, screenshot)
            requests = [url for url in browser.network_requests() if url != browser.page_url]
            check(requests == [], f"network requests at scale {scale}: {requests}")
            errors = browser.console_errors()
            check(errors == [], f"console errors: {errors}")
        finally:
            browser.quit()
    for board_check in (lambda b: check_board(b, os.path.basename(page), simulated_board,
                                              boot_loader, work, check,
                                              os.path.dirname(screenshot or "") or None),
                        lambda b: check_without_serial(b, os.path.basename(page), check)):
        browser = Browser(page_dir)
        try:
            board_check(browser)
        finally:
            browser.quit()
    check_core_failure(page, work)


def main_webkit(page, form, typing_path, loader_tests, vardel_eep, work):
    browser = WebKitBrowser(os.path.dirname(os.path.abspath(page)))
    try:
        browser.open(os.path.basename(page))
        check_layout(browser, form, 1)
        check_names_and_order(browser, form)
        check_form_and_files(browser, page, form, typing_path, loader_tests, vardel_eep, work,
                             None)
        browser.open(os.path.basename(page))
        check_without_serial(browser, os.path.basename(page), check)
    finally:
        browser.quit()


def main_firefox(page, form, simulated_board, boot_loader, work):
    page_dir, page_name = os.path.dirname(os.path.abspath(page)), os.path.basename(page)
    browser = FirefoxBrowser(page_dir)
    try:
        browser.open(page_name)
        check_layout(browser, form, 1)
        check_board(browser, page_name, simulated_board, boot_loader, work, check)
    finally:
        browser.quit()
    browser = FirefoxBrowser(page_dir)
    try:
        check_without_serial(browser, page_name, check)
    finally:
        browser.quit()
    browser = FirefoxBrowser(page_dir, system_access=True)
    try:
        check_port_prompt_from_disk(browser, page_name, check)
    finally:
        browser.quit()


def main(*arguments):
    # A test that hangs shows where, before its time limit ends it.
    faulthandler.dump_traceback_later(420, exit=True)
    engine = {"--webkit": "WebKitGTK", "--firefox": "Firefox"}.get(arguments[0], "Chromium")
    (page, form_path, typing_path, loader_tests, vardel_eep, simulated_board, boot_loader,
     *screenshot) = arguments[1:] if engine != "Chromium" else arguments
    form = read_form(form_path)
    work = tempfile.mkdtemp(prefix="vardel-web-")
    if engine == "WebKitGTK":
        main_webkit(page, form, typing_path, loader_tests, vardel_eep, work)
    elif engine == "Firefox":
        main_firefox(page, form, simulated_board, boot_loader, work)
    else:
        main_chromium(page, form, typing_path, loader_tests, vardel_eep, simulated_board,
                      boot_loader, work, screenshot[0] if screenshot else None)
    # One offline file, the board's avrdude inside.
    check(os.path.getsize(page) <= 1_000_000, f"the page is {os.path.getsize(page)} bytes")
    if failures:
        print(f"{len(failures)} checks of the page in {engine} failed", file=sys.stderr)
        return 1
    print(f"the page in {engine}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
