"""The page's board section in Chromium and in Firefox, against the simulated board (a real boot
loader in simavr, on a pseudo-terminal): a stand-in for navigator.serial, injected before the
page's scripts, carries the bytes, and this test moves them between it and the board's terminal.
"""
import os
import re
import select
import subprocess
import termios
import time
import tty

from selenium.webdriver.common.by import By

# navigator.serial as the page uses it, recording what the page does with the port: one port, the
# same object for every request, as a browser gives for the same device. Bytes the page writes
# wait in `outbox` until the test takes them; what the test gives is what the page reads. The test
# can hold the port chooser open (holdRequest, then choose()), hold the page's writes
# (holdWrites, then releaseWrites()), fail the reading once the page wrote so many bytes more
# (failAfter: a read error the port recovers from, or NetworkError, the device unplugged), and
# crash the page's avrdude from inside at its next message after the next write (crash).
STAND_IN = r"""
(() => {
    const state = {outbox: [], opened: 0, closed: 0, bauds: [], signals: [], requests: 0,
                   cancel: false, feed: null, holdRequest: false, holdWrites: false,
                   heldWrites: [], failAfter: null, lost: false,
                   afterClose: [], crash: null};
    const lostError = () => new DOMException("The device has been lost.", "NetworkError");
    class StandInPort {
        constructor() {
            this.readable = this.writable = null;
        }
        async open({baudRate}) {
            if (state.lost) {
                throw lostError();
            }
            if (this.readable) {
                throw new DOMException("The port is already open.", "InvalidStateError");
            }
            state.opened++;
            state.bauds.push(baudRate);
            this.freshReadable();
            this.writable = new WritableStream({
                start: (c) => { this.writing = c; },
                write: (chunk) => {
                    state.outbox.push(...chunk);
                    if (state.failAfter && (state.failAfter.bytes -= chunk.length) <= 0) {
                        const {name, message} = state.failAfter;
                        state.failAfter = null;
                        setTimeout(() => this.fail(name, message), 0);
                    }
                    if (state.crash === "armed") {
                        state.crash = "now";
                    }
                    if (state.holdWrites) {
                        return new Promise((done) => state.heldWrites.push(done));
                    }
                }});
        }
        freshReadable() {
            this.readable = new ReadableStream({start: (c) => { state.feed = c; }});
        }
        // What Web Serial does on a read error: the stream errors; after one the port recovers
        // from, port.readable is a new stream; after the device is lost, there is none.
        fail(name, message) {
            const error = new DOMException(message, name);
            state.feed.error(error);
            if (name === "NetworkError") {
                state.lost = true;
                this.writing.error(error);
                this.readable = this.writable = null;
                state.feed = null;
            } else {
                this.freshReadable();
            }
        }
        async setSignals(signals) {
            if (!this.readable && !state.lost) {
                state.afterClose.push("setSignals");
                throw new DOMException("The port is closed.", "InvalidStateError");
            }
            if (state.lost) {
                throw lostError();
            }
            state.signals.push(signals);
        }
        async close() {
            if (this.readable?.locked || this.writable?.locked) {
                throw new DOMException("The port is locked.", "InvalidStateError");
            }
            if (!this.readable && !state.lost) {
                state.afterClose.push("close");
                throw new DOMException("The port is already closed.", "InvalidStateError");
            }
            state.closed++;
            this.readable = this.writable = null;
            state.feed = null;
        }
    }
    const port = new StandInPort();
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
    state.releaseWrites = () => state.heldWrites.splice(0).forEach((done) => done());
    state.plugIn = () => { state.lost = false; };
    const chosen = [];
    state.choose = () => chosen.splice(0).forEach((done) => done(port));
    window.__serial = state;
    Object.defineProperty(navigator, "serial", {configurable: true, value: {
        requestPort: async () => {
            state.requests++;
            if (state.cancel) {
                throw new DOMException("No port selected by the user.", "NotFoundError");
            }
            return state.holdRequest ? new Promise((done) => chosen.push(done)) : port;
        },
    }});
    // The page's avrdude, made to crash on demand: its next message, once armed and the page has
    // written, throws out of the module as a trap in its code does.
    let create;
    const crashing = (imports) => ({...imports, a: Object.fromEntries(Object.entries(imports.a)
        .map(([key, call]) => [key, call.name !== "_fd_write" ? call : (...args) => {
            if (state.crash === "now") {
                state.crash = "done";
                throw new WebAssembly.RuntimeError("unreachable");
            }
            return call(...args);
        }]))});
    Object.defineProperty(window, "createAvrdude", {configurable: true,
        get: () => create && ((module) => create({...module,
            instantiateWasm: (imports, receive) => module.instantiateWasm(crashing(imports),
                                                                          receive)})),
        set: (value) => { create = value; }});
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


def hex_file_bytes(path):
    """The data of an Intel HEX file, from address 0 on."""
    data = bytearray()
    with open(path, encoding="ascii") as file:
        for line in file:
            record = bytes.fromhex(line.strip()[1:])
            if record[3] == 0:
                address = record[1] << 8 | record[2]
                data[address:address + record[0]] = record[4:4 + record[0]]
    return bytes(data)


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
                signals: s.signals.length, afterClose: s.afterClose};""")


def click(browser, element_id):
    """A click as the page's script gets it, also on a button that is off (which takes none)."""
    browser.script("document.getElementById(arguments[0]).click()", element_id)


def timed_run(browser, button, fd):
    """Clicks the button and carries the run's bytes; returns how long the run took, or None."""
    started = time.monotonic()
    click(browser, button)
    ended = bridge(browser, fd)
    return None if ended is None else ended - started


def check_write(browser, program, boot_loader, work, check, screenshot_dir):
    """A write of the form's settings: the image at 0 to 7, the rest of the EEPROM as it was. The
    port chooser is held open meanwhile, and both buttons clicked again: one run, one request."""
    browser.script("window.__serial.holdRequest = true")
    with SimulatedBoard(program, boot_loader, work, PATTERN) as board:
        started = time.monotonic()
        browser.element("BoardWrite").click()
        browser.wait_for(lambda: busy(browser), 10)
        click(browser, "BoardWrite")
        click(browser, "BoardRead")
        browser.script("window.__serial.holdRequest = false; window.__serial.choose()")
        ended = bridge(browser, board.fd)
        eeprom = board.stop()
    state = section(browser)
    check(ended is not None, "the write did not end")
    if ended is not None:
        print(f"a write, the boot loader asked first, took {ended - started:.1f} s")
    check(state["result"].startswith("The board now holds") and
          "01 01 90 01 90 9B 9B 80" in state["result"], f"after the write: {state['result']!r}")
    check(state["progress"] == 1, f"the progress after the write: {state['progress']}")
    check("avrdude done." in state["log"] and "Writing | " in state["log"],
          f"avrdude's messages: {state['log'][-200:]!r}")
    check(state["requests"] == 1 and state["opened"] >= 1 and state["closed"] == state["opened"],
          f"the port after the write, clicked three times: {state}")
    check(state["bauds"][0] == 57600 and state["signals"] > 0, f"the line: {state}")
    if screenshot_dir:
        browser.script("document.getElementById('Board').scrollIntoView()")
        browser.element("Board").screenshot(os.path.join(screenshot_dir, "screenshot-board.png"))
    check(eeprom[:8] == INITIAL, f"the EEPROM at 0 to 7: {eeprom[:8].hex()}")
    check(eeprom[8:] == PATTERN[8:], "a byte beyond address 7 changed")
    check_backup(browser, check, PATTERN)


def check_backup(browser, check, held):
    """After a write, what the EEPROM held before it is offered as a download."""
    name = browser.script("const link = document.querySelector('#BoardResult a[download]');"
                          "return link && link.download")
    check(name is not None and re.fullmatch(
        r"vardel-backup-\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.eep", name),
        f"the backup's name: {name!r}")
    if name is None:
        return
    browser.driver.find_element(By.CSS_SELECTOR, "#BoardResult a[download]").click()
    path = browser.downloaded(name)
    check(path is not None and hex_file_bytes(path) == held,
          "the backup holds what the EEPROM held before the write")


def check_read(browser, program, boot_loader, work, check):
    """A read of what a board holds, through a framing error half-way: the port's new stream is
    read on."""
    browser.script("window.__serial.failAfter = {bytes: 60, name: 'FramingError',"
                   "                             message: 'A framing error occurred.'}")
    with SimulatedBoard(program, boot_loader, work,
                        bytes.fromhex("01320001909B9B86") + PATTERN[8:]) as board:
        took = timed_run(browser, "BoardRead", board.fd)
        eeprom = board.stop()
    state = section(browser)
    if took is not None:
        print(f"a read, the boot loader asked first, took {took:.1f} s")
    check(browser.script("return window.__serial.failAfter") is None,
          "the read ended before the framing error")
    check(state["result"].startswith("The board holds") and "12800 steps" in state["result"] and
          "X axis first" in state["result"],
          f"the read through a framing error: {state['result']!r}")
    check(state["closed"] == state["opened"], f"the port after the read: {state}")
    check(eeprom[:8] == bytes.fromhex("01320001909B9B86"), "the read changed the board")


def check_silent_boards(browser, check):
    """Boards that do not answer: given up, the port closed again. The arduino programmer's own
    attempts end first; stk500v2's take longer, and the page's time limit ends them."""
    for programmer in ("arduino", "stk500v2"):
        choose(browser, BoardProgrammer=programmer)
        took = timed_run(browser, "BoardRead", None)
        state = section(browser)
        check(took is not None and "does not answer" in state["result"],
              f"a silent board on {programmer}: {state['result']!r}")
        check(state["closed"] == state["opened"], f"the port after a silent board: {state}")
        if took is not None:
            print(f"a silent board on {programmer} was given up after {took:.1f} s")
            # The page's limit of 18 s and the 2 s it gives avrdude to stop, with room to spare.
            check(took < 30, f"a silent board on {programmer} took {took:.1f} s")
    choose(browser, BoardProgrammer="arduino")


def check_faults(browser, program, boot_loader, work, check):
    """A run given up while its avrdude still waits on the port touches the port no more; a port
    that goes away is named; a crash of avrdude is one, at once."""
    browser.script("window.__serial.holdWrites = true")
    took = timed_run(browser, "BoardRead", None)
    browser.script("window.__serial.holdWrites = false; window.__serial.releaseWrites()")
    time.sleep(4)  # avrdude's ten attempts to get in sync, each with a pulse on DTR
    state = section(browser)
    check(took is not None and "does not answer" in state["result"],
          f"a port that takes no bytes: {state['result']!r}")
    if took is not None:
        print(f"a port that takes no bytes was given up after {took:.1f} s")
    check(state["afterClose"] == [] and state["closed"] == state["opened"],
          f"the port after a run given up: {state}")

    browser.script("window.__serial.failAfter = {bytes: 200, name: 'NetworkError',"
                   "                             message: 'The device has been lost.'}")
    with SimulatedBoard(program, boot_loader, work, PATTERN) as board:
        took = timed_run(browser, "BoardWrite", board.fd)
        eeprom = board.stop()
    browser.script("window.__serial.plugIn()")
    state = section(browser)
    check(state["result"] == "the chosen port was lost during the run (unplugged?): The device "
          "has been lost; the board's EEPROM may hold part of a write.",
          f"a port unplugged during a write: {state['result']!r}")
    check(took is not None and took < 10, f"a port unplugged: given up after {took} s")
    if took is not None:
        print(f"a port unplugged during a write was named after {took:.1f} s")
    check(eeprom[8:] == PATTERN[8:], "a byte beyond address 7 changed")

    browser.script("window.__serial.crash = 'armed'")
    with SimulatedBoard(program, boot_loader, work, PATTERN) as board:
        took = timed_run(browser, "BoardRead", board.fd)
        board.stop()
    state = section(browser)
    check(state["result"] == "avrdude crashed inside the page (unreachable).",
          f"avrdude crashed: {state['result']!r}")
    check(took is not None and took < 10, f"avrdude crashed: reported after {took} s")
    if took is not None:
        print(f"a crash of avrdude was reported after {took:.1f} s")
    check(state["closed"] == state["opened"] and state["afterClose"] == [],
          f"the port after a crash: {state}")


def check_optiboot(browser, program, work, check):
    """Optiboot 4.4, which takes EEPROM pages for flash pages: the write and the read are refused
    before either touches a memory, also when the boot loader is said to write EEPROM. It talks
    at 115200 baud."""
    choose(browser, BoardBaud="115200")
    for button, trusted in (("BoardWrite", False), ("BoardRead", False), ("BoardWrite", True)):
        browser.script("const e = document.getElementById('BoardTrust'); e.checked = arguments[0];"
                       "e.dispatchEvent(new Event('change'));", trusted)
        with SimulatedBoard(program, SimulatedBoard.optiboot(program), work, PATTERN) as board:
            click(browser, button)
            bridge(browser, board.fd)
            eeprom = board.stop()
        state = section(browser)
        check(state["progress"] == 0, f"the progress after a refusal: {state['progress']}")
        what, done = ("write", "written") if button == "BoardWrite" else ("read", "read")
        refused = (f"the boot loader on the chosen port is Optiboot 4.4 (hardware version 3, "
                   f"firmware version 4.4), which cannot {what} EEPROM: ")
        check(state["result"].startswith(refused) and
              f"Nothing was {done}." in state["result"] and
              not browser.script("return document.querySelector('#BoardResult a')"),
              f"Optiboot, {what}{', said to write EEPROM' if trusted else ''}: {state['result']!r}")
        check(eeprom == PATTERN, f"Optiboot, {what}: the EEPROM changed")
    browser.script("const e = document.getElementById('BoardTrust'); e.checked = false;"
                   "e.dispatchEvent(new Event('change'));")
    choose(browser, BoardBaud="57600")


def check_board(browser, page_name, program, boot_loader, work, check, screenshot_dir=None):
    browser.add_startup_script(STAND_IN)
    browser.open(page_name)
    choose(browser, BoardProgrammer="arduino", BoardPart="m328p", BoardBaud="57600")
    check_write(browser, program, boot_loader, work, check, screenshot_dir)
    check_read(browser, program, boot_loader, work, check)
    check_optiboot(browser, program, work, check)
    check_silent_boards(browser, check)
    check_faults(browser, program, boot_loader, work, check)

    # Settings the window refuses: its message, and no port is asked for.
    state = section(browser)
    requests = state["requests"]
    browser.script("const e = document.getElementById('Edit1'); e.value = 'abc';"
                   "e.dispatchEvent(new Event('input', {bubbles: true}));")
    click(browser, "BoardWrite")
    state = section(browser)
    check(state["result"] == "'abc' ist kein gültiger Integerwert." and
          state["requests"] == requests, f"refused settings: {state}")

    # No port chosen in the browser's chooser: nothing happens.
    browser.script("window.__serial.cancel = true")
    click(browser, "BoardRead")
    time.sleep(0.3)
    after = section(browser)
    check(after["result"] == state["result"] and after["opened"] == state["opened"],
          f"no port chosen: {after}")
    check(not browser.script("return document.getElementById('BoardRead').disabled"),
          "the buttons after no port was chosen")

    # The choices are remembered; nothing of the form is.
    click(browser, "BoardTrust")
    browser.open(page_name)
    choices = browser.script("return [...['BoardProgrammer', 'BoardPart', 'BoardBaud'].map("
                             "(id) => document.getElementById(id).value),"
                             "document.getElementById('BoardTrust').checked]")
    check(choices == ["arduino", "m328p", "57600", True], f"the choices after a reload: {choices}")
    check(browser.element("Edit1").get_attribute("value") == "0", "the form was kept")


# Firefox's prompt for a page's request of a port, in its window: what it shows (or null), and
# its answer Block.
FIREFOX_PORT_PROMPT = """
    const prompt = Services.wm.getMostRecentWindow('navigator:browser').document
        .getElementById('webSerial-choosePort-notification');"""
SHOWN_PROMPT = FIREFOX_PORT_PROMPT + """
    return prompt && !prompt.hidden ? {label: prompt.getAttribute('label'),
        block: prompt.getAttribute('secondarybuttonlabel')} : null;"""
BLOCK_PORT = FIREFOX_PORT_PROMPT + "prompt.secondaryButton.click();"


def check_port_prompt_from_disk(browser, page_name, check):
    """Firefox, the page opened from disk, its real navigator.serial: the click asks Firefox for a
    port, which asks the user whether the local file may reach the serial ports and which one;
    the answer Block leaves the page as it was."""
    browser.open(page_name, from_disk=True)
    choose(browser, BoardPart="m328p")
    browser.element("BoardRead").click()  # a click of the user's: a request needs one
    prompt = browser.wait_for(lambda: browser.in_chrome(SHOWN_PROMPT))
    check(prompt == {"label": "Allow this local file to access your serial ports?",
                     "block": "Block"}, f"Firefox's prompt for a port from disk: {prompt}")
    browser.in_chrome(BLOCK_PORT)
    ended = browser.wait_for(lambda: not busy(browser))
    state = browser.script("return [document.getElementById('BoardResult').textContent,"
                           "document.getElementById('BoardRead').disabled]")
    check(ended and state == ["", False], f"the page after Block: {state}")


def check_without_serial(browser, page_name, check):
    """A browser without Web Serial: the section says so and shows the command line. Chromium
    has Web Serial, and is made to lack it; WebKit has none."""
    if browser.engine != "webkit":
        browser.add_startup_script(NO_SERIAL)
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
    click(browser, "BoardTrust")
    command = browser.element("BoardCommand").text
    check(command == expected + " --boot-loader-writes-eeprom",
          f"the command line for a boot loader said to write EEPROM: {command!r}")
