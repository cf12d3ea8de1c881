"use strict";
// The page's board section: writes the form's configuration into the board and reads it back,
// through the same avrdude as the command line's, compiled to WebAssembly, over a Web Serial port
// the user chooses for every click. The programmer and the part are what avrdude resolves them to,
// and each click is one avrdude session at its terminal in which the core's board session
// decides, as it does for vardel-eep: whether the boot loader that answered may be written, the
// backup before the write, and whether the board then holds what was written.

const kBoardChoices = ["BoardProgrammer", "BoardPart", "BoardBaud"];
const kStoredChoice = (id) => "vardel." + id;
// The backups of the board's EEPROM in the browser's storage, by their names, which begin with
// the time; and the file each is offered as.
const kStoredBackup = (name) => "vardel.backup." + name;
const kBackupFile = (name) => "vardel-backup-" + name;
// The file in avrdude's file system that a write writes the EEPROM from: empty until the session
// hands out its bytes.
const kImageFile = "/image.hex";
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

    // Starts avrdude with `args` on the line. `on` takes what it does, as it does it: messages
    // and output, its standard error and output byte by byte; line(), a promise of the next line
    // its terminal reads; started(module), before avrdude runs, which may put files into its
    // file system. Resolves with a promise of its end: {kind: "exited", code}, or {kind:
    // "crashed", text} for an error that ended the module from inside (a trap, an abort).
    async start(line, args, on) {
        const [compiled, conf] = await this.load();
        let end;
        const ended = new Promise((resolve) => {
            end = resolve;
        });
        const crashed = (error) => end({kind: "crashed", text: errorText(error)});
        const module = await createAvrdude({
            webSerial: line,
            terminalLine: on.line,
            thisProgram: "avrdude",
            instantiateWasm: (imports, receive) => {
                WebAssembly.instantiate(compiled, imports).then(receive);
                return {};
            },
            // Byte by byte: the terminal's prompt ends in no newline, and the progress bars'
            // marks show as they are drawn.
            stdout: on.output,
            stderr: on.messages,
            // The terminal reads through terminalLine; nothing reads the input device, which
            // would otherwise ask with a dialog of the browser's.
            stdin: () => null,
            // Every way out of avrdude ends here; the unwinding is the module's own to catch.
            quit: (code, unwind) => {
                end({kind: "exited", code});
                throw unwind;
            },
            onAbort: crashed,
        });
        module.FS.writeFile("/avrdude.conf", conf);
        on.started?.(module);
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
        return ended;
    },

    // What avrdude says of the programmer and the part that `args` (the core's) name, touching
    // no port: {output} once it ended, or {crash}.
    async resolve(args) {
        const line = new TSerialLine(null);
        line.stop(); // no port is opened for it
        const output = [];
        const ending = await this.start(line, args, {
            output: (byte) => output.push(byte),
            messages: () => {},
            line: () => new Promise(() => {}),
        });
        return ending.kind === "crashed" ? {crash: ending.text}
            : {output: new TextDecoder().decode(Uint8Array.from(output))};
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
    const stopButton = byId("BoardStop");
    // A run and its port belong to one click: the buttons are off from the click on, through the
    // browser's port chooser, to the end of the run.
    let running = false;
    const setRunning = (on) => {
        running = on;
        byId("BoardWrite").disabled = byId("BoardRead").disabled = on;
        byId("Board").toggleAttribute("aria-busy", on);
    };
    // The session going on, which Stop reaches.
    let current = null;
    stopButton.addEventListener("click", () => current?.stop());

    // What the section says while a session goes on: its heading and the step it is at.
    const stageText = (session, waited) => {
        switch (session.stage()) {
        case "connecting":
            return waited ? "Waiting for the board on the chosen port (given up after " +
                `${core.answerTimeout / 1000} s) …`
                : "Connecting to the board on the chosen port …";
        case "deciding":
        case "readingFirst":
            return "Reading the whole EEPROM …";
        case "savingBackup":
            return "Keeping what the EEPROM holds in this browser …";
        case "writing":
            return session.writes() ? "Writing addresses 0 to 7, verifying them and reading " +
                "the whole EEPROM back …" : "Reading the whole EEPROM …";
        default:
            return "";
        }
    };

    // What the EEPROM held before the write, kept in the browser's storage under a name of its
    // own (one name per second, then "-2" and on), at once: the session writes nothing before it
    // is kept. Returns the name; throws when the storage takes no more.
    const keepBackup = (session, text) => {
        const now = new Date();
        const time = {year: now.getFullYear(), month: now.getMonth() + 1, day: now.getDate(),
            hours: now.getHours(), minutes: now.getMinutes(), seconds: now.getSeconds()};
        for (let attempt = 1; attempt <= core.backupNameAttempts; attempt++) {
            const name = session.backupName(time, attempt);
            if (localStorage.getItem(kStoredBackup(name)) === null) {
                localStorage.setItem(kStoredBackup(name), text);
                return name;
            }
        }
        throw new Error(`every name for a backup at ${now.toLocaleTimeString()} is taken`);
    };

    // What the EEPROM held before the write, as a download: the file vardel-eep shows and
    // writes back.
    let backupUrl = null;
    const backupLink = ({name, text}) => {
        if (backupUrl) {
            URL.revokeObjectURL(backupUrl);
        }
        backupUrl = URL.createObjectURL(new Blob([text], {type: "application/octet-stream"}));
        const link = document.createElement("a");
        link.href = backupUrl;
        link.download = kBackupFile(name);
        link.textContent = link.download;
        const paragraph = document.createElement("p");
        paragraph.className = "board-backup";
        paragraph.append("What the EEPROM held before the write, also kept in this browser: ",
            link);
        return paragraph;
    };

    // The session's avrdude on the line over the chosen port: everything it writes is fed to the
    // session as it comes (its messages before the output that follows them), and every step the
    // session hands out is done at once, in order: a boot loader leaves when idle. Resolves with
    // what the section shows.
    const runSession = async (session, port, heading) => {
        const line = new TSerialLine(port);
        const started = performance.now();
        const elapsed = () => performance.now() - started;
        // What avrdude wrote since the last feed: pieces of messages, each before the output that
        // followed them.
        let pieces = [];
        let feedQueued = false;
        const decoders = {errors: new TextDecoder(), output: new TextDecoder()};
        const wrote = (kind) => (byte) => {
            let last = pieces.at(-1);
            if (!last || (kind === "errors" && last.output.length > 0)) {
                last = {errors: [], output: []};
                pieces.push(last);
            }
            last[kind].push(byte);
            if (!feedQueued) {
                feedQueued = true;
                queueMicrotask(feed);
            }
        };
        // The lines for avrdude's terminal, and its read that waits for one.
        const lines = [];
        let waitingRead = null;
        // Set once avrdude has ended, or was ended: the session is then told nothing more.
        let over = false;
        let endByPage;
        const endedByPage = new Promise((resolve) => {
            endByPage = resolve;
        });
        let module = null;
        let backup = null;
        let failure = null;
        let waited = false;
        let stopCameLate = false;
        const stage = document.createElement("p");
        stage.className = "board-stage";
        show(form.heading(heading), stage);
        progress.removeAttribute("value");

        const endNow = () => {
            if (!over) {
                over = true;
                line.stop();
                endByPage({kind: "ended"});
            }
        };
        const perform = (step) => {
            switch (step.kind) {
            case "send":
                if (waitingRead) {
                    waitingRead(step.text);
                    waitingRead = null;
                } else {
                    lines.push(step.text);
                }
                break;
            case "keepBackup": {
                const keeping = performance.now();
                let name;
                try {
                    name = keepBackup(session, step.text);
                } catch (error) {
                    failure = "what the board's EEPROM holds cannot be kept in this browser's " +
                        `storage (${errorText(error)}), so nothing was written to the board.`;
                    endNow();
                    break;
                }
                backup = {name, text: step.text};
                session.backupKept(kBackupFile(name), performance.now() - keeping);
                break;
            }
            case "fillImage":
                module.FS.writeFile(kImageFile, step.text);
                break;
            default:
                endNow();
            }
        };
        // Hands what avrdude wrote since to the session.
        const take = () => {
            const taken = pieces;
            pieces = [];
            for (const piece of taken) {
                const errors = decoders.errors.decode(Uint8Array.from(piece.errors),
                    {stream: true});
                session.add(errors, decoders.output.decode(Uint8Array.from(piece.output),
                    {stream: true}), elapsed());
                log.textContent += errors;
            }
        };
        // Feeds what avrdude wrote to the session, and does the steps it hands out.
        const feed = () => {
            feedQueued = false;
            if (over) {
                return;
            }
            take();
            if (!waited && !session.answered() && elapsed() >= core.waitNotice) {
                waited = true;
            }
            let step;
            while (!over && (step = session.next(elapsed())) !== null) {
                perform(step);
            }
            if (session.answered()) {
                progress.value = session.progress();
            }
            if (!stopCameLate) {
                stage.textContent = stageText(session, waited);
            }
        };
        const stop = () => {
            stopButton.disabled = true;
            session.stop();
            if (session.stopWaitsForTheWrite()) {
                stopCameLate = true;
                stage.textContent = "Stopping: the write has begun, and is let finish (within " +
                    `${core.sessionTimeout / 1000} s at most) and checked …`;
            }
            feed();
        };

        let timer;
        try {
            const avrdudeEnded = avrdude.start(line, session.arguments(kImageFile), {
                output: wrote("output"),
                messages: wrote("errors"),
                line: () => {
                    if (over) {
                        return new Promise(() => {}); // ended: the terminal reads no more
                    }
                    return lines.length > 0 ? Promise.resolve(lines.shift())
                        : new Promise((resolve) => {
                            waitingRead = resolve;
                        });
                },
                // The image file is there, empty, before avrdude looks for it.
                started: (started) => {
                    module = started;
                    module.FS.writeFile(kImageFile, "");
                },
            });
            current = {stop};
            stopButton.disabled = false;
            timer = setInterval(feed, 100);
            const ending = await Promise.race([avrdudeEnded, endedByPage]);
            if (!over) {
                // What it wrote last, for the session's check; no step is done any more.
                over = true;
                take();
            }
            if (ending.kind === "crashed") {
                ending.text = "inside the page: " + ending.text;
            }
            const lost = line.lost && !(ending.kind === "exited" && ending.code === 0);
            const message = failure ?? (lost ? session.lostPort(errorText(line.lost)
                .replace(/\.$/, "")) : null);
            const outcome = session.ended(ending);
            progress.value = outcome.ok ? 1 : session.progress();
            const kept = backup ? [backupLink(backup)] : [];
            if (message !== null || !outcome.ok) {
                return [form.refusal(message ?? outcome.message), ...kept];
            }
            const late = stopCameLate ? [form.refusal("The stop came once the write had begun: " +
                "the write was let finish, and checked.")] : [];
            return [form.heading(session.writes() ? "The board now holds" : "The board holds"),
                form.contentsOf(outcome), ...outcome.notes.map(form.refusal), ...late, ...kept];
        } finally {
            clearInterval(timer);
            current = null;
            stopButton.disabled = true;
            await line.finish();
        }
    };

    // One click: avrdude resolves the programmer and the part first (no port is asked for a
    // choice it cannot take), then the session runs on the port the user chooses.
    const run = async (file) => {
        const chosen = choice();
        const resolving = core.resolveArguments(chosen);
        if (!resolving.ok) {
            show(form.refusal(resolving.message));
            return;
        }
        setRunning(true);
        let session = null;
        try {
            const resolved = await avrdude.resolve(resolving.arguments);
            if (resolved.crash) {
                show(form.refusal(`avrdude crashed inside the page (${resolved.crash}) while it ` +
                    "named the programmer and the part; nothing was written to the board."));
                return;
            }
            const made = core.boardSession(chosen, resolved.output, file, trust.checked);
            if (!made.ok) {
                show(form.refusal(made.message));
                return;
            }
            session = made.session;
            let port;
            try {
                port = await navigator.serial.requestPort();
            } catch {
                return; // no port chosen: nothing happens
            }
            log.textContent = "";
            show(...await runSession(session, port,
                file ? "Writing the board …" : "Reading the board …"));
        } catch (error) {
            show(form.refusal(`avrdude could not run: ${errorText(error)}`));
        } finally {
            session?.delete();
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
