"use strict";
// The page's side of the web edition: the lists and entries of the form, the button that runs
// the core's Generate command on them, the message box, the live preview and the file viewer.
// What the file holds, the checks, clamps, messages and the reader are all the core's.

const byId = (id) => document.getElementById(id);

// An editable drop-down list (the WAI-ARIA combobox pattern). Typing completes from the entries:
// the first from the top that begins with the text, case ignored, is selected and shown with the
// completed tail selected. Text that no entry begins with, and every other edit, leaves no entry
// selected.
class TComboBox {
    constructor(root) {
        this.input = root.querySelector("input");
        this.button = root.querySelector("button");
        this.listBox = root.querySelector("[role=listbox]");
        this.options = [...this.listBox.children];
        this.index = Number(root.dataset.index);
        this.active = -1;
        this.input.addEventListener("input", (event) => this.edited(event));
        this.input.addEventListener("keydown", (event) => this.key(event));
        this.input.addEventListener("blur", () => this.close());
        this.button.addEventListener("mousedown", (event) => event.preventDefault());
        this.button.addEventListener("click", () => {
            this.input.focus();
            this.toggle();
        });
        for (const [index, option] of this.options.entries()) {
            option.addEventListener("mousedown", (event) => event.preventDefault());
            option.addEventListener("click", () => {
                this.choose(index);
                this.close();
            });
        }
    }

    get ItemIndex() {
        return this.index;
    }

    edited(event) {
        const text = this.input.value;
        const typed = event.inputType === "insertText" && event.data !== null;
        const index = typed ? this.firstStartingWith(text) : -1;
        this.index = index;
        if (index >= 0) {
            this.input.value = this.options[index].textContent;
            this.input.setSelectionRange(text.length, this.input.value.length);
        }
        this.markSelected();
    }

    firstStartingWith(text) {
        const wanted = text.toLowerCase();
        return this.options.findIndex((option) =>
            option.textContent.toLowerCase().startsWith(wanted));
    }

    choose(index) {
        this.index = index;
        this.input.value = this.options[index].textContent;
        this.input.select();
        this.markSelected();
        this.changed();
    }

    key(event) {
        const open = !this.listBox.hidden;
        if ((event.key === "ArrowDown" && event.altKey) || event.key === "F4") {
            this.toggle();
        } else if (event.key === "ArrowDown" || event.key === "ArrowUp") {
            const step = event.key === "ArrowDown" ? 1 : -1;
            const from = open ? this.active : this.index;
            const to = Math.min(Math.max(from + step, 0), this.options.length - 1);
            if (open) {
                this.highlight(to);
            } else {
                this.choose(to);
            }
        } else if (event.key === "Enter" && open) {
            if (this.active >= 0) {
                this.choose(this.active);
            }
            this.close();
        } else if (event.key === "Escape" && open) {
            this.close();
        } else {
            return;
        }
        event.preventDefault();
    }

    toggle() {
        if (this.listBox.hidden) {
            this.listBox.hidden = false;
            this.setExpanded(true);
            this.highlight(Math.max(this.index, 0));
        } else {
            this.close();
        }
    }

    close() {
        this.listBox.hidden = true;
        this.setExpanded(false);
        this.highlight(-1);
    }

    setExpanded(expanded) {
        this.input.setAttribute("aria-expanded", String(expanded));
        this.button.setAttribute("aria-expanded", String(expanded));
    }

    highlight(index) {
        this.active = index;
        for (const [i, option] of this.options.entries()) {
            option.classList.toggle("active", i === index);
        }
        if (index >= 0) {
            this.input.setAttribute("aria-activedescendant", this.options[index].id);
            this.options[index].scrollIntoView({block: "nearest"});
        } else {
            this.input.removeAttribute("aria-activedescendant");
        }
    }

    markSelected() {
        for (const [i, option] of this.options.entries()) {
            option.setAttribute("aria-selected", String(i === this.index));
        }
    }

    changed() {
        this.input.dispatchEvent(new Event("vardel-change", {bubbles: true}));
    }
}

// A number entry: typing takes digits only; a paste arrives as it is.
function makeEntry(entry) {
    entry.addEventListener("beforeinput", (event) => {
        if (event.inputType === "insertText" && /[^0-9]/.test(event.data ?? "")) {
            event.preventDefault();
        }
    });
}

// Entering a list or an entry with the keyboard selects its whole text; a click places the caret.
function selectOnKeyboardFocus(input) {
    let pointer = false;
    input.addEventListener("pointerdown", () => {
        // A click into the field that has the focus already brings no focus event to clear this.
        pointer = document.activeElement !== input;
    });
    input.addEventListener("focus", () => {
        if (!pointer) {
            input.select();
        }
        pointer = false;
    });
}

function startPage(core) {
    const form = byId("TForm1");
    const lists = new Map([...form.querySelectorAll(".combo")].map((root) =>
        [root.id, new TComboBox(root)]));
    const entries = [...form.querySelectorAll(".entry")];
    entries.forEach(makeEntry);
    form.querySelectorAll("input").forEach(selectOnKeyboardFocus);
    // The list that has the focus at start shows its text selected, as after any keyboard focus.
    if (form.contains(document.activeElement)) {
        document.activeElement.select();
    }

    // The controls as the core's command reads and writes them.
    const pageControls = {
        itemIndex: (name) => lists.get(name).ItemIndex,
        text: (name) => byId(name).value,
        setText: (name, text) => {
            byId(name).value = text;
        },
        setColor: (name, red) => byId(name).classList.toggle("clamped", red),
    };
    // A copy of them for the preview: the command runs on it and changes nothing on the page.
    const copyOfControls = () => {
        const texts = new Map(entries.map((entry) => [entry.id, entry.value]));
        return {
            itemIndex: pageControls.itemIndex,
            text: (name) => texts.get(name),
            setText: (name, text) => texts.set(name, text),
            setColor: () => {},
        };
    };

    const dialog = byId("ErrorDialog");
    let focusBeforeDialog = null;
    dialog.addEventListener("close", () => focusBeforeDialog?.focus());
    byId("ErrorOk").addEventListener("click", () => dialog.close());
    const showError = (message) => {
        focusBeforeDialog = document.activeElement;
        byId("ErrorText").textContent = message;
        dialog.showModal();
        byId("ErrorOk").focus();
    };

    byId("Button1").addEventListener("click", () => {
        const outcome = core.generate(pageControls);
        if (outcome.ok) {
            download("config.eep", outcome.file);
        } else {
            showError(outcome.message);
        }
        showPreview();
    });

    // The preview changes with every keystroke and is not read out; only a refusal is announced,
    // once, when it appears or changes.
    const announcement = byId("PreviewRefusal");
    const announce = (text) => {
        if (announcement.textContent !== text) {
            announcement.textContent = text;
        }
    };
    const showPreview = () => {
        const preview = byId("Preview");
        const outcome = core.generate(copyOfControls());
        if (!outcome.ok) {
            preview.replaceChildren(refusal(outcome.message));
            announce(outcome.message);
            return;
        }
        announce("");
        const shown = core.showFile("config.eep", outcome.file);
        preview.replaceChildren(contentsOf(shown, outcome.file.split("\r\n")[0]));
    };
    form.addEventListener("input", showPreview);
    form.addEventListener("vardel-change", showPreview);
    showPreview();

    startBoardSection(core, {
        controls: pageControls,
        text: (name) => (byId(name + "-text") ?? byId(name)).value,
        changed: showPreview,
    });

    // Only the file given last is shown, however long the reading of an earlier one takes.
    let latestFile = 0;
    const showFile = async (file) => {
        const ticket = ++latestFile;
        const show = (...nodes) => {
            if (ticket === latestFile) {
                byId("FileView").replaceChildren(...nodes);
            }
        };
        if (file.size > core.maxFileSize) {
            show(refusal(core.tooLargeMessage(file.name)));
            return;
        }
        let shown;
        try {
            const bytes = new Uint8Array(await file.arrayBuffer());
            if (ticket !== latestFile) {
                return;
            }
            shown = core.showFile(file.name, bytes);
        } catch (error) {
            show(refusal(`${file.name}: the file cannot be read: ${error.message ?? error}`));
            return;
        }
        if (!shown.ok) {
            show(refusal(shown.message));
            return;
        }
        show(heading(file.name), contentsOf(shown), ...shown.notes.map(refusal));
    };
    const fileInput = byId("FileInput");
    byId("OpenFile").addEventListener("click", () => fileInput.click());
    fileInput.addEventListener("change", () => {
        if (fileInput.files.length > 0) {
            showFile(fileInput.files[0]);
        }
        fileInput.value = "";
    });
    // A file dropped anywhere on the page is shown, never opened in place of the page.
    document.addEventListener("dragover", (event) => {
        event.preventDefault();
        document.body.classList.add("dropping");
    });
    document.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
    document.addEventListener("drop", (event) => {
        event.preventDefault();
        document.body.classList.remove("dropping");
        if (event.dataTransfer.files.length > 0) {
            showFile(event.dataTransfer.files[0]);
        }
    });
    document.body.dataset.ready = "true";
}

function download(name, text) {
    const url = URL.createObjectURL(new Blob([text], {type: "application/octet-stream"}));
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
}

function refusal(message) {
    const paragraph = document.createElement("p");
    paragraph.className = "refused";
    paragraph.textContent = message;
    return paragraph;
}

function heading(text) {
    const title = document.createElement("h3");
    title.textContent = text;
    return title;
}

const hex = (byte) => byte.toString(16).toUpperCase().padStart(2, "0");
const listText = (code) => code.name === null ? `code ${code.code} (no list entry)`
    : `${code.name.trim()} (code ${code.code})`;

// What an image holds, as a list of terms: the settings, and the data line when given.
function contentsOf(image, dataLine) {
    const rows = [
        ["Driver", listText(image.driver)],
        ["Homing", listText(image.homing)],
        ["Resolution", listText(image.resolution)],
        ["X-Axis", `${image.x.steps} steps, acceleration ${image.x.acceleration} ` +
            `(stored ${hex(image.bytes[5])})`],
        ["Y-Axis", `${image.y.steps} steps, acceleration ${image.y.acceleration} ` +
            `(stored ${hex(image.bytes[6])})`],
        ["Flags", hex(image.bytes[7])],
        ["Bytes", image.bytes.map(hex).join(" ")],
    ];
    if (dataLine !== undefined) {
        rows.push(["Data line", dataLine]);
    }
    const list = document.createElement("dl");
    for (const [term, value] of rows) {
        const dt = document.createElement("dt");
        dt.textContent = term;
        const dd = document.createElement("dd");
        const code = document.createElement("code");
        code.textContent = value;
        dd.append(term === "Bytes" || term === "Data line" ? code : value);
        list.append(dt, dd);
    }
    return list;
}

// Without its core the page can make nothing: it says so, and its buttons are off.
function coreFailed(error) {
    byId("Preview").replaceChildren(refusal("The page cannot work: its core did not start " +
        `(${error.message ?? error}). Load the page again, or use another browser.`));
    for (const id of ["Button1", "OpenFile", "BoardWrite", "BoardRead"]) {
        byId(id).disabled = true;
    }
    document.body.dataset.ready = "failed";
}

// The form is painted first; the core (gzip in base64, as avrdude is) is unpacked and compiled in
// the frame after.
requestAnimationFrame(() => setTimeout(() => {
    try {
        inflate(vardelCoreWasm).then((wasm) => createVardelCore({wasmBinary: wasm}))
            .then(startPage).catch(coreFailed);
    } catch (error) {
        coreFailed(error);
    }
}));
