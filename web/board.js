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

// The text with the file's name in it, kept whole on one line.
function withFileName(text, name) {
    const at = name ? text.indexOf(name) : -1;
    if (at < 0) {
        return [text];
    }
    const file = document.createElement("span");
    file.className = "file-name";
    file.textContent = name;
    return [text.slice(0, at), file, text.slice(at + name.length)];
}

// The marks tell a run's ends apart by their shape, the headline's words first.
const kMarks = {succeeded: "\u2713", nothingDone: "\u26A0", mayHoldPart: "\u2716"};
// A run's headline ({headline, result} of a view), its mark before its words.
function headlineNode(view) {
    const headline = document.createElement("p");
    headline.className = "board-headline " + view.result;
    const mark = document.createElement("span");
    mark.className = "mark";
    mark.setAttribute("aria-hidden", "true");
    mark.textContent = kMarks[view.result] ?? "";
    const words = document.createElement("span");
    words.textContent = view.headline;
    headline.append(mark, words);
    return headline;
}

// A word for a POSIX shell: as it is when it holds nothing the shell reads, else in quotes.
const shellWord = (word) => /^[A-Za-z0-9_./:=+-]+$/.test(word) ? word
    : "'" + word.replaceAll("'", "'\\''") + "'";

// The board's section: the desktop's Board dialog (the core's model of it, with the page's words)
// drawn in the page. `form` has the page's controls (`controls`, as the core's command takes them,
// and `text(name)`, what a control shows); `changed()` tells the page that the command changed the
// form.
function startBoardSection(core, form) {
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
    const onFormChange = (changed) => {
        byId("TForm1").addEventListener("input", changed);
        byId("TForm1").addEventListener("vardel-change", changed);
    };

    if (!("serial" in navigator)) {
        byId("BoardNoSerial").hidden = false;
        byId("BoardSession").hidden = true;
        // Asked of the user on the command line, for this command only: not remembered.
        const trust = byId("BoardTrust");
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
        onFormChange(showCommand);
        [...choices, trust].forEach((element) => element.addEventListener("change",
            showCommand));
        showCommand();
        return;
    }

    const dialog = new core.BoardDialog();
    const buttons = {write: byId("BoardWrite"), read: byId("BoardRead"),
        putBack: byId("BoardPutBack")};
    const stopButton = byId("BoardStop");
    const progress = byId("BoardProgress");
    // From a click to its run's start (avrdude naming the programmer and the part, the browser's
    // port chooser), the buttons are off as during the run.
    let starting = false;
    // The last run's choice, what avrdude resolved it to and its port: the put-back and a run
    // the question asks about go to the same board, with no chooser.
    let last = null;
    // The backup the last write kept, offered as a download.
    let lastBackup = null;
    let backupUrl = null;
    // The session going on, which Stop reaches.
    let current = null;

    // What the EEPROM held before the write, as a download: the file vardel-eep shows and
    // writes back.
    const backupLink = ({name, text}) => {
        if (backupUrl) {
            URL.revokeObjectURL(backupUrl);
        }
        backupUrl = URL.createObjectURL(new Blob([text], {type: "application/octet-stream"}));
        const link = document.createElement("a");
        link.href = backupUrl;
        link.download = kBackupFile(name);
        link.textContent = link.download;
        link.className = "file-name";
        const paragraph = document.createElement("p");
        paragraph.className = "board-backup";
        paragraph.append("Download what the EEPROM held before this run: ", link);
        return paragraph;
    };

    let drawnResult = null;
    const draw = () => {
        const view = dialog.view();
        byId("BoardPreview").textContent = view.preview;
        for (const element of choices) {
            element.disabled = !view.choicesEditable;
        }
        for (const [action, button] of Object.entries(buttons)) {
            button.disabled = starting || runActive() || !view[
                "can" + action[0].toUpperCase() + action.slice(1)];
        }
        stopButton.disabled = !view.canStop;
        byId("Board").toggleAttribute("aria-busy", starting || view.running ||
            Boolean(production?.writing));
        const step = byId("BoardStep");
        if (view.progress) {
            step.textContent = `${view.progress.step} (${view.progress.count})`;
            if (view.progress.done === null) {
                progress.removeAttribute("value");
            } else {
                progress.value = view.progress.done;
            }
        } else {
            step.textContent = view.otherRun || view.notReady;
        }
        progress.hidden = !view.progress;
        const question = byId("BoardQuestion");
        question.hidden = !view.question;
        if (view.question) {
            question.querySelector("p").textContent = view.question.text;
            byId("BoardYes").textContent = view.question.yes;
            byId("BoardNo").textContent = view.question.no;
        }
        // The result is drawn anew only when it changed: the download link stays as it is.
        const result = [view.headline, view.result, view.details, ...view.changes,
            lastBackup?.name].join("\n");
        if (result === drawnResult) {
            return;
        }
        drawnResult = result;
        const nodes = [];
        if (view.headline) {
            nodes.push(headlineNode(view));
        }
        if (view.changes.length > 0) {
            const changes = document.createElement("ul");
            changes.className = "board-changes";
            changes.setAttribute("aria-label", "What it changed");
            changes.append(...view.changes.map((text) => {
                const item = document.createElement("li");
                item.textContent = text;
                return item;
            }));
            nodes.push(changes);
        }
        if (view.details) {
            const details = document.createElement("p");
            details.className = "board-details";
            details.append(...withFileName(view.details,
                lastBackup && kBackupFile(lastBackup.name)));
            nodes.push(details);
        }
        if (lastBackup && view.result !== "none" && !view.running) {
            nodes.push(backupLink(lastBackup));
        }
        byId("BoardResult").replaceChildren(...nodes);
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

    // The session's avrdude on the line over the chosen port: everything it writes is fed to the
    // session as it comes (its messages before the output that follows them), and every step the
    // session hands out is done at once, in order: a boot loader leaves when idle. Tells `watch`
    // (the dialog's model, or the production run) where the session is as it goes and how it
    // ended, and redraws after each feed. Resolves with the backup kept, or null.
    const runSession = async (session, port, watch, redraw) => {
        log.textContent = ""; // this run's messages alone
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
                watch.backupKept(kBackupFile(name));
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
            watch.follow(session, waited, performance.now());
            redraw();
        };
        const stop = () => {
            session.stop();
            if (session.stopWaitsForTheWrite()) {
                watch.stopWaitsForTheWrite();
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
            if (failure !== null) {
                watch.refused(failure);
                return backup;
            }
            const lost = line.lost && !(ending.kind === "exited" && ending.code === 0);
            watch.ended(session, ending, lost ? errorText(line.lost).replace(/\.$/, "") : "",
                performance.now());
            return backup;
        } finally {
            clearInterval(timer);
            current = null;
            await line.finish();
        }
    };

    // What avrdude resolves the choice's programmer and part to: {resolution}, its output, or
    // {refusal}.
    const resolveChoice = async (chosen) => {
        const resolving = core.resolveArguments(chosen);
        if (!resolving.ok) {
            return {refusal: resolving.message};
        }
        const resolved = await avrdude.resolve(resolving.arguments);
        if (resolved.crash) {
            return {refusal: `avrdude crashed inside the page (${resolved.crash}) while it named ` +
                "the programmer and the part; nothing was written to the board."};
        }
        return {resolution: resolved.output};
    };

    // The run the dialog model started: avrdude resolves the programmer and the part first (no
    // port is asked for a choice it cannot take), then the session runs on the port the user
    // chooses, or on the last run's.
    const run = async (target) => {
        starting = true;
        lastBackup = null;
        draw();
        let session = null;
        try {
            let resolution = target.resolution;
            if (resolution === undefined) {
                const resolved = await resolveChoice(target.choice);
                if (resolved.refusal) {
                    dialog.refused(resolved.refusal);
                    return;
                }
                resolution = resolved.resolution;
            }
            session = dialog.session(target.choice, resolution);
            if (session === null) {
                return;
            }
            let port = target.port;
            if (!port) {
                try {
                    port = await navigator.serial.requestPort();
                } catch {
                    dialog.abandon(); // no port chosen: nothing happens
                    return;
                }
            }
            last = {choice: target.choice, resolution, port};
            starting = false;
            lastBackup = await runSession(session, port, dialog, draw);
        } catch (error) {
            dialog.refused(`avrdude could not run: ${errorText(error)}`);
        } finally {
            session?.delete();
            starting = false;
            restorePart.relist(); // with the backup the write kept
            drawAll();
            if (dialog.view().question) {
                byId("BoardYes").focus();
            }
        }
    };
    const click = (action) => {
        if (starting) {
            return;
        }
        if (action === "write") {
            // The button's own command: its clamps and marks on the form, as the preview showed.
            const outcome = core.generate(form.controls);
            form.changed();
            if (outcome.ok) {
                dialog.setFile(outcome.file);
            } else {
                dialog.setForm(form.controls);
            }
        }
        if (dialog.start(action, performance.now())) {
            run(action === "putBack" ? last : {choice: choice()});
        }
        drawAll();
    };
    for (const [action, button] of Object.entries(buttons)) {
        button.addEventListener("click", () => click(action));
    }
    stopButton.addEventListener("click", () => {
        if (dialog.stop()) {
            current?.stop();
        }
        draw();
    });
    const answer = (yes) => {
        if (starting) {
            return; // the question waits while a restore has the board
        }
        if (dialog.answer(yes, performance.now())) {
            run(last);
        } else {
            draw();
        }
    };
    byId("BoardYes").addEventListener("click", () => answer(true));
    byId("BoardNo").addEventListener("click", () => answer(false));

    const ready = () => dialog.setReady(byId("BoardPart").value !== "",
        "Choose the controller's chip in Part.");
    byId("BoardPart").addEventListener("change", () => {
        ready();
        draw();
    });
    onFormChange(() => {
        dialog.setForm(form.controls);
        draw();
    });
    // The production run: every board gets what Write puts in, one after another on the port of
    // the first. A board is there when the browser announces a port it has granted (a connect
    // event; a board that comes back is a new port) or the operator chooses it in a chooser that
    // offers only ports of the first board's kind; it goes with its port's disconnect event.
    const runButtons = {start: byId("RunStart"), next: byId("RunNext"), goOn: byId("RunGoOn"),
        stop: byId("RunStop")};
    // {run, port, present, arrived, writing, filter, lines, logName, timer}; null before the
    // first run.
    let production = null;
    let logUrl = null;
    let drawnLines = -1;
    const runActive = () => production !== null && production.run.view().phase !== "ended";
    const hex4 = (id) => id.toString(16).padStart(4, "0");
    const usbOf = (port) => {
        const info = port.getInfo();
        return info.usbVendorId === undefined ? null
            : {vendor: hex4(info.usbVendorId), product: hex4(info.usbProductId)};
    };
    const kLastWords = {written: "WRITTEN", refused: "FAILED", failed: "FAILED",
        stopped: "STOPPED"};
    const drawRun = () => {
        const view = production?.run.view();
        runButtons.start.disabled = starting || dialog.view().running || runActive();
        runButtons.stop.disabled = !view?.canStop;
        runButtons.goOn.hidden = !view?.canAcknowledge;
        runButtons.next.hidden = !(view?.phase === "waitingForBoard" && !production.present);
        if (!view) {
            return;
        }
        byId("RunStatus").textContent = view.status;
        const last = byId("RunLast");
        last.hidden = view.last === null;
        if (view.last) {
            last.className = "run-last " + (view.last.result === "written" ? "written" : "failed");
            const word = document.createElement("span");
            word.className = "run-word";
            word.textContent = `${kLastWords[view.last.result]}: board ${view.last.sequence}`;
            const message = document.createElement("span");
            message.className = "run-message";
            message.textContent = view.last.message;
            last.replaceChildren(word, message);
        }
        byId("RunCounts").textContent = `Written: ${view.written}, failed: ${view.failed}`;
        byId("RunRecent").replaceChildren(...view.recent.map((line) => {
            const item = document.createElement("li");
            item.textContent = line;
            return item;
        }));
        if (production.lines.length !== drawnLines) {
            drawnLines = production.lines.length;
            if (logUrl) {
                URL.revokeObjectURL(logUrl);
            }
            logUrl = URL.createObjectURL(new Blob([production.lines.map((line) => line + "\n")
                .join("")], {type: "application/x-ndjson"}));
            const link = document.createElement("a");
            link.href = logUrl;
            link.download = production.logName;
            link.className = "file-name";
            link.textContent = link.download;
            byId("RunLog").replaceChildren("The run's log, one line a board: ", link);
        }
    };
    const drawAll = () => {
        draw();
        drawRun();
        restorePart.draw();
    };
    // A port that came is the next board's once the run waits for one: the run sees the last
    // board gone first, however soon the next comes.
    navigator.serial.addEventListener("connect", (event) => {
        const info = event.target.getInfo();
        if (runActive() && (production.filter === null ||
            (info.usbVendorId === production.filter.usbVendorId &&
             info.usbProductId === production.filter.usbProductId))) {
            production.arrived = event.target;
        }
    });
    navigator.serial.addEventListener("disconnect", (event) => {
        if (production?.arrived === event.target) {
            production.arrived = null;
        }
        if (production?.port === event.target) {
            production.present = false;
        }
    });
    // Does what the run asks, every look at the port; a board's write is one session as the
    // section's Write has it.
    const stepRun = async () => {
        if (!production || production.writing) {
            return;
        }
        const {run} = production;
        if (!production.present && production.arrived &&
            run.view().phase === "waitingForBoard") {
            production.port = production.arrived;
            production.arrived = null;
            production.present = true;
        }
        const step = run.next(performance.now(), production.present);
        if (step.kind === "write") {
            production.writing = true;
            drawAll();
            const session = run.session(usbOf(production.port));
            if (session !== null) {
                try {
                    await runSession(session, production.port, run, drawAll);
                } catch (error) {
                    run.refused(`avrdude could not run: ${errorText(error)}`);
                } finally {
                    session.delete();
                }
            }
            production.lines.push(run.logLine());
            restorePart.relist(); // with the backup of this board
            production.writing = false;
        } else if (step.kind === "end") {
            clearInterval(production.timer);
        }
        drawAll();
    };
    runButtons.start.addEventListener("click", async () => {
        if (runButtons.start.disabled) {
            return;
        }
        const outcome = core.generate(form.controls);
        form.changed();
        if (!outcome.ok) {
            byId("RunStatus").textContent = outcome.message;
            return;
        }
        const chosen = choice();
        starting = true;
        drawAll();
        try {
            const resolved = await resolveChoice(chosen);
            if (resolved.refusal) {
                byId("RunStatus").textContent = resolved.refusal;
                return;
            }
            let port;
            try {
                port = await navigator.serial.requestPort();
            } catch {
                return; // no port chosen: no run
            }
            const made = core.productionRun(chosen, resolved.resolution, outcome.file,
                core.settleTime);
            if (!made.ok) {
                byId("RunStatus").textContent = made.message;
                return;
            }
            production?.run.delete();
            const info = port.getInfo();
            const started = new Date();
            production = {run: made.run, port, present: true, arrived: null, writing: false,
                lines: [],
                filter: info.usbVendorId === undefined ? null
                    : {usbVendorId: info.usbVendorId, usbProductId: info.usbProductId},
                logName: `vardel-run-${started.toISOString().slice(0, 19).replaceAll(":", "-")}` +
                    ".jsonl"};
            drawnLines = -1;
            production.timer = setInterval(stepRun, core.portPoll);
        } finally {
            starting = false;
            drawAll();
        }
    });
    runButtons.next.addEventListener("click", async () => {
        const filters = production.filter ? [production.filter] : [];
        let port;
        try {
            port = await navigator.serial.requestPort({filters});
        } catch {
            return;
        }
        if (runActive() && !production.present) {
            production.port = port;
            production.present = true;
        }
        drawRun();
    });
    runButtons.goOn.addEventListener("click", () => {
        production.run.acknowledge();
        drawRun();
    });
    runButtons.stop.addEventListener("click", () => {
        if (production.run.stop()) {
            current?.stop();
        }
        drawAll();
    });

    // Leaving the page during a run ends it where it is: the browser asks first.
    window.addEventListener("beforeunload", (event) => {
        if (dialog.view().running || dialog.view().otherRun || runActive()) {
            event.preventDefault();
            event.returnValue = "";
        }
    });
    const restorePart = startRestorePart(core, {
        choice,
        resolveChoice,
        runSession,
        stopRun: () => current?.stop(),
        busy: () => starting || dialog.view().running || runActive(),
        starting: (on) => {
            starting = on;
        },
        otherRun: (status) => {
            if (status !== dialog.view().otherRun) {
                dialog.setOtherRun(status);
            }
            draw();
            drawRun();
        },
    });
    ready();
    dialog.setForm(form.controls);
    drawAll();
}
