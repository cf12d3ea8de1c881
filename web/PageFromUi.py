#!/usr/bin/env python3
"""Writes the web edition, one self-contained page, from the Qt Designer form.

The page's form is made from ui/Unit1.ui, as the Win32 window's is: every control at its design
place and size, with its caption, entries, initial value, accessible name and the tab order.
Into the page go its style sheet, the core (the emscripten glue with its WebAssembly, which the
page hands to it, so nothing is fetched), avrdude for the board section (see AvrdudeInPage.py)
and the page's scripts. The Content-Security-Policy allows exactly those scripts and styles by
their hashes, and no connection of any kind.
Usage: PageFromUi.py FORM.ui CORE.js OUTPUT.html TEMPLATE.html.in PAGE.css PAGE.js BOARD.js
                     RESTORE.js AVRDUDE.js AVRDUDE.conf
"""
import base64
import hashlib
import html
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui"))
from UiForm import read_form  # noqa: E402

from AvrdudeInPage import choice_options, module_parts, packed  # noqa: E402


def attribute(text):
    return html.escape(text, quote=True)


def text_field(control):
    """The id of the element that takes a control's text: a list's text field sits inside it."""
    return control.name + "-text" if control.kind == "ComboBox" else control.name


def control_html(control, controls, first_input):
    """The markup of one control; the id is on its outermost element."""
    name, kind = control.name, control.kind
    if kind == "Bevel":
        return f'<div id="{name}" class="bevel"></div>'
    if kind == "Label":
        if control.buddy:
            target = text_field(controls[control.buddy])
            return (f'<label id="{name}" class="label" for="{target}">'
                    f"{html.escape(control.text)}</label>")
        return f'<span id="{name}" class="label">{html.escape(control.text)}</span>'
    if kind == "Button":
        return f'<button id="{name}" type="button">{html.escape(control.text)}</button>'
    focus = " autofocus" if name == first_input else ""
    label = attribute(control.accessible_name)
    if kind == "Edit":
        return (f'<input id="{name}" class="entry" type="text" inputmode="numeric" '
                f'autocomplete="off" spellcheck="false" aria-label="{label}" '
                f'value="{attribute(control.text)}"{focus}>')
    if kind == "ComboBox":
        selected = lambda i: "true" if i == control.index else "false"  # noqa: E731
        shown = control.items[control.index] if control.index >= 0 else ""
        options = "".join(
            f'<li id="{name}-{i}" role="option" aria-selected="{selected(i)}">'
            f"{html.escape(item)}</li>" for i, item in enumerate(control.items))
        return (f'<div id="{name}" class="combo" data-index="{control.index}">'
                f'<input id="{text_field(control)}" type="text" role="combobox" '
                f'aria-label="{label}" '
                f'aria-autocomplete="inline" aria-expanded="false" aria-controls="{name}-list" '
                f'autocomplete="off" spellcheck="false" '
                f'value="{attribute(shown)}"{focus}>'
                f'<button type="button" class="drop" tabindex="-1" aria-label="{label} entries" '
                f'aria-controls="{name}-list" aria-expanded="false"></button>'
                f'<ul id="{name}-list" role="listbox" aria-label="{label}" hidden>{options}</ul>'
                "</div>")
    return ""  # the hidden line buffer has no place on the page


def main(form_path, core_path, output, template_path, css_path, script_path, board_path,
         restore_path, avrdude_path, conf_path):
    form = read_form(form_path)
    controls = form.controls
    shown = [c for c in controls.values() if c.visible]
    inputs = [controls[name] for name in form.tab_order if controls[name].visible]
    first_input = inputs[0].name
    # Frames first and inputs last, each group in its order, so that later ones lie on top and
    # the document order is the tab order.
    ordered = ([c for c in shown if c.kind == "Bevel"] + [c for c in shown if c.kind == "Label"] +
               inputs)
    markup = "\n".join(control_html(c, controls, first_input) for c in ordered)

    with open(css_path, encoding="utf-8") as css:
        style = css.read()
    style += f"#TForm1{{width:{form.width}px;height:{form.height}px}}\n"
    for c in shown:
        left, top, width, height = c.bounds
        # A label grows to show its whole caption.
        size = "min-width" if c.kind == "Label" else "width"
        style += f"#{c.name}{{left:{left}px;top:{top}px;{size}:{width}px;height:{height}px}}\n"

    with open(core_path, encoding="utf-8") as core:
        glue = core.read()
    wasm_path = os.path.splitext(core_path)[0] + ".wasm"
    with open(wasm_path, "rb") as wasm:
        wasm_text = packed(wasm.read())
    core_script = f'{glue}\nconst vardelCoreWasm="{wasm_text}";\n'
    with open(script_path, encoding="utf-8") as script:
        page_script = script.read()
    with open(board_path, encoding="utf-8") as script:
        board_script = script.read()
    with open(restore_path, encoding="utf-8") as script:
        restore_script = script.read()
    avrdude_glue, avrdude_elements = module_parts(
        avrdude_path, os.path.splitext(avrdude_path)[0] + ".wasm", conf_path)
    programmers, parts = choice_options(conf_path)

    def digest(text):
        return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode() + "'"

    scripts = " ".join(digest(text) for text in (core_script, avrdude_glue, board_script,
                                                 restore_script, page_script))
    csp = (f"default-src 'none'; script-src {scripts} 'wasm-unsafe-eval'; "
           f"style-src {digest(style)}; base-uri 'none'; form-action 'none'")
    with open(template_path, encoding="utf-8") as template:
        page = template.read()
    values = {"CSP": csp, "CAPTION": html.escape(form.caption), "STYLE": style, "FORM": markup,
              "CORE": core_script, "AVRDUDE": avrdude_elements, "BOARD": board_script,
              "RESTORE": restore_script, "PAGE": page_script, "PROGRAMMERS": programmers,
              "PARTS": parts}
    # One pass over the template: what is put in is never searched again, so a script that holds
    # "@FORM@" stays the script whose hash the policy names.
    page = re.sub(r"@([A-Z]+)@", lambda match: values[match.group(1)], page)
    with open(output, "w", encoding="utf-8") as out:
        out.write(page)


if __name__ == "__main__":
    main(*sys.argv[1:])
