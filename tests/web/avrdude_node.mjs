// The page's avrdude (the WebAssembly module with its Web Serial backend) under node, against the
// simulated board: the board's pseudo-terminal stands in for the Web Serial port.
// Usage: node avrdude_node.mjs AVRDUDE.js AVRDUDE.conf SIMULATED_BOARD BOOT_LOADER
import {spawn} from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import {TerminalPort, flashChanges, loadAvrdude, runAvrdude, startBoard} from "./avrdude_runner.mjs";

const [avrdudeJs, avrdudeConf, simulatedBoard, bootLoader] = process.argv.slice(2);
const avrdude = await loadAvrdude(avrdudeJs, avrdudeConf);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "vardel-avrdude-"));
const failures = [];
const check = (condition, what) => {
    if (!condition) {
        failures.push(what);
        console.error("FAIL:", what);
    }
};

const pattern = Buffer.from(Array.from({length: 1024}, (_, i) => (i * 7 + 3) & 0xFF));
const image = "01064001909B9B80";
const connection = (device, part = "m328p") =>
    ["-c", "arduino", "-p", part, "-P", device, "-b", "57600", "-x", "attempts=2"];
const bytes = image.match(/../g).map((byte) => "0x" + byte).join(",");

// A write: addresses 0 to 7 only, verified and read back; the rest as it was.
{
    const board = await startBoard(simulatedBoard, bootLoader, work, pattern);
    const port = new TerminalPort(board.port);
    const run = await runAvrdude(avrdude, port, [...connection(board.port), "-D", "-U",
        `eeprom:w:${bytes}:m`, "-U", "eeprom:r:-:i"]);
    check(run.code === 0, `write: exit code ${run.code}: ${run.messages}`);
    check(run.output.startsWith(":20000000" + image), `write: read back ${run.output.slice(0, 60)}`);
    check(/Writing \| #{50} \| 100%/.test(run.messages), "write: the progress bar");
    check(port.opened >= 1 && port.closed === port.opened, `write: port opened ${port.opened}, ` +
        `closed ${port.closed}`);
    check(/ser_recv|not responding/.test(run.messages) === false, "write: a read timed out");
    const after = await board.stop();
    check(flashChanges(board.flash) === "", `write: ${flashChanges(board.flash)}`);
    check(after.subarray(0, 8).toString("hex").toUpperCase() === image, "write: the image");
    check(after.subarray(8).equals(pattern.subarray(8)), "write: a byte beyond address 7 changed");
}

// Another chip than the one asked for: avrdude's signature check stops it.
{
    const board = await startBoard(simulatedBoard, bootLoader, work, pattern);
    const run = await runAvrdude(avrdude, new TerminalPort(board.port),
        [...connection(board.port, "m168"), "-U", "eeprom:r:-:i"]);
    check(run.code === 1 && /expected signature for ATmega168 is 1E 94 06/.test(run.messages),
        `another part: exit code ${run.code}: ${run.messages}`);
    check((await board.stop()).equals(pattern), "another part: the EEPROM changed");
    check(flashChanges(board.flash) === "", `another part: ${flashChanges(board.flash)}`);
}

// A port where nothing answers: avrdude gives up by itself, its reads timing out.
{
    const holder = spawn("python3", ["-c", "import os, time; c, d = os.openpty(); " +
        "print(os.ttyname(d), flush=True); time.sleep(120)"]);
    const device = await new Promise((resolve) => holder.stdout.once("data", (line) =>
        resolve(String(line).trim())));
    const port = new TerminalPort(device);
    const started = Date.now();
    const run = await runAvrdude(avrdude, port, [...connection(device), "-U", "eeprom:r:-:i"]);
    holder.kill();
    check(run.code === 1 && /not in sync/.test(run.messages),
        `a silent port: exit code ${run.code}: ${run.messages}`);
    check(port.closed === port.opened, "a silent port: the port is closed again");
    console.log(`a silent port was given up after ${Date.now() - started} ms`);
}

fs.rmSync(work, {recursive: true, force: true});
if (failures.length > 0) {
    console.error(`${failures.length} checks of avrdude in WebAssembly failed`);
    process.exit(1);
}
console.log("avrdude in WebAssembly against the simulated board: passed");
