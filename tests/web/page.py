"""The page under test in Debian's headless Chromium, driven through its own controls.

Page starts a browser on build/web/hushpad.html (file://), with downloads going to a folder of
the test's own and the browser's performance log on, so a test can see every network request.
"""
import base64
import json
import os
import shutil
import subprocess
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PAGE = os.environ.get("HUSHPAD_PAGE", os.path.join(ROOT, "build", "web", "hushpad.html"))
WAIT = int(os.environ.get("HUSHPAD_WEB_WAIT", "60"))


def cli_path():
    """hushpad-cli natively: the sanitizer build of the tests, or HUSHPAD_CLI."""
    return os.environ.get("HUSHPAD_CLI", os.path.join(ROOT, "build", "native", "hushpad-cli"))


def program_path():
    return os.environ.get("HUSHPAD_EXE", os.path.join(ROOT, "build", "win32", "Hushpad.exe"))


def cli(*args, answers=(), check=True):
    """Runs hushpad-cli with answers as its passphrase lines (descriptor 0); (code, out, err)."""
    stdin = "".join(a + "\n" for a in answers).encode("utf-8")
    args = list(args)
    if answers:
        args += ["--passphrase-fd", "0"]
    run = subprocess.run([cli_path()] + args, input=stdin, capture_output=True, timeout=120)
    if check and run.returncode != 0:
        raise AssertionError("hushpad-cli %s: %d %s" % (args, run.returncode, run.stderr.decode()))
    return run.returncode, run.stdout, run.stderr.decode("utf-8", "replace")


def writecarrier(path, text, passphrase, *extra):
    """A new carrier made by hushpad-cli from the build's Hushpad.exe."""
    src = path + ".txt"
    with open(src, "wb") as f:
        f.write(text.encode("utf-8"))
    cli("write", path, "-i", src, "--program", program_path(), *extra,
        answers=(passphrase, passphrase))
    os.remove(src)


def readcarrier(path, passphrase):
    """The note's text as hushpad-cli reads it (UTF-8, LF line breaks natively)."""
    return cli("read", path, answers=(passphrase,))[1].decode("utf-8")


def webpeer(*args, locale="zh_TW.UTF-8", input=None):
    """Runs tests/web/webpeer.exe under Wine (the environment of scripts/wineenv.sh) in locale,
    whose code page Wine's Windows then has; input is written for it as its INPUT file."""
    peer = os.environ["HUSHPAD_WEBPEER"]
    folder = tempfile.mkdtemp(prefix="hushpad-peer-")
    try:
        inputfile = os.path.join(folder, "input.txt")
        with open(inputfile, "wb") as f:
            f.write(input.encode("utf-8"))
        args = [a if a != "INPUT" else inputfile for a in args]
        env = dict(os.environ, LANG=locale, LC_ALL=locale)
        run = subprocess.run(["wine", peer] + args, env=env, capture_output=True, timeout=300)
        if run.returncode != 0:
            raise AssertionError("webpeer %s: %d %s" % (args, run.returncode,
                                                       run.stderr.decode("utf-8", "replace")))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def storedlength(path):
    """The text length the carrier's note header records (hushpad-cli info): the bytes of the
    text as stored, so CR LF line breaks count two."""
    out = cli("info", path)[1].decode("utf-8")
    return int(out.split("text length: ", 1)[1].split("\n", 1)[0])


class Page:
    def __init__(self, fragment="", languages="en-US"):
        self.downloads = tempfile.mkdtemp(prefix="hushpad-web-")
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        options.add_argument("--headless=new")
        # Chromium's sandbox refuses to start as root; any other user keeps it.
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.add_argument("--disable-gpu")
        options.add_argument("--disable-dev-shm-usage")
        options.add_argument("--window-size=1200,900")
        options.add_argument("--lang=" + languages)
        options.add_experimental_option("prefs", {
            "download.default_directory": self.downloads,
            "download.prompt_for_download": False,
            "intl.accept_languages": languages,
            "safebrowsing.enabled": False,
        })
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": self.downloads})
        self.driver.get("file://" + PAGE + fragment)
        self.until(lambda: self.js("return document.documentElement.dataset.ready === '1'"))

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.downloads, ignore_errors=True)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def until(self, condition, what="condition", timeout=WAIT):
        end = time.time() + timeout
        while time.time() < end:
            value = condition()
            if value:
                return value
            time.sleep(0.05)
        raise AssertionError("timed out waiting for " + what)

    def el(self, id):
        return self.driver.find_element(By.ID, id)

    def message(self):
        return self.el("message").text

    def waitmessage(self, text):
        self.until(lambda: text in self.message(), "message %r (saw %r)" % (text, self.message()))

    # ---- the page's controls ----

    def pick(self, path):
        self.el("carrier").send_keys(path)

    def typepassphrase(self, passphrase):
        """Types into #passphrase and presses Enter. ChromeDriver types the BMP only; beyond it
        the text goes in as an input method commits it."""
        field = self.el("passphrase")
        field.click()
        self.insert(passphrase)
        field.send_keys(Keys.ENTER)

    def open(self, path, passphrase):
        self.pick(path)
        self.until(lambda: self.el("entry").is_displayed(), "the passphrase entry")
        self.typepassphrase(passphrase)

    def atend(self):
        """Focuses the editor with the caret at the end of the note (Ctrl+End). A modifier stays
        down until the end of its send_keys call, so the keys to type come in another."""
        self.el("note").click()
        self.el("note").send_keys(Keys.CONTROL, Keys.END)

    def insert(self, text):
        """Text as an input method commits it, into the focused element (DevTools)."""
        self.driver.execute_cdp_cmd("Input.insertText", {"text": text})

    def notetext(self):
        """What the editor shows, line breaks as LF."""
        return self.js("return Array.from(document.querySelectorAll('#note .cm-line'))"
                       ".map(l => l.textContent).join('\\n')")

    def waittext(self, expected):
        """Waits until the editor shows expected (it lays out a frame after it is shown)."""
        self.until(lambda: self.notetext() == expected,
                   "the text %r (saw %r)" % (expected, self.notetext()), 10)

    def edited(self):
        return self.js("return document.title").split(": ", 1)[1].startswith("*")

    def click(self, id):
        self.el(id).click()

    def setnewpassphrase(self, passphrase, repeat=None):
        self.until(lambda: self.el("passphrasedialog").is_displayed(), "the passphrase dialog")
        self.el("newpassphrase1").click()
        self.insert(passphrase)
        self.el("newpassphrase2").click()
        self.insert(passphrase if repeat is None else repeat)
        self.click("passphraseok")

    def answername(self, name):
        self.until(lambda: self.el("namedialog").is_displayed(), "the name dialog")
        field = self.el("filename")
        field.clear()
        field.send_keys(name)
        self.click("nameok")

    def download(self, name, timeout=WAIT):
        """The bytes of a finished download, removed from the folder afterwards."""
        path = os.path.join(self.downloads, name)
        self.until(lambda: os.path.exists(path) and not os.path.exists(path + ".crdownload"),
                   "the download " + name, timeout)
        time.sleep(0.2)
        with open(path, "rb") as f:
            data = f.read()
        os.remove(path)
        return data

    def requests(self):
        """Every network request the browser's own log shows since the last call."""
        urls = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message.get("method") == "Network.requestWillBeSent":
                urls.append(message["params"]["request"]["url"])
        return urls
