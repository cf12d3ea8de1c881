"""Reads the window's form description, ui/Unit1.ui, for the generators that make the other
editions' forms from it (the Win32 window's, the web page's).

read_form(path) gives the window's caption, client size and tab order, and its controls in
document order, each with its kind, design rectangle (pixels at 96 dpi), text, list entries,
initial entry, visibility, the input a label names (its buddy) and an input's accessible name.
A list without a currentIndex starts on its first entry, as Qt shows it. A form without a tab
order, or with one that names no control of the form, is refused.
"""
import xml.etree.ElementTree as ElementTree
from dataclasses import dataclass

KINDS = {
    "QFrame": "Bevel",
    "vardel::TLabel": "Label",
    "vardel::TComboBox": "ComboBox",
    "vardel::TEdit": "Edit",
    "QPushButton": "Button",
    "vardel::TMemo": "Memo",
}


@dataclass
class Control:
    name: str
    kind: str
    bounds: tuple  # left, top, width, height
    text: str
    items: list
    index: int  # the initially selected entry of a list, else -1
    visible: bool
    buddy: str  # the input a label names, else None
    accessible_name: str  # what a screen reader calls an input, else ""


@dataclass
class Form:
    caption: str
    width: int
    height: int
    controls: dict  # name: Control, in document order
    tab_order: list


def _prop(widget, name):
    return widget.find(f"property[@name='{name}']")


def _control(widget):
    rect = _prop(widget, "geometry").find("rect")
    bounds = tuple(int(rect.find(tag).text) for tag in ("x", "y", "width", "height"))
    text = ""
    for name in ("text", "plainText"):
        found = _prop(widget, name)
        if found is not None:
            text = found.find("string").text or ""
    index = _prop(widget, "currentIndex")
    items = [item.find("property[@name='text']/string").text for item in widget.findall("item")]
    visible = _prop(widget, "visible")
    buddy = _prop(widget, "buddy")
    accessible_name = _prop(widget, "accessibleName")
    return Control(
        name=widget.get("name"),
        kind=KINDS[widget.get("class")],
        bounds=bounds,
        text=text,
        items=items,
        index=int(index.find("number").text) if index is not None else (0 if items else -1),
        visible=visible is None or visible.find("bool").text == "true",
        buddy=buddy.find("cstring").text if buddy is not None else None,
        accessible_name=accessible_name.find("string").text if accessible_name is not None
        else "",
    )


def read_form(path):
    root = ElementTree.parse(path).getroot()
    form = root.find("widget")
    geometry = _prop(form, "geometry").find("rect")
    controls = {widget.get("name"): _control(widget) for widget in form.findall("widget")}
    tab_order = [stop.text for stop in root.findall("tabstops/tabstop")]
    if not tab_order:
        raise ValueError(f"{path}: the form has no tab order, so no control would take the focus")
    unknown = [name for name in tab_order if name not in controls]
    if unknown:
        raise ValueError(f"{path}: the tab order names no such control: {', '.join(unknown)}")
    return Form(
        caption=_prop(form, "windowTitle").find("string").text,
        width=int(geometry.find("width").text),
        height=int(geometry.find("height").text),
        controls=controls,
        tab_order=tab_order,
    )
