"use strict";
// The page's board section: writes the form's configuration into the board and reads it back,
// through the same avrdude as the command line's, compiled to WebAssembly, over a Web Serial port
// the user chooses for every click. Which avrdude runs are made, what their messages mean and
// whether the board holds what was written are the core's board job, as they are vardel-eep's.

const kBoardChoices = ["BoardProgrammer", "BoardPart", "BoardBaud"];
const kStoredChoice = (id) => "vardel." + id;
// How long avrdude may go on once it was told to stop, before the run is given up.
const kStopGrace = 2000;
const kStoppedRun = "the run was stopped";
const errorText = (error) => error.message || String(error);

// A Web Serial port as avrdude's serial backend uses it (Module.webSerial): bytes that come in are
// kept until avrdude asks for them; every error is a text for avrdude to report. Once the run is
// over (finish()), nothing reaches the port any more, whatever the module still asks.
class TSerialLine {
    constructor(port) {
        this.port = port;
        this.received = [];
        this.wake = null;
        this.stopped = false;
        this.writer = null;
        this.reader = null;
        // The error with which the port went away (unplugged), once it did.
        this.lost = null;
    }

    async open(baud) {
        if (this.stopped) {
            return kStoppedRun;
        }
        await this.close();
        try {
            await this.port.open({baudRate: baud > 0 ? baud : 115200});
        } catch (error) {
            return errorText(error);
        }
        if (this.stopped) {
            await this.port.close().catch(() => {});
            return kStoppedRun;
        }
        this.writer = this.port.writable.getWriter();
        this.reading = this.readAll();
        return "";
    }

    // Reads until the port is closed. After a read error the port recovers from (framing, parity,
    // an overrun, a break) it has a new stream in port.readable and the reading goes on there;
    // after one it does not (the device went away) it has none, and the port is lost.
    async readAll() {
        while (this.writer) {
            const reader = this.port.readable.getReader();
            this.reader = reader;
            try {
                for (;;) {
                    const {value, done} = await reader.read();
                    if (done) {
                        return;
                    }
                    this.received.push(...value);
                    this.wake?.();
                }
            } catch (error) {
                if (this.writer && !this.port.readable) {
                    this.lost = error;
                    this.wake?.();
                    return;
                }
            } finally {
                reader.releaseLock();
            }
        }
    }

    async receive(count, milliseconds) {
        const deadline = performance.now() + milliseconds;
        while (this.received.length < count) {
            const left = deadline - performance.now();
            if (this.stopped || this.lost || left <= 0) {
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
        if (this.stopped) {
            return kStoppedRun;
        }
        if (!this.writer) {
            return "the port is not open";
        }
        try {
            await this.writer.write(bytes);
            return "";
        } catch (error) {
            return errorText(error);
        }
    }

    async setSignals(on) {
        if (this.stopped) {
            return kStoppedRun;
        }
        try {
            await this.port.setSignals({dataTerminalReady: on, requestToSend: on});
            return "";
        } catch (error) {
            return errorText(error);
        }
    }

    // Every wait ends at once, and the port is not touched again: avrdude's next read finds
    // nothing, and it gives up.
    stop() {
        this.stopped = true;
        this.wake?.();
    }

    async close() {
        const writer = this.writer;
        if (!writer) {
            return;
        }
        this.writer = null;
        await this.reader.cancel().catch(() => {});
        await this.reading;
        writer.releaseLock();
        await this.port.close().catch(() => {});
    }

    // The end of the run: stopped and closed.
    async finish() {
        this.stop();
        await this.close();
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
    // comes. Resolves with {ended, output}: `ended` a promise of {code}, avrdude's exit code, or
    // of {crash}, the error that ended the module from inside (a trap, an abort).
    async start(line, args, onMessages) {
        const [compiled, conf] = await this.load();
        let end;
        const ended = new Promise((resolve) => {
            end = resolve;
        });
        const crashed = (error) => end({crash: errorText(error)});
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
                end({code});
                throw unwind;
            },
            onAbort: crashed,
        });
        module.FS.writeFile("/avrdude.conf", conf);
        const words = ["avrdude", "-C", "/avrdude.conf", ...args];
        const argv = module._malloc(4 * (words.length + 1));
        words.forEach((word, i) => {
            module.HEAPU32[argv / 4 + i] = module.allocateUTF8(word);
        });
        module.HEAPU32[argv / 4 + words.length] = 0;
        // What leaves the module otherwise, at once or after a wait, is a crash; the unwinding of
        // an exit also arrives here, after `quit` said how it ended.
        Promise.resolve().then(() => module.ccall("vardel_avrdude", "number",
            ["number", "number"], [words.length, argv], {async: true})).catch(crashed);
        return {ended, output: () => output};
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
    const trust = byId("BoardTrust");
    trust.checked = localStorage.getItem(kStoredChoice(trust.id)) === "true";
    trust.addEventListener("change", () => localStorage.setItem(kStoredChoice(trust.id),
        String(trust.checked)));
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
            if (trust.checked) {
                words.push("--boot-loader-writes-eeprom");
            }
            byId("BoardCommand").textContent = words.map(shellWord).join(" ");
        };
        byId("TForm1").addEventListener("input", showCommand);
        byId("TForm1").addEventListener("vardel-change", showCommand);
        [...choices, trust].forEach((element) => element.addEventListener("change",
            showCommand));
        showCommand();
        return;
    }

    const show = (...nodes) => result.replaceChildren(...nodes);
    // A run and its port belong to one click: the buttons are off from the click on, through the
    // browser's port chooser, to the end of the run.
    let running = false;
    const setRunning = (on) => {
        running = on;
        byId("BoardWrite").disabled = byId("BoardRead").disabled = on;
        byId("Board").toggleAttribute("aria-busy", on);
    };

    // One avrdude run of the job on the line, its messages and progress shown as they come (for
    // a run that draws no bar, a progress that knows no end). Resolves with {code} (null: given
    // up as overdue) or {crash}, and avrdude's output.
    const runAvrdude = async (line, step, watch) => {
        const started = performance.now();
        const elapsed = () => performance.now() - started;
        if (step.bars > 0) {
            progress.value = 0;
        } else {
            progress.removeAttribute("value");
        }
        // avrdude's messages come byte by byte; they are taken in ten times a second.
        let pending = "";
        const takeMessages = () => {
            watch.add(pending, elapsed());
            log.textContent += pending;
            pending = "";
            if (step.bars > 0) {
                progress.value = watch.progress();
            }
        };
        let timer;
        try {
            const avrdudeRun = await avrdude.start(line, step.arguments, (text) => {
                pending += text;
            });
            const givenUp = new Promise((resolve) => {
                timer = setInterval(() => {
                    takeMessages();
                    if (!line.stopped && watch.overdue(elapsed())) {
                        line.stop();
                        setTimeout(() => resolve({code: null}), kStopGrace);
                    }
                }, 100);
            });
            const ending = await Promise.race([avrdudeRun.ended, givenUp]);
            takeMessages();
            return {...(line.stopped && !ending.crash ? {code: null} : ending),
                output: avrdudeRun.output()};
        } finally {
            clearInterval(timer);
        }
    };

    // What went wrong in a run of the job: a crash and a port that went away before avrdude
    // ended well are the page's own to name; anything else the job names, in the command line's
    // words.
    const pageFailure = (ending, line, watch, writing, step) => {
        if (ending.code === 0) {
            return null;
        }
        const cause = ending.crash ? `avrdude crashed inside the page (${ending.crash})`
            : line.lost ? "the chosen port was lost during the run (unplugged?): " +
                errorText(line.lost).replace(/\.$/, "")
            : null;
        if (cause === null) {
            return null;
        }
        const written = !writing ? "" : step.writes && watch.answered()
            ? "; the board's EEPROM may hold part of a write" : "; nothing was written";
        return cause + written + ".";
    };

    // What the board held before a write, kept as a download: the file vardel-eep shows and
    // writes back.
    let backupUrl = null;
    const backupLink = (hex) => {
        if (backupUrl) {
            URL.revokeObjectURL(backupUrl);
        }
        backupUrl = URL.createObjectURL(new Blob([hex], {type: "application/octet-stream"}));
        const two = (n) => String(n).padStart(2, "0");
        const now = new Date();
        const link = document.createElement("a");
        link.href = backupUrl;
        link.download = `vardel-backup-${now.getFullYear()}-${two(now.getMonth() + 1)}-` +
            `${two(now.getDate())}_${two(now.getHours())}-${two(now.getMinutes())}-` +
            `${two(now.getSeconds())}.eep`;
        link.textContent = link.download;
        const paragraph = document.createElement("p");
        paragraph.className = "board-backup";
        paragraph.append("What the EEPROM held before the write: ", link);
        return paragraph;
    };

    // Runs the job's avrdude runs one after the other, each with a fresh avrdude on a line of its
    // own over the one port chosen; resolves with what the section shows.
    const runJob = async (job, chosen, port, file) => {
        let outcome = {ok: true};
        let step;
        while (outcome.ok && (step = job.next()) !== null) {
            const line = new TSerialLine(port);
            const watch = new core.AvrdudeRun(chosen, step.bars);
            try {
                const ending = await runAvrdude(line, step, watch);
                const failure = pageFailure(ending, line, watch, file !== "", step);
                outcome = job.finished(watch, ending.code ?? null, ending.output);
                if (failure !== null) {
                    outcome = {ok: false, message: failure};
                }
            } finally {
                watch.delete();
                await line.finish();
            }
        }
        if (!progress.hasAttribute("value")) {
            progress.value = 0; // the job ended with a run that draws no bar
        }
        const backup = job.before() ? [backupLink(job.before())] : [];
        if (!outcome.ok) {
            return [form.refusal(outcome.message), ...backup];
        }
        const held = job.holds();
        return [form.heading(file ? "The board now holds" : "The board holds"),
            form.contentsOf(held), ...held.notes.map(form.refusal), ...backup];
    };

    const run = async (file) => {
        const chosen = choice();
        const made = core.boardJob(chosen, file, trust.checked);
        if (!made.ok) {
            show(form.refusal(made.message));
            return;
        }
        const {job} = made;
        setRunning(true);
        try {
            let port;
            try {
                port = await navigator.serial.requestPort();
            } catch {
                return; // no port chosen: nothing happens
            }
            log.textContent = "";
            show(form.heading(file ? "Writing the board …" : "Reading the board …"));
            show(...await runJob(job, chosen, port, file));
        } catch (error) {
            show(form.refusal(`avrdude could not run: ${errorText(error)}`));
        } finally {
            job.delete();
            setRunning(false);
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
