#!/usr/bin/env python3
"""From navigation to the first paint of vardel.html, against a bare page with one label, in one
headless Chromium, interleaved round by round, with the cache off. Prints the medians, their
ratio and the page's size.
Usage: startup-web.py PAGE.html [ROUNDS] (default 31)
"""
import gzip
import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "web"))
from browser import Browser  # noqa: E402

FIRST_PAINT = """
    const done = arguments[arguments.length - 1];
    const paint = () => performance.getEntriesByName('first-contentful-paint')[0];
    const wait = () => paint() ? done(paint().startTime) : setTimeout(wait, 10);
    wait();"""


def main(page, rounds="31"):
    folder = tempfile.mkdtemp(prefix="vardel-bench-web-")
    shutil.copy(page, os.path.join(folder, "vardel.html"))
    shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "bare.html"), folder)
    browser = Browser(folder)
    samples = {"vardel.html": [], "bare.html": []}
    try:
        browser.driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        for round_number in range(int(rounds) + 1):
            for name in samples:
                browser.driver.get(f"{browser.origin}/{name}")
                painted = browser.driver.execute_async_script(FIRST_PAINT)
                if round_number > 0:  # the first round warms the browser up
                    samples[name].append(painted)
    finally:
        browser.quit()
        shutil.rmtree(folder, ignore_errors=True)
    for name, values in samples.items():
        quartiles = statistics.quantiles(values, n=4)
        print(f"{name:12} first paint {statistics.median(values):6.1f} ms "
              f"(p25 {quartiles[0]:.1f}, p75 {quartiles[2]:.1f}, min {min(values):.1f})")
    ratio = statistics.median(samples["vardel.html"]) / statistics.median(samples["bare.html"])
    with open(page, "rb") as file:
        data = file.read()
    print(f"rounds: {rounds}\nfirst paint: vardel.html / bare page = {ratio:.3f}")
    print(f"vardel.html: {len(data)} bytes, {len(gzip.compress(data, 9))} bytes gzipped")


if __name__ == "__main__":
    main(*sys.argv[1:])
