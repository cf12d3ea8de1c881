"""A browser driven by Selenium, on the page served from 127.0.0.1: Debian's headless Chromium
(Browser), Debian's WebKitGTK through its WebKitWebDriver on an X server of its own
(WebKitBrowser), the engine of Safari and of every browser on an iPad, or Debian's Firefox ESR,
headless, over its own Marionette protocol (FirefoxBrowser, through marionette.py).

Each serves the folder of the page on a free loopback port, starts the browser with a profile of
its own and takes what the page downloads. quit() ends the browser through its driver and stops
the server (and the X server).
"""
import functools
import glob
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.remote.remote_connection import RemoteConnection

from marionette import Driver

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from private_display import start_xvfb  # noqa: E402

# Without these, Chromium reaches for its vendor's services at every start.
QUIET_FLAGS = ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--disable-dev-shm-usage"]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *arguments):
        pass


class PageBrowser:
    """What both engines share: the server, opening the page and reading it."""

    def __init__(self, page_dir):
        self.page_dir = os.path.abspath(page_dir)
        self.work = tempfile.mkdtemp(prefix="vardel-browser-")
        self.server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(QuietHandler, directory=page_dir))
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.origin = f"http://127.0.0.1:{self.server.server_address[1]}"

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

    def quit(self):
        try:
            self.driver.quit()
        finally:
            self.server.shutdown()
            shutil.rmtree(self.work, ignore_errors=True)


class Browser(PageBrowser):
    """Headless Chromium, which also records every network request the page makes."""

    engine = "chromium"

    def __init__(self, page_dir, scale=1, width=760, height=640):
        super().__init__(page_dir)
        self.downloads = os.path.join(self.work, "downloads")
        os.mkdir(self.downloads)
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

    def add_startup_script(self, source):
        """Runs the script in every page opened from now on, before the page's own."""
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": source})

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


# Kept by the page's download of a file: the bytes it hands to the browser, by file name.
CATCH_DOWNLOADS = """
    window.__downloads = {};
    const blobs = new Map();
    const makeUrl = URL.createObjectURL;
    URL.createObjectURL = (blob) => { const url = makeUrl(blob); blobs.set(url, blob); return url; };
    HTMLAnchorElement.prototype.click = function () {
        const blob = blobs.get(this.href);
        if (blob && this.download) {
            blob.arrayBuffer().then((b) => { window.__downloads[this.download] = [...new Uint8Array(b)]; });
        }
    };"""


class WebKitBrowser(PageBrowser):
    """WebKitGTK's MiniBrowser under WebKitWebDriver, on a private Xvfb display. Its driver has no
    download folder: what the page downloads is taken from the page as it hands it over."""

    engine = "webkit"

    def __init__(self, page_dir, width=760, height=640):
        super().__init__(page_dir)
        self.xvfb, os.environ["DISPLAY"] = start_xvfb("-screen", "0",
                                                      f"{width + 100}x{height + 200}x24")
        # No accessibility bus here: GTK would wait for one at every start.
        os.environ["NO_AT_BRIDGE"] = "1"
        options = webdriver.WebKitGTKOptions()
        options.binary_location = os.environ.get("VARDEL_MINIBROWSER") or next(
            iter(glob.glob("/usr/lib/*/webkit2gtk-4.1/MiniBrowser")), "MiniBrowser")
        options.add_argument("--automation")
        options.add_argument(f"--geometry={width}x{height}")
        # A command that hangs fails after a minute, rather than the whole test at its time limit.
        RemoteConnection.set_timeout(60)
        try:
            self.driver = webdriver.WebKitGTK(options=options)
        except Exception:
            self.xvfb.terminate()
            raise

    def open(self, name="vardel.html", from_disk=False):
        super().open(name, from_disk)
        self.script(CATCH_DOWNLOADS)

    def downloaded(self, name, seconds=10):
        """The downloaded file's bytes in a file of the test's own, or None."""
        data = self.wait_for(lambda: self.script(
            "return window.__downloads && window.__downloads[arguments[0]]", name), seconds)
        if not data:
            return None
        path = os.path.join(self.work, name)
        with open(path, "wb") as file:
            file.write(bytes(data))
        self.script("delete window.__downloads[arguments[0]]", name)
        return path

    def quit(self):
        try:
            super().quit()
        finally:
            self.xvfb.terminate()
            self.xvfb.wait()


# Firefox without its first-run pages, its updates, reports and remote settings: it reaches for
# nothing at start. Marionette's own recommended preferences add more of the same.
FIREFOX_PREFERENCES = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.aboutwelcome.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.healthreport.uploadEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.disabledForTesting": True,
    "app.normandy.enabled": False,
    "extensions.update.enabled": False,
    "extensions.getAddons.cache.enabled": False,
    "services.settings.server": "data:,#remote-settings-off",
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.download.folderList": 2,
    "browser.download.useDownloadDir": True,
    "browser.download.always_ask_before_handling_new_types": False,
    # Marionette on a free port of its choosing, written to the profile's MarionetteActivePort.
    "marionette.port": 0,
}


class FirefoxBrowser(PageBrowser):
    """Debian's Firefox ESR, headless, with a profile of its own, over Marionette. A script for
    every page (add_startup_script) is the content script of a temporary add-on, run in the page's
    own world before the page's scripts (in pages from the server: Firefox runs none in a page
    from disk). With system_access, in_chrome() reaches the browser's own window (its prompts)."""

    engine = "firefox"

    def __init__(self, page_dir, width=760, height=640, system_access=False):
        super().__init__(page_dir)
        profile = os.path.join(self.work, "profile")
        self.downloads = os.path.join(self.work, "downloads")
        os.mkdir(profile)
        os.mkdir(self.downloads)
        preferences = dict(FIREFOX_PREFERENCES, **{"browser.download.dir": self.downloads})
        with open(os.path.join(profile, "user.js"), "w", encoding="utf-8") as out:
            for name, value in preferences.items():
                out.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        binary = os.environ.get("VARDEL_FIREFOX") or shutil.which("firefox-esr") or "firefox"
        command = [binary, "--marionette", "--headless", "--no-remote", "--profile", profile]
        if system_access:
            command.append("-remote-allow-system-access")
        self.process = subprocess.Popen(command, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        try:
            port_file = os.path.join(profile, "MarionetteActivePort")
            if not self.wait_for(lambda: os.path.exists(port_file), 60):
                raise RuntimeError("Firefox started no Marionette")
            with open(port_file, encoding="ascii") as file:
                self.driver = Driver(int(file.read().strip()))
            self.driver.command("WebDriver:SetWindowRect", {"width": width, "height": height})
        except Exception:
            self.process.kill()
            self.process.wait()
            raise
        self.startup_scripts = 0

    def add_startup_script(self, source):
        self.startup_scripts += 1
        folder = os.path.join(self.work, f"start-script-{self.startup_scripts}")
        os.mkdir(folder)
        manifest = {
            "manifest_version": 2, "name": "The page's tests", "version": "1.0",
            "browser_specific_settings": {
                "gecko": {"id": f"start-{self.startup_scripts}@tests.invalid"}},
            "content_scripts": [{"matches": ["<all_urls>"], "js": ["start.js"],
                                 "run_at": "document_start", "world": "MAIN"}]}
        with open(os.path.join(folder, "manifest.json"), "w", encoding="utf-8") as out:
            json.dump(manifest, out)
        with open(os.path.join(folder, "start.js"), "w", encoding="utf-8") as out:
            out.write(source)
        self.driver.install_temporary_addon(folder)

    def in_chrome(self, source, *arguments):
        return self.driver.in_chrome(source, *arguments)

    def downloaded(self, name, seconds=10):
        path = os.path.join(self.downloads, name)
        self.wait_for(lambda: os.path.exists(path) and not os.path.exists(path + ".part"),
                      seconds)
        return path if os.path.exists(path) else None

    def quit(self):
        try:
            self.driver.quit()
            self.process.wait(timeout=30)
        finally:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()
            self.server.shutdown()
            shutil.rmtree(self.work, ignore_errors=True)
