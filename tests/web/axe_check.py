#!/usr/bin/env python3
"""axe-core's WCAG 2 A and AA rules on the real page in headless Chromium, in each state a user
can bring it to: as it opens, with a list dropped down, with an entry clamped and the preview
refusing, and with the error dialog open; and the board section refusing, at work with its log
open, showing what a board holds and a backup to restore chosen with its question, and in a
browser without Web Serial. Any violation fails.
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


# A backup kept in the browser's storage, of addresses 0 to 7 alone.
KEPT_BACKUP = ("localStorage.setItem('vardel.backup.2026-12-25_10-15-03_m328p_port.eep', "
               "':0800000001019001909B9B801F\\n:00000001FF\\n');")


def board_violations(page, axe_source):
    found = []
    browser = Browser(os.path.dirname(os.path.abspath(page)))
    try:
        browser.add_startup_script(STAND_IN + KEPT_BACKUP)
        browser.open(os.path.basename(page))
        # No part chosen: the buttons are off, and the section says why.
        browser.wait_for(lambda: browser.element("BoardStep").text)
        found += violations(browser, axe_source, "with the board section refusing")
        # A port where nothing answers: the run goes on for seconds.
        browser.script("const part = document.getElementById('BoardPart'); part.value = 'm328p';"
                       "part.dispatchEvent(new Event('change'));"
                       "document.getElementById('BoardLog').open = true;")
        browser.element("BoardRead").click()
        browser.wait_for(lambda: browser.script(
            "return document.getElementById('Board').hasAttribute('aria-busy')"))
        found += violations(browser, axe_source, "with the board at work and its log open")
        # What a write left, as the section draws it: the headline, the changes, the details
        # and the question after a refused boot loader.
        browser.script("""document.getElementById('BoardResult').innerHTML =
            '<p class="board-headline succeeded"><span class="mark" aria-hidden="true">\u2713' +
            '</span><span>Written and verified: 8 bytes in 4.7 s, 00:03:37</span></p>' +
            '<ul class="board-changes" aria-label="What it changed"><li>X-Axis: 2400 \u2192 ' +
            '400 steps</li></ul><p class="board-details">The board on the chosen port now ' +
            'holds:</p>';
            const question = document.getElementById('BoardQuestion');
            question.hidden = false;
            question.querySelector('p').textContent = 'Do you know that it writes EEPROM?';
            document.getElementById('BoardYes').textContent = 'It does: write through it';
            document.getElementById('BoardNo').textContent = 'It does not';
            document.querySelector('#RestoreList input').click();
            document.getElementById('RestoreResult').innerHTML =
                document.getElementById('BoardResult').innerHTML;
            const restoring = document.getElementById('RestoreQuestion');
            restoring.hidden = false;
            restoring.querySelector('p').textContent = 'Put back every address?';
            document.getElementById('RestoreYes').textContent = 'Restore every address';
            document.getElementById('RestoreNo').textContent = 'Do not restore';""")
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
