"use strict";
// The board section's "Restore a backup" part: the desktop's restore (the core's model of it,
// with the page's words) drawn in the page, over the backups the page holds: those this browser
// kept before its writes, and backup files the user adds, read here and never sent. Its runs are
// the board section's sessions, on the section's choices; the board it reads is on a port the
// user chooses, and the restore goes to that port with no chooser.

// What the downloads of the backups kept in the browser's storage begin with, before their names.
const kDownloadPrefix = kBackupFile("");

// A backup's file name in a message: its time, part and port, after any prefix of its own.
const kBackupName = /[\w.-]*\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_[\w.-]*?\.eep/;

// The headline and the details of the view's last run.
function resultNodes(view) {
    const nodes = [];
    if (view.headline) {
        nodes.push(headlineNode(view));
    }
    if (view.details) {
        const details = document.createElement("p");
        details.className = "board-details";
        details.append(...withFileName(view.details, view.details.match(kBackupName)?.[0]));
        nodes.push(details);
    }
    return nodes;
}

// `board` is what the part shares with the section: {choice(), resolveChoice(choice),
// runSession(session, port, watch, redraw), stopRun(), busy(): the section's own run goes on,
// starting(on): the section starts nothing while on, otherRun(status): the section's own runs
// wait while it is not empty}. Returns {relist(), draw()}: relist lists the backups anew (not
// while a run goes on).
function startRestorePart(core, board) {
    // The files the user added, by their names: the page's life long, kept nowhere.
    const added = new Map();
    const stored = () => Object.keys(localStorage).filter((key) => key.startsWith(
        kStoredBackup(""))).map((key) => key.slice(kStoredBackup("").length));
    // A listed backup's text anew, or null: a kept one may have been removed in another tab.
    const readBackup = (path) => {
        if (added.has(path)) {
            return added.get(path);
        }
        return path.startsWith(kDownloadPrefix)
            ? localStorage.getItem(kStoredBackup(path.slice(kDownloadPrefix.length))) : null;
    };
    const restore = new core.Restore(readBackup);
    const list = byId("RestoreList");
    const buttons = {read: byId("RestoreRead"), restore: byId("RestoreRestore"),
        whole: byId("RestoreWhole"), stop: byId("RestoreStop")};
    const progress = byId("RestoreProgress");
    // From a click to its run's end: nothing else starts meanwhile.
    let starting = false;
    // The read's choice, what avrdude resolved it to and its port: the restore goes there.
    let last = null;
    let drawnRows = null;
    let drawnResult = null;

    // Every backup the page holds, a kept one's download name before a file of the same name;
    // the one chosen stays chosen.
    const relist = () => {
        const before = restore.view();
        const chosen = before.chosen === null ? null : before.backupFiles[before.chosen];
        const backups = stored().map((name) => ({name, path: kBackupFile(name),
            text: localStorage.getItem(kStoredBackup(name)) ?? ""}));
        const listed = new Set(backups.map(({path}) => path));
        for (const [path, text] of added) {
            if (!listed.has(path)) {
                backups.push({name: path.startsWith(kDownloadPrefix)
                    ? path.slice(kDownloadPrefix.length) : path, path, text});
            }
        }
        const unnamed = restore.setBackups(backups, "this browser's storage");
        const row = restore.view().backupFiles.indexOf(chosen);
        if (row >= 0) {
            restore.choose(row);
        }
        byId("RestoreNote").textContent = unnamed.length === 0 ? ""
            : `Not listed, as no backup is named so (a backup's name begins with its time and ` +
              `its part, as 2026-12-25_10-15-03_m328p_port.eep): ${unnamed.join(", ")}.`;
        draw();
    };

    const drawList = (view) => {
        const rebuilt = drawnRows !== view.backups.join("\n");
        if (rebuilt) {
            drawnRows = view.backups.join("\n");
            list.replaceChildren(...view.backups.map((row, index) => {
                const label = document.createElement("label");
                const radio = document.createElement("input");
                radio.type = "radio";
                radio.name = "RestoreBackup";
                radio.value = String(index);
                radio.addEventListener("change", () => {
                    restore.choose(index);
                    draw();
                });
                const words = document.createElement("span");
                words.textContent = row;
                label.append(radio, words);
                return label;
            }));
        }
        list.querySelectorAll("input").forEach((radio, index) => {
            radio.checked = index === view.chosen;
            radio.disabled = !view.canChoose;
        });
        // Listed anew, the list shows the row still chosen.
        const chosen = list.children[view.chosen ?? -1];
        if (rebuilt && chosen) {
            list.scrollTop = chosen.offsetTop;
        }
    };

    const draw = () => {
        const view = restore.view();
        drawList(view);
        const off = starting || board.busy();
        buttons.read.disabled = off || !view.canRead;
        buttons.restore.disabled = off || !view.canRestore;
        buttons.whole.disabled = off || !view.canRestoreWhole;
        buttons.stop.disabled = !view.canStop;
        byId("RestoreAdd").disabled = view.running;
        const preview = byId("RestorePreview");
        preview.querySelector("p").textContent = view.preview;
        preview.querySelector("ul").replaceChildren(...view.changes.map((text) => {
            const item = document.createElement("li");
            item.textContent = text;
            return item;
        }));
        byId("RestoreStep").textContent = view.progress
            ? `${view.progress.step} (${view.progress.count})` : "";
        if (view.progress?.done === null) {
            progress.removeAttribute("value");
        } else if (view.progress) {
            progress.value = view.progress.done;
        }
        progress.hidden = !view.progress;
        const question = byId("RestoreQuestion");
        question.hidden = !view.question;
        if (view.question) {
            question.querySelector("p").textContent = view.question.text;
            byId("RestoreYes").textContent = view.question.yes;
            byId("RestoreNo").textContent = view.question.no;
        }
        board.otherRun(view.status);
        const result = [view.headline, view.result, view.details].join("\n");
        if (result !== drawnResult) {
            drawnResult = result;
            byId("RestoreResult").replaceChildren(...resultNodes(view));
        }
    };

    // The run the model started, on the read's board or, for a read, on `target`.
    const run = async (target) => {
        const session = restore.session(target.choice, target.resolution);
        if (session === null) {
            return;
        }
        last = target;
        try {
            await board.runSession(session, target.port, restore, draw);
        } catch (error) {
            restore.refused(`avrdude could not run: ${errorText(error)}`);
        } finally {
            session.delete();
        }
    };
    // While `go` runs, the part and the section start nothing else; the backups are listed anew
    // after it, a restore's own backup with them.
    const exclusively = async (go) => {
        starting = true;
        board.starting(true);
        draw();
        try {
            await go();
        } finally {
            starting = false;
            board.starting(false);
            relist();
            if (restore.view().question) {
                byId("RestoreYes").focus();
            }
        }
    };
    const free = () => !starting && !board.busy();

    // avrdude names the programmer and the part first (a choice it cannot take is refused before
    // any port is asked for); a port the user does not choose leaves everything as it was.
    buttons.read.addEventListener("click", () => {
        if (!free() || !restore.view().canRead) {
            return;
        }
        exclusively(async () => {
            const chosen = board.choice();
            const resolved = await board.resolveChoice(chosen);
            if (resolved.refusal) {
                if (restore.read(performance.now())) {
                    restore.refused(resolved.refusal);
                }
                return;
            }
            let port;
            try {
                port = await navigator.serial.requestPort();
            } catch {
                return;
            }
            if (restore.read(performance.now())) {
                await run({choice: chosen, resolution: resolved.resolution, port});
            }
        });
    });
    const restoreNow = (started) => {
        if (started) {
            exclusively(() => run(last));
        } else {
            draw();
        }
    };
    buttons.restore.addEventListener("click", () => {
        if (free()) {
            restoreNow(restore.restore(false, performance.now()));
        }
    });
    buttons.whole.addEventListener("click", () => {
        if (!free()) {
            return;
        }
        restoreNow(restore.restore(true, performance.now()));
        if (restore.view().question) {
            byId("RestoreYes").focus();
        }
    });
    const answer = (yes) => {
        if (free()) {
            restoreNow(restore.answer(yes, performance.now()));
        }
    };
    byId("RestoreYes").addEventListener("click", () => answer(true));
    byId("RestoreNo").addEventListener("click", () => answer(false));
    buttons.stop.addEventListener("click", () => {
        if (restore.stop()) {
            board.stopRun();
        }
        draw();
    });

    const fileInput = byId("RestoreFile");
    byId("RestoreAdd").addEventListener("click", () => fileInput.click());
    fileInput.addEventListener("change", async () => {
        for (const file of fileInput.files) {
            added.set(file.name, await file.text());
        }
        fileInput.value = "";
        if (!restore.view().running) {
            relist();
        }
    });

    const ready = () => {
        const part = byId("BoardPart").value;
        restore.setConnection(part !== "", part, "Choose the controller's chip in Part.");
    };
    byId("BoardPart").addEventListener("change", () => {
        ready();
        draw();
    });
    ready();
    relist();
    return {
        relist: () => {
            if (!restore.view().running && !starting) {
                relist();
            }
        },
        draw,
    };
}
