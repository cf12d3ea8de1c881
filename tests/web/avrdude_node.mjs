// The page's avrdude (the WebAssembly module with its Web Serial backend) under node, against the
// simulated board: the board's pseudo-terminal stands in for the Web Serial port.
// Usage: node avrdude_node.mjs AVRDUDE.js AVRDUDE.conf SIMULATED_BOARD BOOT_LOADER
import {execFileSync, spawn} from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import tty from "node:tty";
import {createRequire} from "node:module";

const [avrdudeJs, avrdudeConf, simulatedBoard, bootLoader] = process.argv.slice(2);
const createAvrdude = createRequire(import.meta.url)(path.resolve(avrdudeJs));
// Compiled once, instantiated for each run, as the page does.
const compiled = await WebAssembly.compile(fs.readFileSync(avrdudeJs.replace(/\.js$/, ".wasm")));
const work = fs.mkdtempSync(path.join(os.tmpdir(), "vardel-avrdude-"));
const failures = [];
const check = (condition, what) => {
    if (!condition) {
        failures.push(what);
        console.error("FAIL:", what);
    }
};

// A Web Serial port as the page's backend sees it, over a terminal device.
class TerminalPort {
    constructor(device) {
        this.device = device;
        this.pending = [];
        this.waiter = null;
        this.opened = 0;
        this.closed = 0;
    }
    async open(baud) {
        execFileSync("stty", ["-F", this.device, "raw", "-echo", String(baud)]);
        this.fd = fs.openSync(this.device, fs.constants.O_RDWR | fs.constants.O_NOCTTY);
        // Read as a terminal is read, without a thread that blocks in read().
        this.stream = new tty.ReadStream(this.fd);
        this.stream.setRawMode(true);
        this.stream.on("data", (chunk) => {
            this.pending.push(...chunk);
            this.waiter?.();
        });
        this.stream.on("error", () => {});
        this.opened++;
        return "";
    }
    async send(bytes) {
        fs.writeSync(this.fd, bytes);
        return "";
    }
    async receive(count, milliseconds) {
        const deadline = Date.now() + milliseconds;
        while (this.pending.length < count) {
            const left = deadline - Date.now();
            if (left <= 0) {
                return null;
            }
            await new Promise((done) => {
                this.waiter = done;
                setTimeout(done, left);
            });
            this.waiter = null;
        }
        return Uint8Array.from(this.pending.splice(0, count));
    }
    async drain(milliseconds) {
        await new Promise((done) => setTimeout(done, milliseconds));
        return this.pending.splice(0).length;
    }
    async setSignals() {
        return ""; // a pseudo-terminal has no modem lines
    }
    async close() {
        if (this.fd !== undefined) {
            this.stream.destroy(); // closes the descriptor too
            this.fd = undefined;
            this.closed++;
        }
    }
}

// One run of avrdude in a module of its own, as the page runs it: exit code, output, messages.
async function runAvrdude(port, args) {
    let output = "";
    let messages = "";
    let exited;
    const done = new Promise((resolve) => {
        exited = resolve;
    });
    const module = await createAvrdude({
        webSerial: port,
        instantiateWasm: (imports, receive) => {
            WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance));
            return {};
        },
        thisProgram: "avrdude",
        print: (line) => {
            output += line + "\n";
        },
        // Its messages byte by byte, so that the progress marks come as they are drawn.
        stderr: (byte) => {
            messages += String.fromCharCode(byte);
        },
        // Every way out of avrdude (its exit() calls, and the end of its main) ends here; the
        // unwinding out of the program is caught by the module itself.
        quit: (code, unwind) => {
            exited(code);
            throw unwind;
        },
    });
    module.FS.writeFile("/avrdude.conf", fs.readFileSync(avrdudeConf));
    const words = ["avrdude", "-C", "/avrdude.conf", ...args];
    const argv = module._malloc(4 * (words.length + 1));
    words.forEach((word, i) => module.HEAPU32[argv / 4 + i] = module.allocateUTF8(word));
    module.HEAPU32[argv / 4 + words.length] = 0;
    module.ccall("vardel_avrdude", "number", ["number", "number"], [words.length, argv],
        {async: true}).catch((error) => {
        if (error?.name !== "ExitStatus") {
            throw error;
        }
    });
    const code = await done;
    // avrdude leaves the port open when it gives up; the page closes it after every run.
    await port.close();
    return {code, output, messages};
}

function startBoard(eeprom) {
    const before = path.join(work, "before.bin");
    const after = path.join(work, "after.bin");
    fs.writeFileSync(before, eeprom);
    const board = spawn(simulatedBoard, [bootLoader, "--eeprom", before, "--dump", after]);
    return new Promise((resolve) => {
        let said = "";
        board.stdout.on("data", (chunk) => {
            said += chunk;
            const line = said.match(/^board: (.*)$/m);
            if (line) {
                resolve({
                    port: line[1],
                    stop: () => new Promise((ended) => {
                        board.on("exit", () => ended(fs.readFileSync(after)));
                        board.kill("SIGTERM");
                    }),
                });
            }
        });
    });
}

const pattern = Buffer.from(Array.from({length: 1024}, (_, i) => (i * 7 + 3) & 0xFF));
const image = "01064001909B9B80";
const connection = (device, part = "m328p") =>
    ["-c", "arduino", "-p", part, "-P", device, "-b", "57600", "-x", "attempts=2"];
const bytes = image.match(/../g).map((byte) => "0x" + byte).join(",");

// A write: addresses 0 to 7 only, verified and read back; the rest as it was.
{
    const board = await startBoard(pattern);
    const port = new TerminalPort(board.port);
    const run = await runAvrdude(port, [...connection(board.port), "-D", "-U",
        `eeprom:w:${bytes}:m`, "-U", "eeprom:r:-:i"]);
    check(run.code === 0, `write: exit code ${run.code}: ${run.messages}`);
    check(run.output.startsWith(":20000000" + image), `write: read back ${run.output.slice(0, 60)}`);
    check(/Writing \| #{50} \| 100%/.test(run.messages), "write: the progress bar");
    check(port.opened >= 1 && port.closed === port.opened, `write: port opened ${port.opened}, ` +
        `closed ${port.closed}`);
    check(/ser_recv|not responding/.test(run.messages) === false, "write: a read timed out");
    const after = await board.stop();
    check(after.subarray(0, 8).toString("hex").toUpperCase() === image, "write: the image");
    check(after.subarray(8).equals(pattern.subarray(8)), "write: a byte beyond address 7 changed");
}

// Another chip than the one asked for: avrdude's signature check stops it.
{
    const board = await startBoard(pattern);
    const run = await runAvrdude(new TerminalPort(board.port),
        [...connection(board.port, "m168"), "-U", "eeprom:r:-:i"]);
    check(run.code === 1 && /expected signature for ATmega168 is 1E 94 06/.test(run.messages),
        `another part: exit code ${run.code}: ${run.messages}`);
    check((await board.stop()).equals(pattern), "another part: the EEPROM changed");
}

// A port where nothing answers: avrdude gives up by itself, its reads timing out.
{
    const holder = spawn("python3", ["-c", "import os, time; c, d = os.openpty(); " +
        "print(os.ttyname(d), flush=True); time.sleep(120)"]);
    const device = await new Promise((resolve) => holder.stdout.once("data", (line) =>
        resolve(String(line).trim())));
    const port = new TerminalPort(device);
    const started = Date.now();
    const run = await runAvrdude(port, [...connection(device), "-U", "eeprom:r:-:i"]);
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
