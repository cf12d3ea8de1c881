"""Firefox driven over its own remote protocol, Marionette: JSON messages over TCP, each sent as
its length in decimal, a colon and the text. A command is [0, id, name, parameters], its answer
[1, id, error, result]. The driver here offers the part of Selenium's WebDriver the page's tests
use, so that they drive Firefox as they drive Chromium.
"""
import json
import socket
import time

from selenium.webdriver.common.by import By

# How WebDriver marks an element in what a script gets and returns.
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"


class MarionetteError(Exception):
    pass


class Connection:
    def __init__(self, port, seconds=30):
        deadline = time.monotonic() + seconds
        while True:
            try:
                self.socket = socket.create_connection(("127.0.0.1", port))
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)
        self.stream = self.socket.makefile("rb")
        self.last_id = 0
        self.receive()  # the server's greeting: its application and protocol level

    def receive(self):
        length = b""
        while not length.endswith(b":"):
            byte = self.stream.read(1)
            if not byte:
                raise MarionetteError("Firefox closed the connection")
            length += byte
        return json.loads(self.stream.read(int(length[:-1])))

    def command(self, name, parameters=None):
        self.last_id += 1
        text = json.dumps([0, self.last_id, name, parameters or {}]).encode()
        self.socket.sendall(str(len(text)).encode() + b":" + text)
        while True:
            kind, answer_id, error, result = self.receive()
            if kind == 1 and answer_id == self.last_id:
                break
        if error:
            raise MarionetteError(f"{name}: {error.get('error')}: {error.get('message')}")
        return result

    def close(self):
        self.stream.close()
        self.socket.close()


class Element:
    def __init__(self, driver, reference):
        self.driver, self.reference = driver, reference

    def command(self, command_name, **parameters):
        return self.driver.command(command_name, {"id": self.reference, **parameters})["value"]

    def click(self):
        self.command("WebDriver:ElementClick")

    def get_attribute(self, name):
        """As Selenium's: the element's property of that name, else its attribute."""
        value = self.command("WebDriver:GetElementProperty", name=name)
        return value if value is not None else self.command("WebDriver:GetElementAttribute",
                                                            name=name)

    @property
    def text(self):
        return self.command("WebDriver:GetElementText")



class Driver:
    """A session of a Firefox whose Marionette listens on the port."""

    def __init__(self, port):
        self.connection = Connection(port)
        self.connection.command("WebDriver:NewSession", {"strictFileInteractability": True})
        self.command("WebDriver:SetTimeouts", {"script": 60000})

    def command(self, name, parameters=None):
        return self.connection.command(name, parameters)

    def arguments(self, values):
        return [{ELEMENT: value.reference} if isinstance(value, Element) else value
                for value in values]

    def result(self, value):
        if isinstance(value, dict) and ELEMENT in value:
            return Element(self, value[ELEMENT])
        if isinstance(value, list):
            return [self.result(item) for item in value]
        return value

    def get(self, url):
        self.command("WebDriver:Navigate", {"url": url})

    def execute_script(self, source, *arguments):
        return self.result(self.command("WebDriver:ExecuteScript", {
            "script": source, "args": self.arguments(arguments)})["value"])

    def execute_async_script(self, source, *arguments):
        return self.result(self.command("WebDriver:ExecuteAsyncScript", {
            "script": source, "args": self.arguments(arguments)})["value"])

    def find_element(self, by, value):
        selector = f"#{value}" if by == By.ID else value
        found = self.command("WebDriver:FindElement", {"using": "css selector",
                                                       "value": selector})["value"]
        return Element(self, found[ELEMENT])

    def install_temporary_addon(self, path):
        return self.command("Addon:Install", {"path": path, "temporary": True})["value"]

    def in_chrome(self, source, *arguments):
        """Runs the script in the browser's own window, with its privileges (Firefox must have
        been started with -remote-allow-system-access)."""
        self.command("Marionette:SetContext", {"value": "chrome"})
        try:
            return self.execute_script(source, *arguments)
        finally:
            self.command("Marionette:SetContext", {"value": "content"})

    def quit(self):
        try:
            self.command("Marionette:Quit", {"flags": ["eForceQuit"]})
        finally:
            self.connection.close()
