#!/usr/bin/env python3
"""The generators that make the Win32 window's form and the web page from ui/Unit1.ui, run on
small changes of that form. Usage: test_generators.py UNIT1_UI (with a C++ compiler as CXX or
c++ on PATH)."""
import base64
import hashlib
import os
import re
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
FORM = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(ROOT, "ui", "Unit1.ui")


class Generators(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.dir = self.work.name

    def tearDown(self):
        self.work.cleanup()

    def form(self, change):
        """Unit1.ui with `change(root)` applied, written to a file of the test's own."""
        tree = ElementTree.parse(FORM)
        change(tree.getroot())
        path = os.path.join(self.dir, "form.ui")
        tree.write(path, encoding="utf-8", xml_declaration=True)
        return path

    def win32_header(self, form):
        header = os.path.join(self.dir, "Unit1Form.h")
        subprocess.run([sys.executable, os.path.join(ROOT, "windows", "FormFromUi.py"), form,
                        header], check=True)
        return header

    def write(self, name, content):
        """A file of the test's own with `content` (text, or bytes written as they are)."""
        path = os.path.join(self.dir, name)
        if isinstance(content, bytes):
            with open(path, "wb") as out:
                out.write(content)
        else:
            with open(path, "w", encoding="utf-8") as out:
                out.write(content)
        return path

    def page(self, form, script="'use strict';\n", css=None):
        # The page's two WebAssembly programs as stand-ins: glue that names the factory and a
        # module that is only its magic number.
        core = self.write("core.js", "var createVardelCore;\n")
        self.write("core.wasm", b"\0asm")
        avrdude = self.write("avrdude.js", "var createAvrdude;\n")
        self.write("avrdude.wasm", b"\0asm")
        page_js = self.write("page.js", script)
        output = os.path.join(self.dir, "vardel.html")
        web = os.path.join(ROOT, "web")
        page_css = os.path.join(web, "page.css") if css is None else self.write("page.css", css)
        # A configuration that names the programmers the board section offers and one part.
        sys.path.insert(0, web)
        from AvrdudeInPage import SERIAL_PROGRAMMERS
        programmers = "".join(f'programmer\n    id = "{name}";\n    desc = "{name}";\n;\n'
                              for name in SERIAL_PROGRAMMERS)
        conf = self.write("avrdude.conf",
                          programmers + 'part\n    desc = "ATmega328P";\n    id = "m328p";\n;\n')
        subprocess.run([sys.executable, os.path.join(web, "PageFromUi.py"), form, core, output,
                        os.path.join(web, "vardel.html.in"), page_css, page_js,
                        os.path.join(web, "board.js"), os.path.join(web, "restore.js"), avrdude,
                        conf], check=True)
        with open(output, encoding="utf-8") as page:
            return page.read()

    def run_win32(self, form, expression):
        """What a C++ program prints of `expression` (over the generated form), compiled as the
        Windows build compiles the header."""
        header = self.win32_header(form)
        program = self.write("probe.cpp",
                             '#include "Unit1Form.h"\n#include <cstdio>\n#include <string_view>\n'
                             "using namespace vardel::win32;\n"
                             "int main() {\n" + expression + "\n}\n")
        binary = os.path.join(self.dir, "probe")
        compiler = os.environ.get("CXX", "c++")
        subprocess.run([compiler, "-std=c++20", "-I", os.path.join(ROOT, "windows"),
                        "-I", self.dir, program, "-o", binary], check=True)
        return subprocess.run([binary], check=True, capture_output=True, text=True).stdout

    def test_non_ascii_text_reaches_the_win32_form_whole(self):
        def caption(root):
            root.find("widget/property[@name='windowTitle']/string").text = "Durée a😀b"
        printed = self.run_win32(self.form(caption), 'for (const wchar_t* c = kForm1Design.Caption;'
                                 ' *c; ++c) std::printf("%X ", unsigned(*c));')
        # Windows' wchar_t is UTF-16; the host's holds whole code points.
        self.assertIn(printed.split(), [
            "44 75 72 E9 65 20 61 1F600 62".split(),
            "44 75 72 E9 65 20 61 D83D DE00 62".split()])

    def without_current_index(self, root):
        combo = root.find("widget/widget[@name='ComboBox2']")
        combo.remove(combo.find("property[@name='currentIndex']"))

    def test_a_list_without_current_index_starts_on_its_first_entry_in_win32(self):
        printed = self.run_win32(self.form(self.without_current_index),
                                 "for (const auto& c : kForm1Controls) if (c.Name == "
                                 'std::wstring_view(L"ComboBox2")) std::printf("%d", c.ItemIndex);')
        self.assertEqual(printed, "0")

    def test_a_list_without_current_index_starts_on_its_first_entry_on_the_page(self):
        page = self.page(self.form(self.without_current_index))
        combo = re.search(r'<div id="ComboBox2"[^>]*data-index="(-?\d+)">'
                          r'<input id="ComboBox2-text"[^>]*value="([^"]*)"', page)
        self.assertEqual(combo.groups(), ("0", "simultaneous"))
        self.assertIn('<li id="ComboBox2-0" role="option" aria-selected="true">', page)

    def test_text_put_into_the_page_is_never_substituted_again(self):
        script = "const marker = '@FORM@ @CSP@';\n"
        css = "/* @FORM@ @CORE@ */\n"
        page = self.page(self.form(lambda root: None), script, css)
        self.assertIn("<script>" + script + "</script>", page)
        style = re.search(r"<style>(.*?)</style>", page, re.S).group(1)
        self.assertTrue(style.startswith(css), style[:80])
        for text in (script, style):
            digest = base64.b64encode(hashlib.sha256(text.encode()).digest()).decode()
            self.assertIn(f"'sha256-{digest}'", page)
        self.assertEqual(page.count('<div id="TForm1">'), 1)

    def test_a_form_without_tab_order_is_refused(self):
        def no_tab_order(root):
            root.remove(root.find("tabstops"))
        form = self.form(no_tab_order)
        for generator in (lambda: self.win32_header(form), lambda: self.page(form)):
            with self.assertRaises(subprocess.CalledProcessError):
                generator()
        self.assertFalse(os.path.exists(os.path.join(self.dir, "Unit1Form.h")))


if __name__ == "__main__":
    unittest.main()
