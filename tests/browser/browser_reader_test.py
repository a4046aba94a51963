#!/usr/bin/python3
"""Browser mode as readers meet it, in real browsers.

    browser_reader_test.py PACKAGE_STUB MAKE_PACKAGE

One package whose first part holds a style sheet, an SVG, a PNG, a WebP, a
GIF and an MP4, and UTF-8 text without a declared charset, read:
- in headless Chromium: the style applies, every picture has a natural
  width, a Range request gets 206 and the right bytes, the text is the
  author's; a tab the browser freezes keeps the course, and closing the
  last tab ends it soon;
- in Firefox ESR (headless, a fresh profile, driven over Marionette): the
  same checks; a page printed to PDF by Chromium holds neither the address
  nor the bar; then Close course;
- in Lynx, by a scripted key sequence: the terms accepted, a part opened,
  the course closed.

Each run has its own HOME, XDG_CONFIG_HOME and TMPDIR; a recording xdg-open
(and $BROWSER) takes the page that names the course address.
"""

import base64
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from selenium.webdriver.common.by import By

# The shared helper is read from the source tree, which gets no bytecode.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import chromium  # noqa: E402
from waiting import wait_for  # noqa: E402

STUB, MAKE_PACKAGE = sys.argv[1], sys.argv[2]
TITLE = "Reader Course"
PACKAGE_ID = "1700000001"
STYLE_COLOR = "rgb(18, 52, 86)"
UTF8_TEXT = "Grüße, café — naïve"
VIDEO = bytes((i * 7) % 256 for i in range(4096))
# How long after its last page is closed a course ends (the server's own
# figure), and how long a test waits beyond it.
CLOSED_MS = 10_000

work = tempfile.mkdtemp(prefix="kv-browser-reader.")
failures = []


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    failures.append(message)


def check(condition, message):
    if not condition:
        fail(message)
    return condition



def write(path, data, mode=0o644):
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())
    os.chmod(path, mode)


def png(width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + b"\x20\x80\xe0" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


# A lossless 1x1 WebP.
WEBP = base64.b64decode("UklGRhoAAABXRUJQVlA4TA0AAAAvAAAAEAcQERGIiP4HAA==")
GIF = (b"GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xe0\x00\x00\x00!\xf9\x04\x00\x00\x00\x00"
       b"\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;")
PICTURES = {"chart.png": 3, "photo.webp": 1, "diagram.svg": 40, "dot.gif": 1}


def make_package():
    pages = os.path.join(work, "pages")
    os.makedirs(pages)
    files = {
        "PackageIndex3.html": "DummyFile",
        "PackageIndex2.html": "<html><head><title>Contents</title></head><body><h1>%s</h1>REPLACEPRODUCTS"
                              "</body></html>" % TITLE,
        "help.html": "<html><body><h1>How to use this course</h1></body></html>",
        # No charset declared: window mode reads it as the UTF-8 it is.
        "Part One.html": "<html><head><title>Part One</title><link rel=stylesheet href='style.css'></head>"
                         "<body><h1 id=styled>Part One</h1><p>The first part.</p><p id=utf>%s</p>"
                         "<img src='chart.png'> <img src='photo.webp'> <img src='diagram.svg'> "
                         "<img src='dot.gif'><video src='clip.mp4'></video></body></html>" % UTF8_TEXT,
        "Part Two.html": "<html><body><h1>Part Two</h1></body></html>",
        "style.css": "#styled { color: #123456 }\n",
        "chart.png": png(3, 2),
        "photo.webp": WEBP,
        "diagram.svg": "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
                       "<rect width='40' height='20' fill='teal'/></svg>",
        "dot.gif": GIF,
        "clip.mp4": VIDEO,
    }
    entries = []
    for name, data in files.items():
        write(os.path.join(pages, name), data)
        entries.append("%s=%s" % (name, os.path.join(pages, name)))
    package = os.path.join(work, "course.run")
    subprocess.run([MAKE_PACKAGE, STUB, package, TITLE, PACKAGE_ID, "7"] + entries, check=True)
    return package


class Run:
    """One start of the package with its own folders and a recording desktop."""

    def __init__(self, package, name):
        self.root = os.path.join(work, name)
        self.home = os.path.join(self.root, "home")
        self.tmp = os.path.join(self.root, "tmp")
        self.record = os.path.join(self.root, "opened.log")
        bin_dir = os.path.join(self.root, "bin")
        for folder in (self.home, self.tmp, bin_dir):
            os.makedirs(folder)
        recorder = os.path.join(bin_dir, "xdg-open")
        write(recorder, "#!/bin/sh\nprintf '%%s\\n' \"$1\" >> '%s'\n" % self.record, 0o755)
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   TMPDIR=self.tmp, BROWSER=recorder, LOFTMERE_VIEW="browser",
                   PATH=bin_dir + ":" + os.environ.get("PATH", ""))
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.log_path = os.path.join(self.root, "package.log")
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen([package], env=env, stdout=self.log, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL)

    def address(self):
        """The course address, from what the package handed to the desktop."""
        def found():
            try:
                with open(self.record) as f:
                    lines = f.read().splitlines()
            except FileNotFoundError:
                return None
            for line in lines:
                if line.startswith("http://127."):
                    return line
                if os.path.isfile(line):
                    with open(line) as page:
                        match = re.search(r"(http://127\.[0-9.]+:\d+/[0-9a-f]{64}/)", page.read())
                    if match:
                        return match.group(1)
            return None
        return wait_for(found, 60)

    def conf(self):
        try:
            with open(os.path.join(self.home, ".config", "Kestravale", TITLE + ".conf")) as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def wait(self, seconds=15):
        try:
            return self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()

    def check_clean(self):
        check(os.listdir(self.tmp) == [], "TMPDIR not empty after the run: %s" % os.listdir(self.tmp))


# What every graphical browser is asked on the first part; the answer is a
# JSON text so both drivers hand it back the same way.
PAGE_FACTS = """
var done = arguments[arguments.length - 1];
function facts(range) {
  var images = Array.prototype.map.call(document.images, function (i) {
    return [i.getAttribute('src'), i.naturalWidth];
  });
  done(JSON.stringify({
    color: getComputedStyle(document.getElementById('styled')).color,
    images: images,
    charset: document.characterSet,
    text: document.getElementById('utf').textContent,
    range: range
  }));
}
function loaded() {
  return Array.prototype.every.call(document.images, function (i) { return i.complete; });
}
(function waitImages(n) {
  if (!loaded() && n > 0) return setTimeout(function () { waitImages(n - 1); }, 50);
  fetch('clip.mp4', { headers: { Range: 'bytes=100-199' }, cache: 'no-store' }).then(function (r) {
    return r.arrayBuffer().then(function (b) {
      facts([r.status, r.headers.get('Content-Range'), r.headers.get('Content-Type'),
             Array.prototype.slice.call(new Uint8Array(b))]);
    });
  }).catch(function (e) { facts(String(e)); });
})(200);
"""


def check_page_facts(browser, answer):
    facts = json.loads(answer)
    check(facts["color"] == STYLE_COLOR, "%s: the style sheet does not apply (%s)" % (browser, facts["color"]))
    widths = dict(facts["images"])
    for name, width in PICTURES.items():
        check(widths.get(name) == width, "%s: %s has natural width %s" % (browser, name, widths.get(name)))
    check(facts["charset"] == "UTF-8" and facts["text"] == UTF8_TEXT,
          "%s: the page reads as %s: %r" % (browser, facts["charset"], facts["text"]))
    range_answer = facts["range"]
    check(isinstance(range_answer, list) and range_answer[:3] == [206, "bytes 100-199/4096", "video/mp4"] and
          bytes(range_answer[3]) == VIDEO[100:200], "%s: the Range request got %r" % (browser, range_answer))


def chromium_driver():
    return chromium.driver(chromium.profile(work))


wait_page = chromium.wait_page


def print_to_pdf(address, token):
    pdf = os.path.join(work, "printed.pdf")
    subprocess.run(["chromium"] + chromium.flags(chromium.profile(work)) + ["--print-to-pdf=" + pdf, address],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    if not check(os.path.isfile(pdf), "Chromium printed no PDF"):
        return
    text = subprocess.run(["pdftotext", pdf, "-"], capture_output=True, text=True, timeout=30).stdout
    check("The first part." in text, "the printed page lacks its text: %r" % text[:200])
    server = address.split("/")[2]
    check(server not in text and token not in text, "the printed page holds the address: %r" % text)
    check("Close course" not in text, "the printed page holds the bar")


def chromium_run(package):
    print("== Chromium: kinds and ranges, a frozen tab, the last tab closed")
    # The browser first: on a busy machine it may take longer to start than
    # a package waits for its browser to come.
    driver = chromium_driver()
    run = Run(package, "chromium")
    try:
        address = run.address()
        if not check(address is not None, "Chromium run: no course address handed out"):
            return
        driver.get(address)
        wait_page(driver, By.ID, "yes").click()
        wait_page(driver, By.LINK_TEXT, "Part One").click()
        wait_page(driver, By.ID, "styled")
        driver.set_script_timeout(30)
        check_page_facts("Chromium", driver.execute_async_script(PAGE_FACTS))

        # The browser freezes the course's tab, as it does to a tab long in
        # the background: no timer runs, no ping comes.
        driver.execute_cdp_cmd("Page.setWebLifecycleState", {"state": "frozen"})
        time.sleep(CLOSED_MS / 1000 + 5)
        check(run.process.poll() is None, "a frozen tab did not keep its course")
        driver.execute_cdp_cmd("Page.setWebLifecycleState", {"state": "active"})
        driver.find_element(By.ID, "kv-home").click()
        wait_page(driver, By.LINK_TEXT, "Part One")

        # The course's last tab closed (the browser stays): the package ends
        # soon by itself.
        course_tab = driver.current_window_handle
        driver.switch_to.new_window("tab")
        driver.get("about:blank")
        driver.switch_to.window(course_tab)
        # Long enough after its page came that no move to another address
        # can be meant.
        time.sleep(4)
        closed_at = time.monotonic()
        driver.close()
        code = run.wait(CLOSED_MS / 1000 + 20)
        check(code == 0, "closing the last tab did not end the package (exit %s)" % code)
        if code == 0:
            print("   ended %.1f s after its last tab closed" % (time.monotonic() - closed_at))
    finally:
        driver.quit()
        run.stop()
    run.check_clean()


class Marionette:
    """Just enough of Firefox's remote protocol for these checks."""

    def __init__(self, port):
        self.socket = socket.create_connection(("127.0.0.1", port), timeout=60)
        self.buffer = b""
        self.next_id = 0
        self.receive()  # the greeting

    def receive(self):
        while b":" not in self.buffer:
            self.buffer += self.socket.recv(65536)
        length, rest = self.buffer.split(b":", 1)
        while len(rest) < int(length):
            rest += self.socket.recv(65536)
        self.buffer = rest[int(length):]
        return json.loads(rest[:int(length)])

    def call(self, name, params=None):
        self.next_id += 1
        data = json.dumps([0, self.next_id, name, params or {}]).encode()
        self.socket.sendall(str(len(data)).encode() + b":" + data)
        while True:
            answer = self.receive()
            if answer[0] == 1 and answer[1] == self.next_id:
                if answer[2]:
                    raise RuntimeError("%s: %s" % (name, answer[2]))
                return answer[3]

    def element(self, css, seconds=20):
        deadline = time.monotonic() + seconds
        while True:
            try:
                found = self.call("WebDriver:FindElement", {"using": "css selector", "value": css})
                return list(found["value"].values())[0]
            except RuntimeError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)


def firefox_run(package):
    print("== Firefox ESR: kinds and ranges, a page printed, then Close course")
    root = os.path.join(work, "firefox")
    profile = os.path.join(root, "firefox-profile")
    os.makedirs(profile)
    # Port 0: Firefox takes a free one and names it in the profile, so no
    # other program can take it between the choice and its use.
    write(os.path.join(profile, "user.js"),
          'user_pref("marionette.port", 0);\n'
          'user_pref("browser.shell.checkDefaultBrowser", false);\n'
          'user_pref("datareporting.policy.dataSubmissionEnabled", false);\n'
          'user_pref("app.update.disabledForTesting", true);\n')
    env = dict(os.environ, HOME=os.path.join(root, "firefox-home"), MOZ_HEADLESS="1")
    os.makedirs(env["HOME"])
    firefox = subprocess.Popen(["firefox-esr", "--headless", "--marionette", "--no-remote", "--profile", profile],
                               env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def active_port():
        try:
            with open(os.path.join(profile, "MarionetteActivePort")) as f:
                port = int(f.read().strip())
        except (FileNotFoundError, ValueError):
            return None
        with socket.socket() as probe:
            return port if probe.connect_ex(("127.0.0.1", port)) == 0 else None

    run = None
    try:
        # Firefox first: on a busy machine it may take longer to start than a
        # package waits for its browser to come.
        port = wait_for(active_port, 120)
        if not check(port is not None, "Firefox's remote protocol never came"):
            return
        browser = Marionette(port)
        browser.call("WebDriver:NewSession", {"capabilities": {}})
        browser.call("WebDriver:SetTimeouts", {"script": 30000})
        run = Run(package, "firefox")
        address = run.address()
        if not check(address is not None, "Firefox run: no course address handed out"):
            return
        browser.call("WebDriver:Navigate", {"url": address})
        browser.call("WebDriver:ElementClick", {"id": browser.element("#yes")})
        browser.element("#kv-home")
        browser.call("WebDriver:Navigate", {"url": address + "Part%20One.html"})
        browser.element("#styled")
        answer = browser.call("WebDriver:ExecuteAsyncScript", {"script": PAGE_FACTS, "args": []})["value"]
        check_page_facts("Firefox", answer)
        # Printed by Chromium while Firefox holds the course open.
        print_to_pdf(address + "Part%20One.html", address.rstrip("/").rsplit("/", 1)[1])
        browser.call("WebDriver:ElementClick", {"id": browser.element("#kv-close")})
        code = run.wait()
        check(code == 0, "Close course in Firefox did not end the package (exit %s)" % code)
        try:
            browser.call("Marionette:Quit", {"flags": ["eForceQuit"]})
        except (RuntimeError, OSError):
            pass
    finally:
        if firefox.poll() is None:
            firefox.terminate()
            try:
                firefox.wait(20)
            except subprocess.TimeoutExpired:
                firefox.kill()
                firefox.wait()
        if run:
            run.stop()
    if run:
        run.check_clean()


def lynx_run(package):
    print("== Lynx: the terms accepted, a part opened and the course closed, by keys")
    run = Run(package, "lynx")
    try:
        address = run.address()
        if not check(address is not None, "Lynx run: no course address handed out"):
            return
        # The disclaimer: down to Yes and press it. The contents page: Home,
        # Help, Print, Close course, then the first part. In the part: down
        # to Close course and press it; then quit.
        keys = os.path.join(run.root, "keys")
        write(keys, "key Down Arrow\nkey ^J\n" + "key Down Arrow\n" * 4 + "key ^J\n" +
              "key Down Arrow\n" * 3 + "key ^J\nkey q\nkey y\n")
        screen = os.path.join(run.root, "lynx.screen")
        lynx = "TERM=vt100 lynx -nopause -cfg=/dev/null -cmd_script='%s' '%s'" % (keys, address)
        with open(screen, "wb") as out:
            subprocess.run(["script", "-qec", lynx, "/dev/null"], stdout=out, stderr=subprocess.STDOUT,
                           stdin=subprocess.DEVNULL, timeout=180, env=dict(os.environ, HOME=run.home))
        with open(screen, "rb") as f:
            shown = re.sub(rb"\x1b(\[[0-9;?]*[A-Za-z]|[()][A-Z0-9])|[\x00-\x08\x0e-\x1f]", b"",
                           f.read()).decode(errors="replace")
        if os.environ.get("KV_SHOW_LYNX"):
            print(shown)
        check("405" not in shown and "Method Not Allowed" not in shown, "Lynx's form was refused")
        check(re.search(r"^\[LU\]\nTerms%s=[1-9][0-9]*$" % PACKAGE_ID, run.conf(), re.M) is not None,
              "Lynx did not accept the terms: " + run.conf())
        check("The first part." in shown, "Lynx never showed the first part")
        check("Home Help (BUTTON) Print (BUTTON) Close course" in shown, "the bar's commands run together in Lynx")
        check("The course is closed" in shown, "Lynx never showed the closing page")
        code = run.wait()
        check(code == 0, "Close course in Lynx did not end the package (exit %s)" % code)
    finally:
        run.stop()
    run.check_clean()


try:
    package = make_package()
    chromium_run(package)
    firefox_run(package)
    lynx_run(package)
finally:
    shutil.rmtree(work, ignore_errors=True)

if failures:
    print("%d failed" % len(failures))
    sys.exit(1)
print("browser mode for readers: all checks passed")
