"""The page's board section in Chromium and in Firefox, against the simulated board (a real boot
loader in simavr, on a pseudo-terminal): a stand-in for navigator.serial, injected before the
page's scripts, carries the bytes, and this test moves them between it and the board's terminal.
"""
import base64
import json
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
# (failAfter: a read error the port recovers from, or NetworkError, the device unplugged; counted
# from the first EEPROM command of its `from`, when it names one), crash the page's avrdude from
# inside at its next message after the next write (crash), and click Stop once the page sends an
# EEPROM command (stopAt). It counts the EEPROM commands the page sends, STK500's read page (0x74)
# and program page (0x64) with memory type "E", and notes which backups the page's storage held
# when the first program page left (backupsAtWrite). A board unplugged (unplug()) and plugged in
# again (plugIn(announced)) is a new port of the same kind (USB ids), announced with a connect
# event where the browser has granted it; the filters of each request are kept.
STAND_IN = r"""
(() => {
    const state = {outbox: [], opened: 0, closed: 0, bauds: [], signals: [], requests: 0,
                   cancel: false, feed: null, holdRequest: false, holdWrites: false,
                   heldWrites: [], failAfter: null, lost: false,
                   afterClose: [], crash: null, stopAt: null,
                   eepromCommands: {0x74: 0, 0x64: 0}, backupsAtWrite: null};
    const eepromCommand = (chunk) => chunk.length > 4 && chunk[3] === 0x45 &&
        chunk[0] in state.eepromCommands ? chunk[0] : null;
    const storedBackups = () => Object.fromEntries(Object.keys(localStorage)
        .filter((key) => key.startsWith("vardel.backup."))
        .map((key) => [key, localStorage.getItem(key)]));
    const lostError = () => new DOMException("The device has been lost.", "NetworkError");
    class StandInPort {
        constructor() {
            this.readable = this.writable = null;
        }
        getInfo() {
            return {usbVendorId: 0x2341, usbProductId: 0x0043};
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
                    const command = eepromCommand(chunk);
                    if (command !== null) {
                        state.eepromCommands[command]++;
                    }
                    if (command === 0x64 && state.backupsAtWrite === null) {
                        state.backupsAtWrite = storedBackups();
                    }
                    if (command !== null && state.stopAt === command) {
                        state.stopAt = null;
                        setTimeout(() => document.getElementById("BoardStop").click(), 0);
                    }
                    if (state.failAfter?.from === command) {
                        state.failAfter.from = undefined;
                    }
                    if (state.failAfter && state.failAfter.from === undefined &&
                        (state.failAfter.bytes -= chunk.length) <= 0) {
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
    let port = new StandInPort();
    // Gives the page what the board said, and takes what the page wrote since: at once when
    // there is something, else within 20 ms; with how often the page opened and closed the port.
    state.exchange = (bytes, done) => {
        if (bytes.length > 0) {
            state.feed?.enqueue(Uint8Array.from(bytes));
        }
        const take = () => done({written: state.outbox.splice(0), opened: state.opened,
                                 closed: state.closed});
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
    // Counted afresh for each run.
    state.forget = () => {
        state.eepromCommands = {0x74: 0, 0x64: 0};
        state.backupsAtWrite = null;
    };
    const serial = new EventTarget();
    const announce = (type) => {
        const event = new Event(type);
        Object.defineProperty(event, "target", {value: port});
        serial.dispatchEvent(event);
    };
    state.plugIn = (announced) => {
        state.lost = false;
        if (announced !== undefined) {
            port = new StandInPort();
            if (announced) {
                announce("connect");
            }
        }
    };
    state.unplug = () => announce("disconnect");
    state.filters = [];
    const chosen = [];
    state.choose = () => chosen.splice(0).forEach((done) => done(port));
    window.__serial = state;
    serial.requestPort = async (options) => {
        state.requests++;
        state.filters.push(options?.filters ?? null);
        if (state.cancel) {
            throw new DOMException("No port selected by the user.", "NotFoundError");
        }
        return state.holdRequest ? new Promise((done) => chosen.push(done)) : port;
    };
    serial.getPorts = async () => [port];
    Object.defineProperty(navigator, "serial", {configurable: true, value: serial});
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
# What a write of the form's settings over HELD_CONFIGURATION changes, and its put-back.
WRITTEN_CHANGES = ["Driver: STP/DIR [A4988] → bipolar [L298]",
                   "Homing: X axis first → simultaneous", "X-Axis: 12800 → 400 steps"]
PUT_BACK_CHANGES = ["Driver: bipolar [L298] → STP/DIR [A4988]",
                    "Homing: simultaneous → X axis first", "X-Axis: 400 → 12800 steps"]
PATTERN = bytes((i * 7 + 3) & 0xFF for i in range(1024))
INITIAL = bytes.fromhex("01019001909B9B80")


class SimulatedBoard:
    """The native build's simulated board in a process of its own; a context manager that ends
    it, whatever the checks meanwhile did. Its flash below the boot loader holds FIRMWARE (then
    erased to the boot loader), which no run may change: stop() checks it byte for byte. Like a
    real board on a USB adapter, it resets into its boot loader when its port is opened while
    nobody had it open, and runs its firmware, which does not answer, once the boot loader's wait
    is over: the test has the board's port open while the page has the stand-in's (follow())."""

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
        self.fd = None
        self.page_opens = None  # how often the page had opened the stand-in port, as followed

    def follow(self, opened, closed):
        """Opens the board's port anew for each opening of the page's (`opened` in all), which
        resets the board, and closes it once the page has closed its own."""
        if self.page_opens is None:
            self.page_opens = opened - (1 if opened > closed else 0)
        if opened != self.page_opens:
            self.page_opens = opened
            self.close_port()
            self.fd = os.open(self.port, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
            tty.setraw(self.fd, termios.TCSANOW)
        elif closed >= opened:
            self.close_port()

    def close_port(self):
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None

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
        self.close_port()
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


# STK500's request for the firmware's minor version, and the answer's first byte.
ASK_MINOR_VERSION, IN_SYNC = bytes([0x41, 0x82, 0x20]), 0x14


def bridge(browser, board, seconds=40, minor_version=None):
    """Carries bytes between the stand-in port and the board (none: a board that says nothing)
    from the start of the run to its end, the board's port open while the page has its own;
    returns when it ended, or None. With `minor_version`, the boot loader's answer to the question
    for its firmware's minor version is that instead of its own."""
    browser.wait_for(lambda: busy(browser), 10)
    deadline = time.monotonic() + seconds
    answer = b""
    asked_minor = False
    while time.monotonic() < deadline:
        line = browser.driver.execute_async_script(
            "window.__serial.exchange(arguments[0], arguments[1])", list(answer))
        written = line["written"]
        answer = b""
        fd = None
        if board is not None:
            board.follow(line["opened"], line["closed"])
            fd = board.fd
        if written and fd is not None:
            os.write(fd, bytes(written))
            asked_minor = asked_minor or ASK_MINOR_VERSION in bytes(written)
        if fd is not None and select.select([fd], [], [], 0.005)[0]:
            time.sleep(0.002)  # the rest of the answer, at the board's baud rate
            try:
                answer = os.read(fd, 4096)
            except BlockingIOError:  # a pseudo-terminal may report bytes it then has not
                answer = b""
            if minor_version is not None and asked_minor and answer[:1] == bytes([IN_SYNC]):
                answer = bytes([IN_SYNC, minor_version]) + answer[2:]
                asked_minor = False
        if not answer and not written and not busy(browser):
            return time.monotonic()
    return None


def choose(browser, **values):
    for element_id, value in values.items():
        browser.script("const e = document.getElementById(arguments[0]); e.value = arguments[1];"
                       "e.dispatchEvent(new Event('change'));", element_id, value)


def section(browser):
    """What the board section shows, as a user reads it, and what the stand-in port saw."""
    return browser.script("""
        const s = window.__serial;
        const text = (selector) => document.querySelector(selector)?.innerText ?? '';
        return {result: document.getElementById('BoardResult').innerText,
                headline: text('#BoardResult .board-headline span:last-child'),
                details: text('#BoardResult .board-details'),
                changes: [...document.querySelectorAll('#BoardResult .board-changes li')]
                    .map((item) => item.innerText),
                preview: document.getElementById('BoardPreview').innerText,
                step: document.getElementById('BoardStep').innerText,
                progress: !document.getElementById('BoardProgress').hidden,
                question: document.getElementById('BoardQuestion').hidden ? null
                    : document.querySelector('#BoardQuestion p').innerText,
                putBack: !document.getElementById('BoardPutBack').disabled,
                log: document.getElementById('BoardLog').querySelector('pre').textContent,
                opened: s.opened, closed: s.closed, requests: s.requests, bauds: s.bauds,
                signals: s.signals.length, afterClose: s.afterClose,
                reads: s.eepromCommands[0x74], writes: s.eepromCommands[0x64],
                backupsAtWrite: s.backupsAtWrite,
                backups: Object.keys(localStorage).filter((k) => k.startsWith('vardel.backup.')),
                stop: document.getElementById('BoardStop').disabled};""")


def click(browser, element_id):
    """A click as the page's script gets it, also on a button that is off (which takes none)."""
    browser.script("document.getElementById(arguments[0]).click()", element_id)


def timed_run(browser, button, board, meanwhile=None, minor_version=None):
    """Clicks the button and carries the run's bytes, after `meanwhile` when given; returns how
    long the run took, or None."""
    browser.script("window.__serial.forget()")
    started = time.monotonic()
    click(browser, button)
    if meanwhile:
        meanwhile()
    ended = bridge(browser, board, minor_version=minor_version)
    return None if ended is None else ended - started


def stored_backup_bytes(browser, key):
    text = browser.script("return localStorage.getItem(arguments[0])", key)
    return None if text is None else hex_text_bytes(text)


def hex_text_bytes(text):
    """The data of an Intel HEX text, from address 0 on."""
    data = bytearray()
    for line in text.splitlines():
        if line.startswith(":"):
            record = bytes.fromhex(line.strip()[1:])
            if record[3] == 0:
                address = record[1] << 8 | record[2]
                data[address:address + record[0]] = record[4:4 + record[0]]
    return bytes(data)


# The writes: through the programmer's id and through a name avrdude resolves to it ignoring
# case, which the page's list does not offer and the test adds to it.
WRITES = [("arduino", PATTERN), ("ARDUINO", bytes(reversed(PATTERN)))]


def check_writes(browser, program, boot_loader, work, check, picture):
    for programmer, held in WRITES:
        if programmer not in browser.script(
                "return [...document.getElementById('BoardProgrammer').options].map(o => o.value)"):
            browser.script("document.getElementById('BoardProgrammer').add(new Option("
                           "arguments[0], arguments[0]))", programmer)
        choose(browser, BoardProgrammer=programmer)
        check_write(browser, program, boot_loader, work, check, held,
                    picture if programmer == "arduino" else lambda name: None)
    choose(browser, BoardProgrammer="arduino")
    browser.script("document.getElementById('BoardProgrammer').options[document.getElementById("
                   "'BoardProgrammer').options.length - 1].remove()")


def check_write(browser, program, boot_loader, work, check, held, picture):
    """A write of the form's settings: the image at 0 to 7, the rest of the EEPROM as it was, and
    the backup of what it held kept in the browser's storage before the first byte was written.
    The port chooser is held open meanwhile, and both buttons clicked again: one session, one
    request, the port opened once."""
    programmer = browser.script("return document.getElementById('BoardProgrammer').value")
    browser.script("window.__serial.holdRequest = true; window.__serial.forget()")
    before = section(browser)
    with SimulatedBoard(program, boot_loader, work, held) as board:
        started = time.monotonic()
        browser.element("BoardWrite").click()
        browser.wait_for(lambda: busy(browser), 10)
        click(browser, "BoardWrite")
        click(browser, "BoardRead")
        browser.wait_for(lambda: browser.script("return window.__serial.requests") >
                         before["requests"], 10)
        browser.script("window.__serial.holdRequest = false; window.__serial.choose()")
        ended = bridge(browser, board)
        eeprom = board.stop()
    state = section(browser)
    check(ended is not None, f"the write through {programmer} did not end")
    if ended is not None:
        print(f"a write through {programmer} took {ended - started:.1f} s from the click")
    check(re.fullmatch(r"Written and verified: 8 bytes in \d+\.\d s, \d\d:\d\d:\d\d",
                       state["headline"]) and
          state["details"].startswith("The board on the chosen port now holds:\n") and
          "Bytes: 01019001909B9B80" in state["details"],
          f"after the write through {programmer}: {state['result']!r}")
    check(not state["progress"] and state["stop"] and state["putBack"],
          f"the section after the write: {state}")
    check("avrdude done." in state["log"] and "Writing | " in state["log"] and
          re.search(r"Using Programmer\s*: arduino\n", state["log"]),
          f"avrdude's messages: {state['log'][-200:]!r}")
    check(state["requests"] == before["requests"] + 1 and
          state["opened"] == before["opened"] + 1 and state["closed"] == state["opened"],
          f"the port after the write, clicked three times: {state}")
    check(state["bauds"][-1] == 57600 and state["signals"] > 0, f"the line: {state}")
    picture("screenshot-board")
    check(eeprom[:8] == INITIAL, f"the EEPROM at 0 to 7: {eeprom[:8].hex()}")
    check(eeprom[8:] == held[8:], "a byte beyond address 7 changed")
    new = [key for key in state["backups"] if key not in before["backups"]]
    check(len(new) == 1 and re.fullmatch(
        r"vardel\.backup\.\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_m328p_port(-\d+)?\.eep", new[0]),
        f"the backups kept in the browser: {new}")
    if len(new) != 1:
        return
    at_write = state["backupsAtWrite"] or {}
    check(new[0] in at_write and hex_text_bytes(at_write[new[0]]) == held,
          "the backup was not in the browser's storage, whole, when the write began")
    check(stored_backup_bytes(browser, new[0]) == held, "the stored backup")
    check_backup(browser, check, held, "vardel-backup-" + new[0][len("vardel.backup."):])


def check_backup(browser, check, held, expected_name):
    """After a write, what the EEPROM held before it is offered as a download."""
    name = browser.script("const link = document.querySelector('#BoardResult a[download]');"
                          "return link && link.download")
    check(name == expected_name, f"the backup's name: {name!r}, not {expected_name!r}")
    if name is None:
        return
    browser.driver.find_element(By.CSS_SELECTOR, "#BoardResult a[download]").click()
    path = browser.downloaded(name)
    check(path is not None and hex_file_bytes(path) == held,
          "the backup holds what the EEPROM held before the write")


# A board that holds a configuration other than the form's, and a pattern from address 8 on.
HELD_CONFIGURATION = bytes.fromhex("01320001909B9B86") + PATTERN[8:]


def check_changes_and_put_back(browser, program, boot_loader, work, check, picture):
    """A write over another configuration names what it changed, setting by setting; Put back then
    puts back what the board held at 0 to 7, from the write's backup, on the same port with no
    chooser; the rest of the EEPROM and the flash stay as they were."""
    with SimulatedBoard(program, boot_loader, work, HELD_CONFIGURATION) as board:
        timed_run(browser, "BoardWrite", board)
        written = section(browser)
        picture("board-changes")
        timed_run(browser, "BoardPutBack", board)
        eeprom = board.stop()
    put_back = section(browser)
    check(written["headline"].startswith("Written and verified: 8 bytes in ") and
          written["changes"] == WRITTEN_CHANGES, f"what the write changed: {written['result']!r}")
    check(put_back["headline"].startswith("Put back and verified: 8 bytes in ") and
          put_back["changes"] == PUT_BACK_CHANGES and not put_back["putBack"],
          f"what the put-back changed: {put_back['result']!r}")
    check(put_back["requests"] == written["requests"] and put_back["writes"] > 0,
          f"the put-back's port and writes: {put_back}")
    check(eeprom == HELD_CONFIGURATION, f"the EEPROM after the put-back: {eeprom[:16].hex()}...")
    picture("board-put-back")


def restore_part(browser):
    """What the "Restore a backup" part shows, as a user reads it."""
    return browser.script("""
        const text = (selector) => document.querySelector(selector)?.innerText ?? '';
        const items = (selector) => [...document.querySelectorAll(selector)]
            .map((item) => item.innerText);
        return {rows: items('#RestoreList label'),
                chosen: [...document.querySelectorAll('#RestoreList input')]
                    .findIndex((radio) => radio.checked),
                preview: text('#RestorePreview p'), changes: items('#RestorePreview li'),
                headline: text('#RestoreResult .board-headline span:last-child'),
                details: text('#RestoreResult .board-details'),
                progress: !document.getElementById('RestoreProgress').hidden,
                restore: !document.getElementById('RestoreRestore').disabled};""")


def intel_hex_text(data):
    """`data` from address 0 on as Intel HEX, 32 bytes a record, as avrdude writes it."""
    lines = []
    for address in range(0, len(data), 32):
        record = bytes([len(data[address:address + 32]), address >> 8, address & 0xFF, 0]) + \
            data[address:address + 32]
        lines.append(":" + record.hex().upper() + "%02X" % (-sum(record) & 0xFF))
    return "\n".join(lines + [":00000001FF"]) + "\n"


# Files ([name, text] each) chosen in the restore's file input, as the browser hands them over.
ADD_FILES = """
    const input = document.getElementById('RestoreFile');
    const chosen = new DataTransfer();
    for (const [name, text] of arguments[0]) {
        chosen.items.add(new File([text], name));
    }
    input.files = chosen.files;
    input.dispatchEvent(new Event('change'));"""


# What the section's Write button and step show while another run has the board, each time the
# step changes.
WATCH_THE_SECTION = """
    const step = document.getElementById('BoardStep');
    window.__sectionSteps = [];
    new MutationObserver(() => window.__sectionSteps.push(
        [step.textContent, document.getElementById('BoardWrite').disabled]))
        .observe(step, {childList: true, characterData: true, subtree: true});"""


def check_restore(browser, program, boot_loader, work, check, picture):
    """Restore a backup: a write's backup, chosen in the list of those kept; Read the board shows
    what the restore changes, setting by setting; Restore then puts back addresses 0 to 7 of the
    backup on the port the read chose, with no chooser, and nothing else: the rest of the EEPROM
    keeps what the board held, not the backup's. While it runs, the section's own Write is off and
    its step names the restore."""
    kept = section(browser)["backups"]
    with SimulatedBoard(program, boot_loader, work, HELD_CONFIGURATION) as board:
        timed_run(browser, "BoardWrite", board)
        board.stop()
    new = [key for key in section(browser)["backups"] if key not in kept]
    check(len(new) == 1, f"the write's backups: {new}")
    if len(new) != 1:
        return
    name = new[0][len("vardel.backup."):]
    day, clock = name.split("_")[:2]
    rows = restore_part(browser)["rows"]
    row = next((i for i, text in enumerate(rows) if text.startswith(
        f"{day} {clock.replace('-', ':')}   port   m328p   1024 bytes, 0 to 7: 01320001909B9B86, "
        "a configuration")), None)
    check(row is not None, f"the write's backup {name} among the backups listed: {rows}")
    if row is None:
        return
    browser.script("document.querySelectorAll('#RestoreList input')[arguments[0]].click()", row)
    held = INITIAL + bytes(reversed(PATTERN))[8:]
    with SimulatedBoard(program, boot_loader, work, held) as board:
        requests = section(browser)["requests"]
        timed_run(browser, "RestoreRead", board)
        read = restore_part(browser)
        picture("board-restore-read", "Restore")
        browser.script(WATCH_THE_SECTION)
        timed_run(browser, "RestoreRestore", board, lambda: click(browser, "BoardWrite"))
        eeprom = board.stop()
    restored = restore_part(browser)
    check(read["chosen"] == row and read["headline"].startswith("Read: 1024 bytes in ") and
          read["preview"] == "Restore changes at addresses 0 to 7 of the board on the chosen "
          "port:" and read["changes"] == PUT_BACK_CHANGES and read["restore"],
          f"the restore's preview after the read: {read}")
    check(re.fullmatch(r"Restored and verified: 8 bytes in \d+\.\d s, \d\d:\d\d:\d\d",
                       restored["headline"]) and
          restored["details"] == "The board on the chosen port now holds at addresses 0 to 7: "
          "01320001909B9B86, a configuration (X 12800 steps, Y 400 steps), from the backup "
          f"vardel-backup-{name}. Left as they are, as the firmware wrote them since the backup: "
          "addresses 8 to 1023." and not restored["progress"],
          f"after the restore: {restored}")
    steps = browser.script("return window.__sectionSteps")
    during = [(text, off) for text, off in steps if text]
    check(during and all(text.startswith("Restoring a backup on the board on the chosen port: ")
                         and off for text, off in during) and steps[-1] == ["", False],
          f"the section's step and Write during the restore and after it: {steps}")
    check(section(browser)["requests"] == requests + 1, "the restore asked for a port of its own")
    check(eeprom == HELD_CONFIGURATION[:8] + held[8:],
          f"the EEPROM after the restore: {eeprom[:16].hex()}..., "
          f"{'the rest as it was' if eeprom[8:] == held[8:] else 'the rest changed'}")
    picture("board-restore", "Restore")

    # Files added: a backup the desktop tool made, listed with its port and previewed against the
    # board as the restore left it, with no run; and a file named as no backup is, left out.
    desktop = "2026-12-25_10-15-03_m328p_ttyUSB0.eep"
    browser.script(ADD_FILES, [[desktop, intel_hex_text(INITIAL + PATTERN[8:])],
                               ["notes.eep", intel_hex_text(INITIAL)]])
    prefix = ("2026-12-25 10:15:03   ttyUSB0   m328p   1024 bytes, 0 to 7: 01019001909B9B80, "
              "a configuration")
    rows = browser.wait_for(lambda: any(row.startswith(prefix) for row in restore_part(
        browser)["rows"]) and restore_part(browser)["rows"])
    check(rows, f"the desktop's backup among those listed: {restore_part(browser)['rows']}")
    if not rows:
        return
    row = next(i for i, text in enumerate(rows) if text.startswith(prefix))
    browser.script("document.querySelectorAll('#RestoreList input')[arguments[0]].click()", row)
    preview = restore_part(browser)
    note = browser.element("RestoreNote").text
    check(preview["changes"] == WRITTEN_CHANGES and preview["restore"] and
          section(browser)["requests"] == requests + 1,
          f"the desktop's backup previewed: {preview}")
    check(note.startswith("Not listed, as no backup is named so ") and note.endswith(
        ": notes.eep."), f"a file named as no backup is: {note!r}")

    # Restore every address asks first, naming what it replaces; No leaves all as it was.
    click(browser, "RestoreWhole")
    asked = browser.script("return [document.getElementById('RestoreQuestion').hidden ? null :"
                           "document.querySelector('#RestoreQuestion p').innerText,"
                           "document.activeElement.id]")
    picture("board-restore-question", "Restore")
    click(browser, "RestoreNo")
    answered = restore_part(browser)
    check(asked[0] is not None and asked[0].startswith(
        "Restore every address puts back all 1024 bytes of the backup of 2026-12-25 10:15:03, "
        "addresses 8 to 1023 too") and asked[1] == "RestoreYes",
          f"the question before a restore of every address: {asked}")
    check(browser.script("return document.getElementById('RestoreQuestion').hidden") and
          answered["restore"] and answered["headline"] == restored["headline"] and
          section(browser)["requests"] == requests + 1, f"after No: {answered}")


def check_unknown_boot_loader(browser, program, boot_loader, work, check, picture):
    """A boot loader that answers with a firmware version no known one has (ATmegaBOOT's 1.16 is
    1.99 on the line): the write is refused before any EEPROM command and the page asks whether
    it writes EEPROM; Yes writes in a session of its own on the same port."""
    with SimulatedBoard(program, boot_loader, work, PATTERN) as board:
        timed_run(browser, "BoardWrite", board, minor_version=99)
        asked = section(browser)
        picture("board-question")
        browser.script("window.__serial.forget()")
        click(browser, "BoardYes")
        bridge(browser, board, minor_version=99)
        eeprom = board.stop()
    written = section(browser)
    check(asked["headline"].startswith("Nothing written: ") and asked["question"] is not None and
          asked["question"].startswith("The boot loader on the chosen port answers with hardware "
                                       "version 2, firmware version 1.99, which this tool does "
                                       "not know.") and
          asked["reads"] == 0 and asked["writes"] == 0 and not asked["putBack"],
          f"the question for an unknown boot loader: {asked}")
    check(written["headline"].startswith("Written and verified: 8 bytes in ") and
          written["question"] is None and written["requests"] == asked["requests"],
          f"the write after Yes: {written}")
    check(eeprom == INITIAL + PATTERN[8:], f"the EEPROM after Yes: {eeprom[:16].hex()}...")


def run_view(browser):
    return browser.script("""
        const text = (id) => document.getElementById(id).innerText;
        return {status: text('RunStatus'), last: text('RunLast'), counts: text('RunCounts'),
                recent: [...document.querySelectorAll('#RunRecent li')].map((i) => i.innerText),
                next: !document.getElementById('RunNext').hidden,
                goOn: !document.getElementById('RunGoOn').hidden,
                opened: window.__serial.opened, filters: window.__serial.filters};""")


def check_production_run(browser, program, boot_loader, work, check, picture):
    """Boards one after another on the port chosen for the first: board 1 from the chooser;
    board 2 on a port the browser has not granted, chosen from a chooser offering only ports of
    the first board's kind, its boot loader refused (an unknown answer) and gone on from; board 3
    announced by the browser and then left plugged in, which is not written again. The log is
    offered as JSON lines, one a board, and leaving the page during the run asks first."""
    browser.script("window.__serial.forget()")
    click(browser, "RunStart")
    with SimulatedBoard(program, boot_loader, work, PATTERN) as board:
        bridge(browser, board)
        first = board.stop()
    browser.script("window.__serial.unplug(); window.__serial.plugIn(false)")
    browser.wait_for(lambda: run_view(browser)["next"], 10)
    click(browser, "RunNext")
    with SimulatedBoard(program, boot_loader, work, PATTERN) as board:
        bridge(browser, board, minor_version=99)
        second = board.stop()
    refused = run_view(browser)
    picture("board-run-refused")
    click(browser, "RunGoOn")
    browser.script("window.__serial.unplug(); window.__serial.plugIn(true)")
    with SimulatedBoard(program, boot_loader, work, HELD_CONFIGURATION) as board:
        bridge(browser, board)
        opened = run_view(browser)["opened"]
        time.sleep(2.5)  # more than the settle time: a board left plugged in
        left = run_view(browser)
        third = board.stop()
    asks = browser.script("const e = new Event('beforeunload', {cancelable: true});"
                          "window.dispatchEvent(e); return e.defaultPrevented")
    picture("board-run")
    click(browser, "RunStop")
    ended = run_view(browser)

    check(refused["last"].startswith("FAILED: board 2\nthe boot loader on the chosen port "
                                     "answers with hardware version 2, firmware version 1.99") and
          refused["goOn"] and refused["counts"] == "Written: 1, failed: 1" and
          refused["filters"][-1] == [{"usbVendorId": 0x2341, "usbProductId": 0x0043}],
          f"the run at the refused board: {refused}")
    check(left["opened"] == opened and left["status"] == "Unplug board 3" and
          left["last"] == "WRITTEN: board 3" and left["counts"] == "Written: 2, failed: 1",
          f"a board left plugged in: {left}")
    check(asks, "leaving the page during a run does not ask")
    check(ended["status"].startswith("The run has ended: 2 boards written, 1 failed"),
          f"the run's end: {ended}")
    check(first == INITIAL + PATTERN[8:] and second == PATTERN and
          third == INITIAL + PATTERN[8:], "what the boards hold")
    name = browser.script("const link = document.querySelector('#RunLog a[download]');"
                          "return link && link.download")
    browser.driver.find_element(By.CSS_SELECTOR, "#RunLog a[download]").click()
    path = browser.downloaded(name) if name else None
    records = []
    if path:
        with open(path, encoding="utf-8") as log:
            records = [json.loads(line) for line in log]
    check([(r["sequence"], r["result"], r["image"], r["before"]) for r in records] == [
        (1, "written", "01019001909B9B80", PATTERN[:8].hex().upper()),
        (2, "refused", "01019001909B9B80", None),
        (3, "written", "01019001909B9B80", "01320001909B9B86")] and
        all(r["usb"] == {"vendor": "2341", "product": "0043", "serial": ""} for r in records),
        f"the run's log {name}: {records}")


def check_preview_follows(browser, check, picture):
    """What Write puts in follows the form as it is typed, the bytes the form's own preview
    shows; settings the window refuses leave Write off with the window's message, and no port is
    asked for."""
    def typed(text):
        browser.script("const e = document.getElementById('Edit1'); e.value = arguments[0];"
                       "e.dispatchEvent(new Event('input', {bubbles: true}));", text)
        return section(browser)
    preview = section(browser)["preview"].rstrip("\n")
    check(preview.startswith("Write puts into addresses 0 to 7:\n") and
          preview.endswith("Bytes: 01019001909B9B80"), f"what Write puts in: {preview!r}")
    changed = typed("3")["preview"].rstrip("\n")
    bytes_line = re.search(r"Bytes: ([0-9A-F]{16})$", changed)
    form_preview = browser.element("Preview").text
    check(bytes_line and bytes_line[1] != "01019001909B9B80" and
          f":08000000{bytes_line[1]}" in form_preview,
          f"what Write puts in after a change: {changed!r}, the form's {form_preview!r}")
    state = typed("abc")
    requests = state["requests"]
    click(browser, "BoardWrite")
    refused = "Write puts nothing into the board now: 'abc' ist kein gültiger Integerwert."
    write_off = browser.script("return document.getElementById('BoardWrite').disabled")
    check(state["preview"].rstrip("\n") == refused and write_off and
          section(browser)["requests"] == requests, f"refused settings: {state}")
    picture("board-refused-settings")
    typed("0")


def check_read(browser, program, boot_loader, work, check, picture):
    """A read of what a board holds, through a framing error half-way: the port's new stream is
    read on. It writes nothing, and keeps no backup."""
    browser.script("window.__serial.failAfter = {bytes: 60, name: 'FramingError',"
                   "                             message: 'A framing error occurred.'}")
    before = section(browser)
    with SimulatedBoard(program, boot_loader, work,
                        bytes.fromhex("01320001909B9B86") + PATTERN[8:]) as board:
        took = timed_run(browser, "BoardRead", board)
        eeprom = board.stop()
    state = section(browser)
    if took is not None:
        print(f"a read took {took:.1f} s from the click")
    check(browser.script("return window.__serial.failAfter") is None,
          "the read ended before the framing error")
    check(state["headline"].startswith("Read: 1024 bytes in ") and
          "12800 steps" in state["details"] and "X axis first" in state["details"] and
          state["changes"] == [], f"the read through a framing error: {state['result']!r}")
    check(state["opened"] == before["opened"] + 1 and state["closed"] == state["opened"],
          f"the port after the read: {state}")
    check(state["reads"] > 0 and state["writes"] == 0 and state["backups"] == before["backups"],
          f"what the read did: {state}")
    picture("board-read")
    check(eeprom == bytes.fromhex("01320001909B9B86") + PATTERN[8:], "the read changed the board")


def check_silent_boards(browser, check, picture):
    """Boards that do not answer: given up, the port closed again. The arduino programmer's own
    attempts end first; stk500v2's take longer, and the session's time limit ends them."""
    for programmer in ("arduino", "stk500v2"):
        choose(browser, BoardProgrammer=programmer)
        # The section while it waits, past the notice that the board has not answered yet.
        took = timed_run(browser, "BoardRead", None, meanwhile=lambda: (
            time.sleep(3), picture(f"board-waiting-{programmer}")))
        state = section(browser)
        check(took is not None and state["headline"].startswith("Nothing read: ") and
              "does not answer" in state["details"],
              f"a silent board on {programmer}: {state['result']!r}")
        check(state["closed"] == state["opened"], f"the port after a silent board: {state}")
        if took is not None:
            print(f"a silent board on {programmer} was given up after {took:.1f} s")
        picture(f"board-silent-{programmer}")
    choose(browser, BoardProgrammer="arduino")


# Stops during a write: while the EEPROM is read whole (its first read page), before anything is
# written, nothing is; once the write has begun (its first program page), the write is let finish
# and checked.
STOPS = [
    (0x74, lambda state: state["details"] == "stopped by the user; nothing was written to the "
     "board on the chosen port." and state["headline"].startswith("Nothing written: stopped by "
                                                                  "the user, "),
     lambda eeprom: eeprom == PATTERN, False),
    (0x64, lambda state: state["headline"].startswith("Written and verified: 8 bytes in "),
     lambda eeprom: eeprom == INITIAL + PATTERN[8:], True),
]


def check_stops(browser, program, boot_loader, work, check, picture):
    for command, result_is, eeprom_is, kept in STOPS:
        backups = section(browser)["backups"]
        browser.script("window.__serial.stopAt = arguments[0]", command)
        with SimulatedBoard(program, boot_loader, work, PATTERN) as board:
            timed_run(browser, "BoardWrite", board)
            eeprom = board.stop()
        state = section(browser)
        what = f"a stop at the first {'read' if command == 0x74 else 'program'} page"
        check(browser.script("return window.__serial.stopAt") is None, f"{what}: not reached")
        check(result_is(state), f"{what}: {state['result']!r}")
        check(eeprom_is(eeprom), f"{what}: the EEPROM holds {eeprom[:16].hex()}...")
        new = [key for key in state["backups"] if key not in backups]
        check(len(new) == (1 if kept else 0) and (state["writes"] > 0) == kept,
              f"{what}: the backups {new}, {state['writes']} program pages")
        check(state["closed"] == state["opened"] and state["afterClose"] == [] and state["stop"],
              f"{what}: the port and the buttons after it: {state}")
        picture(f"board-stop-at-{'read' if command == 0x74 else 'program'}-page")


# Ports unplugged during a write: while the EEPROM is read (200 bytes into the session) and once
# the write has begun (at its first program page).
LOST_PORTS = [
    ({"bytes": 200}, "; nothing was written to the board on the chosen port."),
    ({"bytes": 0, "from": 0x64}, "; the board on the chosen port may hold part of the write; "
     "what it held before is in the backup vardel-backup-"),
]


def check_faults(browser, program, boot_loader, work, check, picture):
    """A run given up while its avrdude still waits on the port touches the port no more; a port
    that goes away is named; a crash of avrdude is one, at once."""
    browser.script("window.__serial.holdWrites = true")
    took = timed_run(browser, "BoardRead", None)
    browser.script("window.__serial.holdWrites = false; window.__serial.releaseWrites()")
    time.sleep(4)  # avrdude's ten attempts to get in sync, each with a pulse on DTR
    state = section(browser)
    check(took is not None and "does not answer" in state["details"],
          f"a port that takes no bytes: {state['result']!r}")
    if took is not None:
        print(f"a port that takes no bytes was given up after {took:.1f} s")
    check(state["afterClose"] == [] and state["closed"] == state["opened"],
          f"the port after a run given up: {state}")

    for fault, tail in LOST_PORTS:
        browser.script("window.__serial.failAfter = Object.assign(arguments[0], "
                       "{name: 'NetworkError', message: 'The device has been lost.'})", fault)
        with SimulatedBoard(program, boot_loader, work, PATTERN) as board:
            took = timed_run(browser, "BoardWrite", board)
            eeprom = board.stop()
        browser.script("window.__serial.plugIn()")
        state = section(browser)
        lost = ("the chosen port was lost during the session (unplugged?): The device has been "
                "lost" + tail)
        unfinished = "from" in fault
        check(state["details"].startswith(lost) and state["headline"].startswith(
            "The write did not finish: " if unfinished else "Nothing written: "),
            f"a port unplugged during a write, {fault}: {state['result']!r}")
        check(took is not None, f"a port unplugged during a write, {fault}: not given up")
        if took is not None:
            print(f"a port unplugged during a write ({fault}) was named after {took:.1f} s")
        check(eeprom[8:] == PATTERN[8:], "a byte beyond address 7 changed")
        picture("board-lost-" + ("during-write" if "from" in fault else "before-write"))

    browser.script("window.__serial.crash = 'armed'")
    with SimulatedBoard(program, boot_loader, work, PATTERN) as board:
        took = timed_run(browser, "BoardRead", board)
        board.stop()
    state = section(browser)
    check(state["details"] == "avrdude crashed (inside the page: unreachable); nothing was "
          "written to the board on the chosen port.", f"avrdude crashed: {state['result']!r}")
    check(took is not None, "avrdude crashed: not reported")
    if took is not None:
        print(f"a crash of avrdude was reported after {took:.1f} s")
    check(state["closed"] == state["opened"] and state["afterClose"] == [],
          f"the port after a crash: {state}")
    picture("board-crash")


def check_optiboot(browser, program, work, check, picture):
    """Optiboot 4.4, which takes EEPROM pages for flash pages: the write and the read are refused
    at the session's first prompt, before either reads or writes a memory, also when the boot
    loader is known: no question is asked whether it writes EEPROM. It talks at 115200 baud."""
    choose(browser, BoardBaud="115200")
    for button in ("BoardWrite", "BoardRead"):
        backups = section(browser)["backups"]
        with SimulatedBoard(program, SimulatedBoard.optiboot(program), work, PATTERN) as board:
            timed_run(browser, button, board)
            eeprom = board.stop()  # the flash is checked there
        state = section(browser)
        check(not state["progress"] and state["question"] is None,
              f"the progress and the question after a refusal: {state}")
        what, done = ("write", "written") if button == "BoardWrite" else ("read", "read")
        refused = (f"the boot loader on the chosen port is Optiboot 4.4 (hardware version 3, "
                   f"firmware version 4.4), which cannot {what} EEPROM: ")
        check(state["details"].startswith(refused) and
              f"Nothing was {done}." in state["details"] and
              not browser.script("return document.querySelector('#BoardResult a')"),
              f"Optiboot, {what}: {state['result']!r}")
        check(state["reads"] == 0 and state["writes"] == 0 and state["backups"] == backups,
              f"Optiboot, {what}: EEPROM commands sent or a backup kept: {state}")
        check(eeprom == PATTERN, f"Optiboot, {what}: the EEPROM changed")
        picture(f"board-optiboot-{what}")
    choose(browser, BoardBaud="57600")


# Programmer names avrdude does not resolve to one of its own: refused before any port is asked
# for. The page's list offers neither; the test adds them to it.
REFUSED_NAMES = [
    ("nosuch", 'avrdude knows no programmer "nosuch"'),
    ("ardu*", 'the programmer "ardu*" holds "*", "?" or "/"'),
]


def check_refused_names(browser, check, picture):
    for name, refusal in REFUSED_NAMES:
        browser.script("document.getElementById('BoardProgrammer').add(new Option("
                       "arguments[0], arguments[0]))", name)
        choose(browser, BoardProgrammer=name)
        requests = section(browser)["requests"]
        click(browser, "BoardRead")
        browser.wait_for(lambda: section(browser)["details"].startswith(refusal) and
                         not busy(browser), 10)
        state = section(browser)
        check(state["details"].startswith(refusal) and state["requests"] == requests,
              f"the programmer {name!r}: {state['result']!r}, {state['requests']} requests")
        picture("board-unknown-programmer" if name == "nosuch" else "board-pattern-programmer")
        browser.script("document.getElementById('BoardProgrammer').lastElementChild.remove()")
    choose(browser, BoardProgrammer="arduino")


def pictures(browser, folder):
    """What takes a picture of the whole board section (or of the element named), as NAME.png in
    the folder (none: no pictures), also of what lies below the window: Chromium's own capture of
    the page. That capture lays the page out without its scroll bar, and so is the element
    measured."""
    def picture(name, element_id="Board"):
        if not folder:
            return
        clip = browser.script("document.documentElement.style.overflow = 'hidden';"
                              "const r = document.getElementById(arguments[0])"
                              "    .getBoundingClientRect();"
                              "return {x: r.x + scrollX, y: r.y + scrollY, width: r.width,"
                              "        height: r.height, scale: 1};", element_id)
        shot = browser.driver.execute_cdp_cmd("Page.captureScreenshot", {
            "format": "png", "captureBeyondViewport": True, "clip": clip})
        browser.script("document.documentElement.style.overflow = ''")
        with open(os.path.join(folder, name + ".png"), "wb") as out:
            out.write(base64.b64decode(shot["data"]))
    return picture


def check_board(browser, page_name, program, boot_loader, work, check, screenshot_dir=None):
    """Every check of the section against the simulated boards; with a folder, a picture of each
    state they leave it in (screenshot-board.png after the first write, board-*.png)."""
    picture = pictures(browser, screenshot_dir)
    browser.add_startup_script(STAND_IN)
    browser.open(page_name)
    choose(browser, BoardProgrammer="arduino", BoardPart="m328p", BoardBaud="57600")
    check_writes(browser, program, boot_loader, work, check, picture)
    check_changes_and_put_back(browser, program, boot_loader, work, check, picture)
    check_restore(browser, program, boot_loader, work, check, picture)
    check_unknown_boot_loader(browser, program, boot_loader, work, check, picture)
    check_production_run(browser, program, boot_loader, work, check, picture)
    check_read(browser, program, boot_loader, work, check, picture)
    check_stops(browser, program, boot_loader, work, check, picture)
    check_optiboot(browser, program, work, check, picture)
    check_silent_boards(browser, check, picture)
    check_faults(browser, program, boot_loader, work, check, picture)
    check_refused_names(browser, check, picture)

    check_preview_follows(browser, check, picture)

    # No port chosen in the browser's chooser: nothing happens.
    state = section(browser)
    browser.script("window.__serial.cancel = true")
    click(browser, "BoardRead")
    browser.wait_for(lambda: not busy(browser), 10)
    after = section(browser)
    check(after["result"] == state["result"] and after["opened"] == state["opened"],
          f"no port chosen: {after}")
    check(not browser.script("return document.getElementById('BoardRead').disabled"),
          "the buttons after no port was chosen")

    # The choices are remembered; nothing of the form is.
    browser.open(page_name)
    choices = browser.script("return ['BoardProgrammer', 'BoardPart', 'BoardBaud'].map("
                             "(id) => document.getElementById(id).value)")
    check(choices == ["arduino", "m328p", "57600"], f"the choices after a reload: {choices}")
    check(browser.element("Edit1").get_attribute("value") == "0", "the form was kept")
    if browser.engine == "chromium":
        # The backup's download is a blob of the page's own, not a request.
        requests = [url for url in browser.network_requests()
                    if url != browser.page_url and not url.startswith("blob:")]
        check(requests == [], f"the board section's network requests: {requests}")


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
          browser.script("return document.getElementById('BoardSession').hidden"),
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
