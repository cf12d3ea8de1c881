#!/usr/bin/env python3
"""A write on the simulated board from the page in Chromium (its one session: the whole EEPROM
read, the backup kept, addresses 0 to 7 written, verified and the whole EEPROM read back), against
the native avrdude moving the same bytes in one run, interleaved round by round, one board each
round. The page
reaches the board through the tests' stand-in for Web Serial, whose bytes this script carries to
the board's terminal (tests/web/board_checks.py): that carrying is part of the page's figure.
Usage: board-write-web.py PAGE.html SIMULATED_BOARD BOOT_LOADER [ROUNDS] (default 7)
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "web"))
from board_checks import PATTERN, STAND_IN, SimulatedBoard, bridge, choose  # noqa: E402
from browser import Browser  # noqa: E402


def main(page, program, boot_loader, rounds="7"):
    work = tempfile.mkdtemp(prefix="vardel-bench-board-")
    browser = Browser(os.path.dirname(os.path.abspath(page)))
    samples = {"page": [], "avrdude": []}
    try:
        browser.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                       {"source": STAND_IN})
        browser.open(os.path.basename(page))
        choose(browser, BoardProgrammer="arduino", BoardPart="m328p", BoardBaud="57600")
        for round_number in range(int(rounds) + 1):
            with SimulatedBoard(program, boot_loader, work, PATTERN) as board:
                started = time.monotonic()
                browser.element("BoardWrite").click()
                ended = bridge(browser, board)
                page_time = (ended - started) * 1000 if ended else None
            with SimulatedBoard(program, boot_loader, work, PATTERN) as board:
                started = time.monotonic()
                subprocess.run(["avrdude", "-c", "arduino", "-p", "m328p", "-P", board.port,
                                "-b", "57600", "-x", "attempts=2", "-D", "-U", "eeprom:r:-:i",
                                "-U", "eeprom:w:0x01,0x01,0x90,0x01,0x90,0x9B,0x9B,0x80:m", "-U",
                                "eeprom:r:-:i"], capture_output=True, check=True)
                native_time = (time.monotonic() - started) * 1000
            if round_number > 0 and page_time:  # the first round compiles the page's avrdude
                samples["page"].append(page_time)
                samples["avrdude"].append(native_time)
    finally:
        browser.quit()
    for name, values in samples.items():
        print(f"{name:8} read, write, read-back {statistics.median(values):7.0f} ms "
              f"(min {min(values):.0f}, max {max(values):.0f})")
    ratio = statistics.median(samples["page"]) / statistics.median(samples["avrdude"])
    print(f"rounds: {len(samples['page'])}\nthe page / native avrdude = {ratio:.2f}")


if __name__ == "__main__":
    main(*sys.argv[1:])
