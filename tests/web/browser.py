"""Debian's headless Chromium, driven by Selenium, on the page served from 127.0.0.1.

Browser(page_dir, scale) serves the folder of the page on a free loopback port, starts Chromium
with a profile of its own, downloads into a folder of its own and records every network request
the page makes. quit() ends Chromium through its driver and stops the server.
"""
import functools
import http.server
import json
import os
import shutil
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

# Without these, Chromium reaches for its vendor's services at every start.
QUIET_FLAGS = ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--disable-dev-shm-usage"]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *arguments):
        pass


class Browser:
    def __init__(self, page_dir, scale=1, width=760, height=640):
        self.page_dir = os.path.abspath(page_dir)
        self.work = tempfile.mkdtemp(prefix="vardel-chromium-")
        self.downloads = os.path.join(self.work, "downloads")
        os.mkdir(self.downloads)
        self.server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(QuietHandler, directory=page_dir))
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.origin = f"http://127.0.0.1:{self.server.server_address[1]}"

        options = webdriver.ChromeOptions()
        options.binary_location = os.environ.get("VARDEL_CHROMIUM") or shutil.which("chromium")
        for flag in QUIET_FLAGS + [f"--user-data-dir={self.work}/profile",
                                   f"--window-size={width},{height}",
                                   f"--force-device-scale-factor={scale}"]:
            options.add_argument(flag)
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium refuses to start as root otherwise
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        driver = os.environ.get("VARDEL_CHROMEDRIVER") or shutil.which("chromedriver")
        self.driver = webdriver.Chrome(service=Service(driver), options=options)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": self.downloads})
        self.requests = []

    def open(self, name="vardel.html", from_disk=False):
        """Opens the page from the server, or from_disk as a file:// address."""
        self.page_url = (f"file://{self.page_dir}/{name}" if from_disk
                         else f"{self.origin}/{name}")
        self.driver.get(self.page_url)
        self.wait_for(lambda: self.script("return document.body.dataset.ready === 'true'"))

    def script(self, source, *arguments):
        return self.driver.execute_script(source, *arguments)

    def element(self, element_id):
        return self.driver.find_element(By.ID, element_id)

    def wait_for(self, condition, seconds=10):
        deadline = time.monotonic() + seconds
        while True:
            value = condition()
            if value or time.monotonic() > deadline:
                return value
            time.sleep(0.05)

    def network_requests(self):
        """Every request made so far that the page made or that went to the network, as its
        URL; the browser's own pages (chrome://) are not the page's."""
        for entry in self.driver.get_log("performance"):
            if '"Network.requestWillBeSent"' in entry["message"]:
                params = json.loads(entry["message"])["message"]["params"]
                url = params["request"]["url"]
                if params.get("documentURL") == self.page_url or url.split(":")[0] in (
                        "http", "https", "ws", "wss", "ftp"):
                    self.requests.append(url)
        return self.requests

    def console_errors(self):
        return [entry["message"] for entry in self.driver.get_log("browser")
                if entry["level"] == "SEVERE"]

    def downloaded(self, name, seconds=10):
        path = os.path.join(self.downloads, name)
        self.wait_for(lambda: os.path.exists(path), seconds)
        return path if os.path.exists(path) else None

    def quit(self):
        try:
            self.driver.quit()
        finally:
            self.server.shutdown()
            shutil.rmtree(self.work, ignore_errors=True)
