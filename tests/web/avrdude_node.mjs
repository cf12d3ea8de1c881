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
// The image as the session's image file holds it, with the line ends of a Windows editor.
const imageHex = ":08000000" + image + "6A\r\n:00000001FF\r\n";
const prompt = "avrdude> ";

// avrdude resolves a programmer's and a part's name as it reads them, ignoring case, and touches
// no port for it.
{
    const run = await runAvrdude(avrdude, null, ["-c", "ARDUINO/St", "-p", "atmega328p/St"]);
    check(run.code === 0 && run.output.includes('.prog\tarduino\tid\t"arduino"\n') &&
        run.output.includes('.pt\tATmega328P\tid\t"m328p"\n') &&
        run.output.includes(".ptmm\tATmega328P\teeprom\tsize\t1024\n"),
        `the resolution: exit code ${run.code}: ${run.output.slice(0, 200)}`);
}

// A session as the page runs it: avrdude names the programmer (-v) and waits at its terminal,
// whose lines the page hands it as they are asked for; the whole EEPROM is dumped there, then the
// image file gets its bytes and the terminal is left, and avrdude writes addresses 0 to 7 only,
// verifies them and reads the whole EEPROM back.
{
    const board = await startBoard(simulatedBoard, bootLoader, work, pattern);
    const port = new TerminalPort(board.port);
    const asked = [];
    let module = null;
    const run = await runAvrdude(avrdude, port, [...connection(board.port), "-v", "-t", "-D",
        "-U", "eeprom:w:/image.hex:i", "-U", "eeprom:r:-:i"], {
        files: {"/image.hex": ""},
        started: (started) => {
            module = started;
        },
        terminal: (output, messages) => {
            asked.push({output, messages});
            if (asked.length === 1) {
                return "dump eeprom 0 ...\n";
            }
            module.FS.writeFile("/image.hex", imageHex);
            return "quit\n";
        },
    });
    check(run.code === 0, `session: exit code ${run.code}: ${run.messages.slice(-400)}`);
    check(asked.length === 2 && asked[0].output === prompt &&
        /Firmware Version: 1\.16\n/.test(asked[0].messages),
        `session: the first prompt, after the programmer's versions: ${JSON.stringify(asked[0])}`);
    // Each line is echoed after its prompt, and the dump follows it, 16 bytes a line.
    const dump = (asked[1]?.output ?? "").slice(prompt.length);
    const lines = dump.split("\n");
    check(lines[0] === "dump eeprom 0 ..." && dump.endsWith("\n" + prompt),
        `session: the dump's frame: ${JSON.stringify(dump.slice(0, 40))} ... ` +
        JSON.stringify(dump.slice(-40)));
    const dumped = Buffer.from(lines.filter((line) => /^[0-9a-f]{4}  /.test(line)).flatMap(
        (line) => line.slice(6, 55).trim().split(/ +/).map((byte) => parseInt(byte, 16))));
    check(dumped.equals(pattern), `session: the dump holds ${dumped.length} other bytes`);
    const after = run.output.slice(asked[1]?.output.length ?? 0);
    check(after.startsWith("quit\n:20000000" + image),
        `session: after the terminal ${JSON.stringify(after.slice(0, 60))}`);
    check(/8 bytes of eeprom verified/.test(run.messages), "session: the verify");
    check(port.opened >= 1 && port.closed === port.opened, `session: port opened ` +
        `${port.opened}, closed ${port.closed}`);
    const eeprom = await board.stop();
    check(flashChanges(board.flash) === "", `session: ${flashChanges(board.flash)}`);
    check(eeprom.subarray(0, 8).toString("hex").toUpperCase() === image, "session: the image");
    check(eeprom.subarray(8).equals(pattern.subarray(8)),
        "session: a byte beyond address 7 changed");
}

// Had the terminal been left with the image file still empty, avrdude would write nothing: it
// finds no record to write, and ends.
{
    const board = await startBoard(simulatedBoard, bootLoader, work, pattern);
    const run = await runAvrdude(avrdude, new TerminalPort(board.port), [...connection(board.port),
        "-t", "-D", "-U", "eeprom:w:/image.hex:i", "-U", "eeprom:r:-:i"], {
        files: {"/image.hex": ""},
        terminal: () => "quit\n",
    });
    check(run.code === 1 &&
        /no valid record found in Intel Hex file \/image\.hex/.test(run.messages) &&
        !/bytes of eeprom written/.test(run.messages) && !run.output.includes(":00000001FF"),
        `an empty image: exit code ${run.code}: ${run.messages.slice(-300)}`);
    check((await board.stop()).equals(pattern), "an empty image: the EEPROM changed");
    check(flashChanges(board.flash) === "", `an empty image: ${flashChanges(board.flash)}`);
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
