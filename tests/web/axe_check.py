#!/usr/bin/env python3
"""axe-core's WCAG 2 A and AA rules on the real page in headless Chromium, in each state a user
can bring it to: as it opens, with a list dropped down, with an entry clamped and the preview
refusing, and with the error dialog open; and the board section refusing, at work with its log
open, showing what a board holds, and in a browser without Web Serial. Any violation fails.
Usage: axe_check.py PAGE.html AXE.min.js
"""
import os
import sys

from selenium.webdriver.common.keys import Keys

from board_checks import NO_SERIAL, STAND_IN
from browser import Browser


def violations(browser, axe_source, state):
    browser.script(axe_source)
    found = browser.driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        axe.run(document, {runOnly: {type: 'tag', values: ['wcag2a', 'wcag2aa']}})
            .then(result => done(result.violations.map(v =>
                v.id + ': ' + v.help + ' (' + v.nodes.map(n => n.target.join(' ')).join(', ') +
                ')')), error => done(['axe failed: ' + error]));""")
    for violation in found:
        print(f"FAIL: {state}: {violation}", file=sys.stderr)
    return found


def board_violations(page, axe_source):
    found = []
    browser = Browser(os.path.dirname(os.path.abspath(page)))
    try:
        browser.add_startup_script(STAND_IN)
        browser.open(os.path.basename(page))
        browser.element("BoardWrite").click()  # no part chosen
        browser.wait_for(lambda: browser.element("BoardResult").text)
        found += violations(browser, axe_source, "with the board section refusing")
        # A port where nothing answers: the run goes on for seconds.
        browser.script("const part = document.getElementById('BoardPart'); part.value = 'm328p';"
                       "part.dispatchEvent(new Event('change'));"
                       "document.getElementById('BoardLog').open = true;")
        browser.element("BoardRead").click()
        browser.wait_for(lambda: browser.script(
            "return document.getElementById('Board').hasAttribute('aria-busy')"))
        found += violations(browser, axe_source, "with the board at work and its log open")
        # What the board holds is shown as the file viewer shows a file.
        browser.script("""document.getElementById('BoardResult').replaceChildren(
            heading('The board now holds'), contentsOf({
                driver: {code: 0, name: 'bipolar    [L298]'}, homing: {code: 0, name: 'simultaneous'},
                resolution: {code: 1, name: '16 bit'}, x: {steps: 400, acceleration: 100},
                y: {steps: 400, acceleration: 100}, bytes: [1, 1, 144, 1, 144, 155, 155, 128]}));""")
        found += violations(browser, axe_source, "showing what the board holds")
    finally:
        browser.quit()
    browser = Browser(os.path.dirname(os.path.abspath(page)))
    try:
        browser.add_startup_script(NO_SERIAL)
        browser.open(os.path.basename(page))
        found += violations(browser, axe_source, "without Web Serial")
    finally:
        browser.quit()
    return found


def main(page, axe_path):
    with open(axe_path, encoding="utf-8") as axe:
        axe_source = axe.read()
    browser = Browser(os.path.dirname(os.path.abspath(page)))
    found = []
    try:
        browser.open(os.path.basename(page))
        found += violations(browser, axe_source, "as it opens")
        browser.element("ComboBox4-text").send_keys(Keys.ALT, Keys.ARROW_DOWN)
        found += violations(browser, axe_source, "with a list dropped down")
        browser.script("document.getElementById('Edit2').value = '361';"
                       "document.getElementById('Edit1').value = 'x';")
        browser.element("Button1").click()
        found += violations(browser, axe_source, "with the error dialog open")
        browser.element("ErrorOk").click()
        found += violations(browser, axe_source, "with an entry clamped and the preview refusing")
    finally:
        browser.quit()
    found += board_violations(page, axe_source)
    if found:
        return 1
    print("axe-core, WCAG 2 A and AA: no violations")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
