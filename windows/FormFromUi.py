#!/usr/bin/env python3
"""Writes the Win32 window's form description, a C++ header, from the Qt Designer form.

Both windows are built from the one form: geometry, captions, items, initial values, visibility,
accessible names and tab order come from ui/Unit1.ui. The controls are listed in the order the
Win32 window creates them, which is its z-order from the top and so its tab order: the tab stops
in the form's tab order, each right after the label that names it (its buddy), since Windows names
a control by the label just before it; then the other controls in reverse document order (Qt
paints later siblings on top, Win32 the earlier ones), which puts the frames below everything.
Usage: FormFromUi.py FORM.ui OUTPUT.h
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui"))
from UiForm import read_form  # noqa: E402


def wide(text):
    r"""A C++ wide string literal; anything outside printable ASCII is a universal character name,
    which (unlike \x) takes a fixed number of digits, so no following letter is read into it."""
    out = []
    for char in text:
        if char in '\\"':
            out.append("\\" + char)
        elif " " <= char <= "~":
            out.append(char)
        elif ord(char) <= 0xFFFF:
            out.append("\\u%04X" % ord(char))
        else:
            out.append("\\U%08X" % ord(char))
    return 'L"' + "".join(out) + '"'


def creation_order(controls, tab_order):
    """The tab stops, each after its label, then the rest from the last in the form on."""
    labels = {item.buddy: name for name, item in controls.items() if item.buddy}
    order = []
    for name in tab_order:
        if name in labels:
            order.append(labels[name])
        order.append(name)
    return order + [name for name in reversed(list(controls)) if name not in order]


def main(source, output):
    form = read_form(source)
    controls, tab_order = form.controls, form.tab_order
    lines = [
        "// Generated from ui/Unit1.ui by windows/FormFromUi.py when the form changes: do not edit.",
        "#pragma once",
        "",
        '#include "FormDesign.h"',
        "",
        "#include <array>",
        "",
        "namespace vardel::win32 {",
        "",
    ]
    for name, item in controls.items():
        if item.items:
            entries = ", ".join(wide(text) for text in item.items)
            lines.append(f"inline constexpr std::array<const wchar_t*, {len(item.items)}> "
                         f"k{name}Items{{{entries}}};")
    lines += ["", f"inline constexpr std::array<TControlDesign, {len(controls)}> kForm1Controls{{{{"]
    for name in creation_order(controls, tab_order):
        item = controls[name]
        x, y, width, height = item.bounds
        items = f"k{name}Items" if item.items else "{}"
        tab = tab_order.index(name) if name in tab_order else -1
        lines.append(
            f"    {{{wide(name)}, {wide(item.text)}, {wide(item.accessible_name)}, {items}, "
            f"{{{x}, {y}, {width}, {height}}}, "
            f"TControlKind::{item.kind}, {item.index}, {tab}, "
            f"{'true' if item.visible else 'false'}}},")
    lines += [
        "}};",
        "",
        "inline constexpr TFormDesign kForm1Design{",
        f"    {wide(form.caption)},",
        f"    {form.width},",
        f"    {form.height},",
        "    kForm1Controls,",
        "};",
        "",
        "} // namespace vardel::win32",
        "",
    ]
    with open(output, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main(*sys.argv[1:])
