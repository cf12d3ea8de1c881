"""The page's board section in Chromium, against the simulated board (a real boot loader in
simavr, on a pseudo-terminal): a stand-in for navigator.serial, injected before the page's
scripts, carries the bytes, and this test moves them between it and the board's terminal.
"""
import os
import select
import subprocess
import termios
import time
import tty

# navigator.serial as the page uses it, recording what the page does with the port. Bytes the page
# writes wait in `outbox` until the test takes them; what the test gives is what the page reads.
STAND_IN = r"""
(() => {
    const state = {outbox: [], opened: 0, closed: 0, bauds: [], signals: [], requests: 0,
                   cancel: false, feed: null};
    class StandInPort {
        async open({baudRate}) {
            if (this.readable) {
                throw new DOMException("The port is already open.", "InvalidStateError");
            }
            state.opened++;
            state.bauds.push(baudRate);
            this.readable = new ReadableStream({start: (c) => { state.feed = c; }});
            this.writable = new WritableStream({write: (chunk) => { state.outbox.push(...chunk); }});
        }
        async setSignals(signals) { state.signals.push(signals); }
        async close() {
            if (this.readable.locked || this.writable.locked) {
                throw new DOMException("The port is locked.", "InvalidStateError");
            }
            state.closed++;
            this.readable = this.writable = null;
            state.feed = null;
        }
    }
    // Gives the page what the board said, and takes what the page wrote since: at once when
    // there is something, else within 20 ms.
    state.exchange = (bytes, done) => {
        if (bytes.length > 0) {
            state.feed?.enqueue(Uint8Array.from(bytes));
        }
        const take = () => done(state.outbox.splice(0));
        if (state.outbox.length > 0) {
            take();
        } else {
            state.waiting = take;
            setTimeout(() => { if (state.waiting === take) { state.waiting = null; take(); } }, 20);
        }
    };
    const push = state.outbox.push.bind(state.outbox);
    state.outbox.push = (...bytes) => {
        const n = push(...bytes);
        const waiting = state.waiting;
        state.waiting = null;
        waiting?.();
        return n;
    };
    window.__serial = state;
    Object.defineProperty(navigator, "serial", {configurable: true, value: {
        requestPort: async () => {
            state.requests++;
            if (state.cancel) {
                throw new DOMException("No port selected by the user.", "NotFoundError");
            }
            return new StandInPort();
        },
    }});
})();
"""

NO_SERIAL = "delete Navigator.prototype.serial;"
PATTERN = bytes((i * 7 + 3) & 0xFF for i in range(1024))
INITIAL = bytes.fromhex("01019001909B9B80")


class SimulatedBoard:
    """The native build's simulated board in a process of its own; a context manager that ends
    it, whatever the checks meanwhile did. Its flash below the boot loader holds FIRMWARE (then
    erased to the boot loader), which no run may change: stop() checks it byte for byte."""

    # The simulated board's firmware: a valid configuration image (not the EEPROM's), a pattern.
    FIRMWARE = bytes.fromhex("01320001909B9B86") + bytes((i * 13 + 11) & 0xFF
                                                         for i in range(8, 4096))

    @staticmethod
    def optiboot(program):
        """Optiboot 4.4, built beside the simulated board: it takes EEPROM pages for flash."""
        return os.path.join(os.path.dirname(program), "optiboot.hex")

    def __init__(self, program, boot_loader, work, eeprom):
        self.before, self.after = os.path.join(work, "before.bin"), os.path.join(work, "after.bin")
        self.flash = os.path.join(work, "flash.bin")
        with open(self.before, "wb") as out:
            out.write(eeprom)
        self.process = subprocess.Popen([program, boot_loader, "--eeprom", self.before, "--dump",
                                         self.after, "--flash-dump", self.flash],
                                        stdout=subprocess.PIPE, text=True)
        for line in self.process.stdout:
            if line.startswith("board: "):
                self.port = line[len("board: "):].strip()
                break
        self.fd = os.open(self.port, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        tty.setraw(self.fd, termios.TCSANOW)

    def __enter__(self):
        return self

    def __exit__(self, kind, *error):
        if self.process.poll() is None:
            if kind is None:
                self.stop()
            else:  # the error that ended the checks goes first
                self.end()

    def end(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        os.close(self.fd)
        self.process.stdout.close()

    def stop(self):
        """Ends the board; returns what its EEPROM holds. A flash below the boot loader that is
        not the firmware, byte for byte, is an AssertionError that says where it changed."""
        self.end()
        with open(self.flash, "rb") as dump:
            flash = dump.read()
        expected = self.FIRMWARE + b"\xff" * (len(flash) - len(self.FIRMWARE))
        changed = [i for i, (got, was) in enumerate(zip(flash, expected)) if got != was]
        if len(flash) < len(self.FIRMWARE) or changed:
            where = f"from address {changed[0]}" if changed else "no dump"
            raise AssertionError(f"the flash below the boot loader changed: {len(changed)} bytes "
                                 f"{where} (a dump of {len(flash)} bytes)")
        with open(self.after, "rb") as dump:
            return dump.read()


def busy(browser):
    return browser.script("return document.getElementById('Board').hasAttribute('aria-busy')")


def bridge(browser, fd, seconds=40):
    """Carries bytes between the stand-in port and the terminal (none: a board that says
    nothing) from the start of the run to its end; returns when it ended, or None."""
    browser.wait_for(lambda: busy(browser), 10)
    deadline = time.monotonic() + seconds
    answer = b""
    while time.monotonic() < deadline:
        written = browser.driver.execute_async_script(
            "window.__serial.exchange(arguments[0], arguments[1])", list(answer))
        answer = b""
        if written and fd is not None:
            os.write(fd, bytes(written))
        if fd is not None and select.select([fd], [], [], 0.005)[0]:
            time.sleep(0.002)  # the rest of the answer, at the board's baud rate
            answer = os.read(fd, 4096)
        if not answer and not written and not busy(browser):
            return time.monotonic()
    return None


def choose(browser, **values):
    for element_id, value in values.items():
        browser.script("const e = document.getElementById(arguments[0]); e.value = arguments[1];"
                       "e.dispatchEvent(new Event('change'));", element_id, value)


def section(browser):
    return browser.script("""
        const s = window.__serial;
        return {result: document.getElementById('BoardResult').innerText,
                progress: document.getElementById('BoardProgress').value,
                log: document.getElementById('BoardLog').querySelector('pre').textContent,
                opened: s.opened, closed: s.closed, requests: s.requests, bauds: s.bauds,
                signals: s.signals.length};""")


def check_board(browser, page_name, program, boot_loader, work, check, screenshot_dir=None):
    browser.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": STAND_IN})
    browser.open(page_name)
    choose(browser, BoardProgrammer="arduino", BoardPart="m328p", BoardBaud="57600")

    # A write of the form's settings: the image at 0 to 7, the rest of the EEPROM as it was.
    with SimulatedBoard(program, boot_loader, work, PATTERN) as board:
        browser.element("BoardWrite").click()
        ended = bridge(browser, board.fd)
        eeprom = board.stop()
    state = section(browser)
    check(ended is not None, "the write did not end")
    check(state["result"].startswith("The board now holds") and
          "01 01 90 01 90 9B 9B 80" in state["result"], f"after the write: {state['result']!r}")
    check(state["progress"] == 1, f"the progress after the write: {state['progress']}")
    check("avrdude done." in state["log"] and "Writing | " in state["log"],
          f"avrdude's messages: {state['log'][-200:]!r}")
    check(state["requests"] == 1 and state["opened"] >= 1 and state["closed"] == state["opened"],
          f"the port after the write: {state}")
    check(state["bauds"][0] == 57600 and state["signals"] > 0, f"the line: {state}")
    if screenshot_dir:
        browser.script("document.getElementById('Board').scrollIntoView()")
        browser.element("Board").screenshot(os.path.join(screenshot_dir, "screenshot-board.png"))
    check(eeprom[:8] == INITIAL, f"the EEPROM at 0 to 7: {eeprom[:8].hex()}")
    check(eeprom[8:] == PATTERN[8:], "a byte beyond address 7 changed")

    # A read of what a board holds.
    with SimulatedBoard(program, boot_loader, work,
                        bytes.fromhex("01320001909B9B86") + PATTERN[8:]) as board:
        browser.element("BoardRead").click()
        bridge(browser, board.fd)
        eeprom = board.stop()
    state = section(browser)
    check(state["result"].startswith("The board holds") and "12800 steps" in state["result"] and
          "X axis first" in state["result"], f"the read: {state['result']!r}")
    check(state["closed"] == state["opened"], f"the port after the read: {state}")
    check(eeprom[:8] == bytes.fromhex("01320001909B9B86"), "the read changed the board")

    # A board that does not answer: given up, the port closed again.
    started = time.monotonic()
    browser.element("BoardRead").click()
    ended = bridge(browser, None)
    state = section(browser)
    check(ended is not None and "does not answer" in state["result"],
          f"a silent board: {state['result']!r}")
    check(state["closed"] == state["opened"], f"the port after a silent board: {state}")
    print(f"a silent board was given up after {time.monotonic() - started:.1f} s")

    # Settings the window refuses: its message, and no port is asked for.
    requests = state["requests"]
    browser.script("const e = document.getElementById('Edit1'); e.value = 'abc';"
                   "e.dispatchEvent(new Event('input', {bubbles: true}));")
    browser.element("BoardWrite").click()
    state = section(browser)
    check(state["result"] == "'abc' ist kein gültiger Integerwert." and
          state["requests"] == requests, f"refused settings: {state}")

    # No port chosen in the browser's chooser: nothing happens.
    browser.script("window.__serial.cancel = true")
    browser.element("BoardRead").click()
    time.sleep(0.3)
    after = section(browser)
    check(after["result"] == state["result"] and after["opened"] == state["opened"],
          f"no port chosen: {after}")

    # The choices are remembered; nothing of the form is.
    browser.open(page_name)
    choices = browser.script("return ['BoardProgrammer', 'BoardPart', 'BoardBaud'].map("
                             "(id) => document.getElementById(id).value)")
    check(choices == ["arduino", "m328p", "57600"], f"the choices after a reload: {choices}")
    check(browser.element("Edit1").get_attribute("value") == "0", "the form was kept")


def check_without_serial(browser, page_name, check):
    """A browser without Web Serial: the section says so and shows the command line. Chromium
    has Web Serial, and is made to lack it; WebKit has none."""
    if browser.engine == "chromium":
        browser.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                       {"source": NO_SERIAL})
    browser.open(page_name)
    choose(browser, BoardProgrammer="stk500v2", BoardPart="m2560", BoardBaud="115200")
    command = browser.element("BoardCommand").text
    check(not browser.script("return document.getElementById('BoardNoSerial').hidden") and
          browser.script("return document.getElementById('BoardWrite').disabled"),
          "the section without Web Serial")
    expected = ("vardel-eep write --driver 'bipolar    [L298]' --homing simultaneous "
                "--resolution '16 bit' --x-full-step 1.8 --x-mode 'half step' "
                "--x-revolutions 0 --x-angle 360 --x-acceleration 100 --y-full-step 1.8 "
                "--y-mode 'half step' --y-revolutions 0 --y-angle 360 --y-acceleration 100 "
                "--programmer stk500v2 --port PORT --part m2560 --baud 115200")
    check(command == expected, f"the command line: {command!r}")
