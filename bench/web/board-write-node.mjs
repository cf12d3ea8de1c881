// A write with verify and read-back on the simulated board by the page's avrdude (WebAssembly,
// its Web Serial backend on the board's terminal, under node), against the same write by the
// native avrdude, interleaved round by round, one board each.
// Usage: node board-write-node.mjs AVRDUDE.js AVRDUDE.conf SIMULATED_BOARD BOOT_LOADER [ROUNDS]
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import {TerminalPort, loadAvrdude, runAvrdude, startBoard} from
    "../../tests/web/avrdude_runner.mjs";

const [avrdudeJs, avrdudeConf, simulatedBoard, bootLoader, rounds = "9"] = process.argv.slice(2);
const avrdude = await loadAvrdude(avrdudeJs, avrdudeConf);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "vardel-bench-"));
const eeprom = Buffer.alloc(1024, 0xFF);
const write = (device) => ["-c", "arduino", "-p", "m328p", "-P", device, "-b", "57600", "-x",
    "attempts=2", "-D", "-U", "eeprom:w:0x01,0x01,0x90,0x01,0x90,0x9B,0x9B,0x80:m", "-U",
    "eeprom:r:-:i"];
const samples = {module: [], native: []};
for (let round = 0; round <= Number(rounds); round++) {
    let board = await startBoard(simulatedBoard, bootLoader, work, eeprom);
    let started = performance.now();
    const run = await runAvrdude(avrdude, new TerminalPort(board.port), write(board.port));
    const module = performance.now() - started;
    await board.stop();
    board = await startBoard(simulatedBoard, bootLoader, work, eeprom);
    started = performance.now();
    execFileSync("avrdude", write(board.port), {stdio: "ignore"});
    const native = performance.now() - started;
    await board.stop();
    if (run.code !== 0) {
        throw new Error("the write failed: " + run.messages);
    }
    if (round > 0) {
        samples.module.push(module);
        samples.native.push(native);
    }
}
const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
for (const [name, values] of Object.entries(samples)) {
    console.log(`${name.padEnd(7)} write + read-back ${median(values).toFixed(0).padStart(6)} ms ` +
        `(min ${Math.min(...values).toFixed(0)}, max ${Math.max(...values).toFixed(0)})`);
}
console.log(`rounds: ${rounds}\navrdude in WebAssembly / native = ` +
    (median(samples.module) / median(samples.native)).toFixed(2));
fs.rmSync(work, {recursive: true, force: true});
