"""What the page takes of avrdude: its module (the emscripten glue, the WebAssembly and
avrdude.conf, each gzip in base64) as text the browser does not run, which the page
starts only when the board is first written or read, so that none of it runs before the first
paint; and the programmers and parts its board section offers, from avrdude.conf.
"""
import base64
import gzip
import html
import re

# avrdude's programmers that speak over a serial line, the only kind a page can reach.
SERIAL_PROGRAMMERS = ["arduino", "stk500v1", "stk500v2", "avrisp", "avrispv2", "avr109",
                      "butterfly", "wiring", "urclock", "serialupdi", "jtag2updi", "buspirate"]


def packed(data):
    """gzip (without a time stamp, so that a build makes the same page) in base64."""
    return base64.b64encode(gzip.compress(data, compresslevel=9, mtime=0)).decode("ascii")


def module_parts(glue_path, wasm_path, conf_path):
    """The glue (a script the page inserts, and the policy allows by its hash), and the
    inert elements that carry the module: <script type="application/octet-stream"> elements.
    Every byte of them is parsed with the page, before its first paint, so they are packed."""
    with open(glue_path, "rb") as glue, open(wasm_path, "rb") as wasm, \
            open(conf_path, "rb") as conf:
        glue_bytes = glue.read()
        elements = "".join(f'<script id="{name}" type="application/octet-stream">{text}</script>\n'
                           for name, text in (("AvrdudeGlue", packed(glue_bytes)),
                                              ("AvrdudeWasm", packed(wasm.read())),
                                              ("AvrdudeConf", packed(conf.read()))))
    return glue_bytes.decode("utf-8"), elements


def entries(conf_text, kind):
    """The (id, desc) of every programmer or part avrdude.conf describes, in its order."""
    found = []
    for block in re.findall(rf"^{kind}\b.*?^;", conf_text, re.M | re.S):
        ids = re.search(r'^\s*id\s*=\s*([^;]*);', block, re.M)
        desc = re.search(r'^\s*desc\s*=\s*"([^"]*)"', block, re.M)
        for name in re.findall(r'"([^"]+)"', ids.group(1)) if ids else []:
            found.append((name, desc.group(1) if desc else name))
    return found


def choice_options(conf_path):
    """The <option>s of the programmer and the part lists."""
    with open(conf_path, encoding="utf-8", errors="replace") as conf:
        text = conf.read()
    programmers = dict(entries(text, "programmer"))
    missing = [name for name in SERIAL_PROGRAMMERS if name not in programmers]
    if missing:
        raise ValueError(f"{conf_path} has no programmer {', '.join(missing)}")
    programmer_options = "".join(
        f'<option value="{name}">{html.escape(name)}: {html.escape(programmers[name])}</option>'
        for name in SERIAL_PROGRAMMERS)
    # Parts whose id begins with "." are templates for others, not chips.
    parts = sorted({(desc, name) for name, desc in entries(text, "part")
                    if not name.startswith(".")}, key=lambda part: (part[0].lower(), part[1]))
    part_options = "".join(f'<option value="{html.escape(name)}">{html.escape(desc)} '
                           f"({html.escape(name)})</option>" for desc, name in parts)
    return programmer_options, part_options
