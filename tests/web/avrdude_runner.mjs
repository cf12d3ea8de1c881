// The page's avrdude (the WebAssembly module with its Web Serial backend) under node, on a
// terminal device in place of the Web Serial port, and the simulated board it is run against:
// for the node test and the benchmark.
import {execFileSync, spawn} from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import tty from "node:tty";
import {createRequire} from "node:module";

// avrdude's module, compiled once; each run instantiates it afresh, as the page does.
export async function loadAvrdude(avrdudeJs, avrdudeConf) {
    return {
        create: createRequire(import.meta.url)(path.resolve(avrdudeJs)),
        compiled: await WebAssembly.compile(fs.readFileSync(avrdudeJs.replace(/\.js$/, ".wasm"))),
        conf: fs.readFileSync(avrdudeConf),
    };
}

// A Web Serial port as the page's backend sees it, over a terminal device.
export class TerminalPort {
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
// `terminal` hands avrdude's terminal (-t) its lines: called with the output so far each time
// avrdude waits for a line, it returns the line. `files` are put into the module's file system
// before avrdude starts ({path: text}), and `started` gets the module then, for the files it may
// change while avrdude runs.
export async function runAvrdude(avrdude, port, args,
                                 {terminal = null, files = {}, started = null} = {}) {
    let output = "";
    let messages = "";
    let exited;
    const done = new Promise((resolve) => {
        exited = resolve;
    });
    const module = await avrdude.create({
        webSerial: port,
        instantiateWasm: (imports, receive) => {
            WebAssembly.instantiate(avrdude.compiled, imports).then((instance) => receive(instance));
            return {};
        },
        thisProgram: "avrdude",
        // Its output and messages byte by byte: the terminal's prompt ends in no newline, and
        // the progress marks come as they are drawn.
        stdout: (byte) => {
            output += String.fromCharCode(byte);
        },
        stderr: (byte) => {
            messages += String.fromCharCode(byte);
        },
        terminalLine: async () => terminal(output, messages),
        // Every way out of avrdude (its exit() calls, and the end of its main) ends here; the
        // unwinding out of the program is caught by the module itself.
        quit: (code, unwind) => {
            exited(code);
            throw unwind;
        },
    });
    module.FS.writeFile("/avrdude.conf", avrdude.conf);
    for (const [file, text] of Object.entries(files)) {
        module.FS.writeFile(file, text);
    }
    started?.(module);
    const words = ["avrdude", "-C", "/avrdude.conf", ...args];
    const argv = module._malloc(4 * (words.length + 1));
    words.forEach((word, i) => module.HEAPU32[argv / 4 + i] = module.allocateUTF8(word));
    module.HEAPU32[argv / 4 + words.length] = 0;
    // A run that never waits ends inside the call, with the unwinding of its exit.
    Promise.resolve().then(() => module.ccall("vardel_avrdude", "number", ["number", "number"],
        [words.length, argv], {async: true})).catch((error) => {
        if (error?.name !== "ExitStatus") {
            throw error;
        }
    });
    const code = await done;
    // avrdude leaves the port open when it gives up; the page closes it after every run.
    await port?.close();
    return {code, output, messages};
}

// The simulated board's firmware below its boot loader (then erased to the boot loader): a valid
// configuration image that is not the EEPROM's, then a pattern. No run may change it.
export const FIRMWARE = Buffer.from([0x01, 0x32, 0x00, 0x01, 0x90, 0x9B, 0x9B, 0x86,
    ...Array.from({length: 4096 - 8}, (_, i) => ((i + 8) * 13 + 11) & 0xFF)]);

// Where a flash dump differs from the firmware, in words; "" when it does not.
export function flashChanges(flash) {
    const changed = [];
    flash.forEach((byte, i) => {
        if (byte !== (i < FIRMWARE.length ? FIRMWARE[i] : 0xFF)) {
            changed.push(i);
        }
    });
    if (flash.length < FIRMWARE.length) {
        return `a flash dump of ${flash.length} bytes`;
    }
    return changed.length === 0 ? "" :
        `the flash below the boot loader changed: ${changed.length} bytes from address ${changed[0]}`;
}

// The board on a pseudo-terminal: its port, and stop(), which ends it and gives what its EEPROM
// holds; its flash below the boot loader is `flash` after that.
export function startBoard(simulatedBoard, bootLoader, work, eeprom) {
    const before = path.join(work, "before.bin");
    const after = path.join(work, "after.bin");
    const flash = path.join(work, "flash.bin");
    fs.writeFileSync(before, eeprom);
    const board = spawn(simulatedBoard, [bootLoader, "--eeprom", before, "--dump", after,
        "--flash-dump", flash]);
    return new Promise((resolve) => {
        let said = "";
        board.stdout.on("data", (chunk) => {
            said += chunk;
            const line = said.match(/^board: (.*)$/m);
            if (line) {
                const started = {
                    port: line[1],
                    flash: null,
                    stop: () => new Promise((ended) => {
                        board.on("exit", () => {
                            started.flash = fs.readFileSync(flash);
                            ended(fs.readFileSync(after));
                        });
                        board.kill("SIGTERM");
                    }),
                };
                resolve(started);
            }
        });
    });
}
