#!/usr/bin/env python3
"""From navigation to the first paint of vardel.html (and of any other pages given, say an earlier
build of it), against a bare page with one label, in one headless Chromium, interleaved in a new
order each round, with the cache off. Each page is opened from a blank page, as a user opens it:
the page before it would slow it down while it is torn down. Prints the medians, their ratios to
the bare page and the pages' sizes; only pages measured in the same run compare well.
Usage: startup-web.py [--rounds N] PAGE.html [OTHER.html ...]
"""
import argparse
import gzip
import os
import random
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
BARE = "bare.html"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=31)
    parser.add_argument("pages", nargs="+")
    arguments = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="vardel-bench-web-")
    names = [f"page{number}.html" for number in range(len(arguments.pages))] + [BARE]
    for name, page in zip(names, arguments.pages):
        shutil.copy(page, os.path.join(folder, name))
    shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), BARE), folder)
    browser = Browser(folder)
    samples = {name: [] for name in names}
    order = random.Random(1)
    try:
        browser.driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        for round_number in range(arguments.rounds + 1):
            for name in order.sample(names, len(names)):
                browser.driver.get("about:blank")
                browser.driver.get(f"{browser.origin}/{name}")
                painted = browser.driver.execute_async_script(FIRST_PAINT)
                if round_number > 0:  # the first round warms the browser up
                    samples[name].append(painted)
    finally:
        browser.quit()
        shutil.rmtree(folder, ignore_errors=True)
    bare = statistics.median(samples[BARE])
    print(f"rounds: {arguments.rounds}")
    for name, page in zip(names, arguments.pages + ["bare page, one label"]):
        values = samples[name]
        quartiles = statistics.quantiles(values, n=4)
        line = (f"{page}: first paint {statistics.median(values):.1f} ms (p25 {quartiles[0]:.1f}, "
                f"p75 {quartiles[2]:.1f}), {statistics.median(values) / bare:.2f} x the bare page")
        if name != BARE:
            with open(page, "rb") as file:
                data = file.read()
            line += f", {len(data)} bytes, {len(gzip.compress(data, 9))} gzipped"
        print(line)


if __name__ == "__main__":
    main()
