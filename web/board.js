"use strict";
// The page's board section: writes the form's configuration into the board and reads it back,
// through the same avrdude as the command line's, compiled to WebAssembly, over a Web Serial port
// the user chooses for every run. What avrdude is told, what its messages mean and whether the
// board holds what was written are the core's, as they are vardel-eep's.

const kBoardChoices = ["BoardProgrammer", "BoardPart", "BoardBaud"];
const kStoredChoice = (id) => "vardel." + id;
// How long avrdude may go on once it was told to stop, before the run is given up.
const kStopGrace = 2000;

// A Web Serial port as avrdude's serial backend uses it (Module.webSerial): bytes that come in are
// kept until avrdude asks for them; every error is a text for avrdude to report.
class TSerialLine {
    constructor(port) {
        this.port = port;
        this.received = [];
        this.wake = null;
        this.stopped = false;
    }

    async open(baud) {
        if (this.stopped) {
            return "the run was stopped";
        }
        await this.close();
        try {
            await this.port.open({baudRate: baud > 0 ? baud : 115200});
        } catch (error) {
            return error.message || String(error);
        }
        this.reader = this.port.readable.getReader();
        this.writer = this.port.writable.getWriter();
        this.reading = this.readAll(this.reader);
        return "";
    }

    async readAll(reader) {
        try {
            for (;;) {
                const {value, done} = await reader.read();
                if (done) {
                    return;
                }
                this.received.push(...value);
                this.wake?.();
            }
        } catch {
            // The port was closed, or it went away: avrdude's next read times out.
        }
    }

    async receive(count, milliseconds) {
        const deadline = performance.now() + milliseconds;
        while (this.received.length < count) {
            const left = deadline - performance.now();
            if (this.stopped || left <= 0) {
                return null;
            }
            await new Promise((done) => {
                this.wake = done;
                setTimeout(done, left);
            });
            this.wake = null;
        }
        return Uint8Array.from(this.received.splice(0, count));
    }

    async drain(milliseconds) {
        await new Promise((done) => setTimeout(done, this.stopped ? 0 : milliseconds));
        return this.received.splice(0).length;
    }

    async send(bytes) {
        if (this.stopped || !this.writer) {
            return "the port is not open";
        }
        try {
            await this.writer.write(bytes);
            return "";
        } catch (error) {
            return error.message || String(error);
        }
    }

    async setSignals(on) {
        try {
            await this.port.setSignals({dataTerminalReady: on, requestToSend: on});
            return "";
        } catch (error) {
            return error.message || String(error);
        }
    }

    // Every wait ends at once: avrdude's next read finds nothing, and it gives up.
    stop() {
        this.stopped = true;
        this.wake?.();
    }

    async close() {
        if (!this.reader) {
            return;
        }
        const {reader, writer} = this;
        this.reader = this.writer = null;
        await reader.cancel().catch(() => {});
        await this.reading;
        reader.releaseLock();
        writer.releaseLock();
        await this.port.close().catch(() => {});
    }
}

// The page's avrdude: compiled from the page's own copy the first time it is needed, and started
// afresh for every run, as a program is.
const avrdude = {
    compiled: null,

    // The module lies in the page packed, as text that was never run: its glue is run now (the
    // page's policy knows it by its hash), and its WebAssembly compiled.
    load() {
        if (!this.compiled) {
            const unpacked = (id) => inflate(byId(id).textContent);
            this.compiled = Promise.all([
                unpacked("AvrdudeWasm").then((bytes) => WebAssembly.compile(bytes)),
                unpacked("AvrdudeConf"),
                unpacked("AvrdudeGlue").then((bytes) => {
                    const glue = document.createElement("script");
                    glue.textContent = new TextDecoder().decode(bytes);
                    document.head.append(glue);
                }),
            ]);
        }
        return this.compiled;
    },

    // Starts avrdude with the arguments on the line; `onMessages` gets its standard error as it
    // comes. Resolves with {exited, output}: `exited` a promise of the exit code.
    async start(line, args, onMessages) {
        const [compiled, conf] = await this.load();
        let exit;
        const exited = new Promise((resolve) => {
            exit = resolve;
        });
        let output = "";
        const module = await createAvrdude({
            webSerial: line,
            thisProgram: "avrdude",
            instantiateWasm: (imports, receive) => {
                WebAssembly.instantiate(compiled, imports).then(receive);
                return {};
            },
            print: (text) => {
                output += text + "\n";
            },
            // Byte by byte, so that the progress bars' marks show as they are drawn.
            stderr: (byte) => onMessages(String.fromCharCode(byte)),
            // Every way out of avrdude ends here; the unwinding is the module's own to catch.
            quit: (code, unwind) => {
                exit(code);
                throw unwind;
            },
            onAbort: () => exit(-1),
        });
        module.FS.writeFile("/avrdude.conf", conf);
        const words = ["avrdude", "-C", "/avrdude.conf", ...args];
        const argv = module._malloc(4 * (words.length + 1));
        words.forEach((word, i) => {
            module.HEAPU32[argv / 4 + i] = module.allocateUTF8(word);
        });
        module.HEAPU32[argv / 4 + words.length] = 0;
        module.ccall("vardel_avrdude", "number", ["number", "number"], [words.length, argv],
            {async: true}).catch(() => {});
        return {exited, output: () => output};
    },
};

async function inflate(base64) {
    const packed = new Blob([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))]);
    const stream = packed.stream().pipeThrough(new DecompressionStream("gzip"));
    return new Uint8Array(await new Response(stream).arrayBuffer());
}

// A word for a POSIX shell: as it is when it holds nothing the shell reads, else in quotes.
const shellWord = (word) => /^[A-Za-z0-9_./:=+-]+$/.test(word) ? word
    : "'" + word.replaceAll("'", "'\\''") + "'";

// The board's section. `form` has the page's controls (`controls`, as the core's command takes
// them, and `text(name)`, what a control shows), and what the panel shows with: contentsOf,
// refusal, heading; `changed()` tells the page that the command changed the form.
function startBoardSection(core, form) {
    const result = byId("BoardResult");
    const progress = byId("BoardProgress");
    const log = byId("BoardLog").querySelector("pre");
    // The hundreds of parts stay out of the first paint's style and layout until now.
    byId("BoardPart").append(byId("BoardParts").content);
    const choices = kBoardChoices.map(byId);
    for (const choice of choices) {
        const stored = localStorage.getItem(kStoredChoice(choice.id));
        if (stored !== null && [...choice.options].some((option) => option.value === stored)) {
            choice.value = stored;
        }
        choice.addEventListener("change", () => localStorage.setItem(kStoredChoice(choice.id),
            choice.value));
    }
    const choice = () => ({
        programmer: byId("BoardProgrammer").value,
        part: byId("BoardPart").value,
        baud: byId("BoardBaud").value === "" ? null : Number(byId("BoardBaud").value),
    });

    if (!("serial" in navigator)) {
        byId("BoardNoSerial").hidden = false;
        byId("BoardWrite").disabled = byId("BoardRead").disabled = true;
        progress.hidden = byId("BoardLog").hidden = true;
        const showCommand = () => {
            const words = ["vardel-eep", "write"];
            for (const {control, option} of core.settingNames()) {
                words.push(option, form.text(control));
            }
            const {programmer, part, baud} = choice();
            words.push("--programmer", programmer, "--port", "PORT", "--part", part || "PART");
            if (baud !== null) {
                words.push("--baud", String(baud));
            }
            byId("BoardCommand").textContent = words.map(shellWord).join(" ");
        };
        byId("TForm1").addEventListener("input", showCommand);
        byId("TForm1").addEventListener("vardel-change", showCommand);
        choices.forEach((element) => element.addEventListener("change", showCommand));
        showCommand();
        return;
    }

    const show = (...nodes) => result.replaceChildren(...nodes);
    let running = false;
    const run = async (file) => {
        const prepared = core.boardArguments(choice(), file);
        if (!prepared.ok) {
            show(form.refusal(prepared.message));
            return;
        }
        let port;
        try {
            port = await navigator.serial.requestPort();
        } catch {
            return; // no port chosen: nothing happens
        }
        running = true;
        byId("Board").setAttribute("aria-busy", "true");
        byId("BoardWrite").disabled = byId("BoardRead").disabled = true;
        const line = new TSerialLine(port);
        const watch = new core.AvrdudeRun(choice(), prepared.bars);
        const started = performance.now();
        const elapsed = () => performance.now() - started;
        progress.value = 0;
        log.textContent = "";
        show(form.heading(file ? "Writing the board …" : "Reading the board …"));
        let stopped = false;
        let timer;
        // avrdude's messages come byte by byte; they are taken in ten times a second.
        let pending = "";
        const takeMessages = () => {
            watch.add(pending, elapsed());
            log.textContent += pending;
            pending = "";
            progress.value = watch.progress();
        };
        try {
            const avrdudeRun = await avrdude.start(line, prepared.arguments, (text) => {
                pending += text;
            });
            const givenUp = new Promise((resolve) => {
                timer = setInterval(() => {
                    takeMessages();
                    if (!stopped && watch.overdue(elapsed())) {
                        stopped = true;
                        line.stop();
                        setTimeout(() => resolve(null), kStopGrace);
                    }
                }, 100);
            });
            const code = await Promise.race([avrdudeRun.exited, givenUp]);
            takeMessages();
            if (stopped || code !== 0) {
                show(form.refusal(watch.failureMessage(stopped ? null : code)));
            } else {
                const held = core.boardHolds(avrdudeRun.output(), file);
                show(...(held.ok ? [form.heading(file ? "The board now holds" : "The board holds"),
                    form.contentsOf(held), ...held.notes.map(form.refusal)]
                    : [form.refusal(held.message)]));
            }
        } catch (error) {
            show(form.refusal(`avrdude could not run: ${error.message ?? error}`));
        } finally {
            clearInterval(timer);
            watch.delete();
            await line.close();
            running = false;
            byId("BoardWrite").disabled = byId("BoardRead").disabled = false;
            byId("Board").removeAttribute("aria-busy");
        }
    };
    byId("BoardWrite").addEventListener("click", () => {
        if (running) {
            return;
        }
        // The button's own command: what it refuses is refused here, before any port is asked for.
        const outcome = core.generate(form.controls);
        form.changed();
        if (!outcome.ok) {
            show(form.refusal(outcome.message));
            return;
        }
        run(outcome.file);
    });
    byId("BoardRead").addEventListener("click", () => {
        if (!running) {
            run("");
        }
    });
}
