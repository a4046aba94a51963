#!/usr/bin/python3
"""A real package in browser mode, in a real headless Chromium.

    browser_run_test.py PACKAGE_STUB MAKE_PACKAGE launcher|browser-only

With "launcher" the stub is the real one (the launcher with the window
program behind it): the first start runs where the Qt libraries cannot be
loaded (each one covered by an empty file in a mount namespace of its own,
root only), with a display named but none there, so the launcher falls back
to browser mode by itself; the later starts choose it with
LOFTMERE_VIEW=browser. "browser-only" is a stub that knows no other mode.

The package runs with its own HOME, XDG_CONFIG_HOME and TMPDIR; a recording
xdg-open comes first on PATH, so the test sees what the package hands to
the desktop (the redirect page, then a marked link) and opens the redirect
page in Chromium itself, as the reader's browser would.
"""

import os
import pty
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

from selenium.webdriver.common.by import By

# The shared helper is read from the source tree, which gets no bytecode.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import chromium  # noqa: E402
from waiting import wait_for  # noqa: E402

import glob

STUB, MAKE_PACKAGE, KIND = sys.argv[1], sys.argv[2], sys.argv[3]
LAUNCHER = KIND == "launcher"
TITLE = "My Course"
PACKAGE_ID = "1700000000"
ROW_ONE = "<a href='Part One.html' style='color:#0000ff'>Part One</a><BR><BR>"
ROW_TWO = "<font style='color:#808080'>Part Two</font> - will be available in 7 days time<BR><BR>"

work = tempfile.mkdtemp(prefix="kv-browser-e2e.")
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


def make_package(name=TITLE, drop=(), replace=None, broken=None):
    pages = os.path.join(work, "pages-" + name)
    os.makedirs(pages)
    files = {
        "PackageIndex3.html": "DummyFile",
        "PackageIndex2.html": "<html><head><title>Contents page</title></head><body><h1>%s</h1>REPLACEPRODUCTS"
                              "<p><a id='site' href=\"http://linkzxfrwpkf.example.com/offer?x=1\">Our site</a> "
                              "<a href=\"help.html\">Help</a></p></body></html>" % TITLE,
        "help.html": "<html><body><h1>How to use this course</h1></body></html>",
        "zvzbgimage.gif": b"GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xe0\x00\x00\x00!\xf9\x04\x00\x00\x00\x00"
                          b"\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
        "Part One.html": "<html><body><h1>Part One</h1><p>The first part.</p>"
                         "<a id='next' href='Part%20Two.html'>Next part</a></body></html>",
        "Part Two.html": "<html><body><h1>Part Two</h1><p>The second part.</p></body></html>",
        "notes.pdf": "%PDF kept inside the package",
    }
    files.update(replace or {})
    entries = []
    for stored, data in files.items():
        if drop == "all" or stored in drop:
            continue
        write(os.path.join(pages, stored), data)
        entries.append("%s=%s" % (stored, os.path.join(pages, stored)))
    package = os.path.join(work, name + ".run")
    subprocess.run([MAKE_PACKAGE] + (["--break=" + broken] if broken else []) +
                   [STUB, package, TITLE, PACKAGE_ID, "7"] + entries, check=True)
    return package


def fake_desktop():
    bin_dir = os.path.join(work, "bin")
    os.makedirs(bin_dir)
    write(os.path.join(bin_dir, "xdg-open"),
          "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$KV_XDG_RECORD\"\n", 0o755)
    # Should the test's own browser be slow to come, the package's next ways
    # find these first and no browser of this machine starts.
    for name in ["x-www-browser", "sensible-browser", "firefox", "chromium"]:
        write(os.path.join(bin_dir, name), "#!/bin/sh\nexit 1\n", 0o755)
    return bin_dir


class Run:
    """One start of the package with its own folders."""

    def __init__(self, package, name, home=None, hide_qt=False, path=None, tmpdir=None, wrap=None, stderr=None,
                 zone=None):
        self.root = os.path.join(work, name)
        self.home = home or os.path.join(self.root, "home")
        self.tmp = os.path.join(self.root, "tmp")
        self.record = os.path.join(self.root, "xdg-open.log")
        os.makedirs(self.home, exist_ok=True)
        os.makedirs(self.tmp)
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   TMPDIR=self.tmp, KV_XDG_RECORD=self.record,
                   PATH=path or BIN + ":" + os.environ.get("PATH", ""))
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("BROWSER", None)
        if tmpdir is not None:
            env["TMPDIR"] = tmpdir
        if zone is not None:
            env["TZ"] = zone
        command = wrap + [package] if wrap else [package]
        if hide_qt:
            # A display is named, but the window program cannot load.
            env["DISPLAY"] = ":97"
            hide = "".join("mount --bind /dev/null '%s' && " % lib for lib in QT_LIBRARIES)
            command = ["unshare", "--mount", "--propagation", "private", "sh", "-c", hide + 'exec "$0"', package]
        elif LAUNCHER:
            env["LOFTMERE_VIEW"] = "browser"
        self.log_path = os.path.join(self.root, "package.log")
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen(command, env=env, stdout=self.log,
                                        stderr=stderr if stderr is not None else subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL)

    def output(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode(errors="replace")

    def handed_out(self):
        try:
            with open(self.record) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def redirect_page(self):
        page = wait_for(lambda: self.handed_out()[:1], 20)
        return page[0] if page else None

    def redirect_folders(self):
        return [n for n in os.listdir(self.home) if n.startswith("loftmere-")]

    def extraction_folders(self):
        return [n for n in os.listdir(self.tmp) if n.startswith("Package")]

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


def course_address(redirect_page):
    """The course's address, its server (the package's own address in
    127.0.0.0/8 and port) and its token."""
    with open(redirect_page) as f:
        match = re.search(r'URL=(http://(127\.[0-9.]+:\d+)/([0-9a-f]+)/)"', f.read())
    return match.groups() if match else (None, None, None)


def fetch(url, host=None):
    request = urllib.request.Request(url, headers={"Host": host} if host else {})
    try:
        with urllib.request.urlopen(request, timeout=10) as answer:
            return answer.status, answer.read()
    except urllib.error.HTTPError as error:
        return error.code, error.read()


def as_nobody(script):
    return subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "/usr/bin/python3",
                           "-c", script], capture_output=True, text=True, timeout=30)


def browser():
    return chromium.driver(chromium.profile(work))


wait_page = chromium.wait_page


QT_LIBRARIES = sorted(glob.glob("/usr/lib/x86_64-linux-gnu/libQt6*.so.6"))
HIDE_QT = LAUNCHER and os.geteuid() == 0 and shutil.which("unshare") is not None and QT_LIBRARIES != []


def first_start(driver, package):
    print("== first start%s: disclaimer page, contents, links, close" %
          (" where Qt cannot be loaded" if HIDE_QT else ""))
    run = Run(package, "first", hide_qt=HIDE_QT)
    try:
        page = run.redirect_page()
        if not check(page is not None, "no redirect page handed to xdg-open"):
            return
        address, server, token = course_address(page)
        check(address is not None, "redirect page does not forward to the course")
        check(oct(os.stat(page).st_mode & 0o777) == "0o600", "redirect page is not 0600")
        check(not page.startswith(os.path.join(run.tmp, "Package")), "redirect page inside the extraction folder")
        check(all(token not in line for line in run.handed_out()), "token on a command line")
        check(run.extraction_folders() == [], "extraction folder made before the disclaimer was accepted")

        # Another local user sees neither the page nor the course.
        other = as_nobody("import urllib.request, urllib.error\n"
                          "def get(u):\n"
                          "  try: return urllib.request.urlopen(u, timeout=10).status\n"
                          "  except urllib.error.HTTPError as e: return e.code\n"
                          "print(get('http://%s/'), get('http://%s/%s/'))\n"
                          "open(%r).read()\n" % (server, server, "0" * len(token), page))
        check(other.stdout.split() == ["404", "404"], "another user got in: " + other.stdout)
        check("PermissionError" in other.stderr, "another user could read the redirect page")
        check(fetch(address, host="attacker.example:" + server.split(":")[1])[0] == 403, "foreign Host header served")

        driver.get("file://" + page)
        yes = wait_page(driver, By.ID, "yes")
        check("The terms of using this software include your agreement" in driver.page_source,
              "disclaimer text missing")
        check(driver.title == TITLE, "disclaimer page title is " + driver.title)
        check("Terms" not in run.conf(), "acceptance stored before the answer")
        yes.click()

        wait_page(driver, By.LINK_TEXT, "Part One")
        check(driver.current_url == address + "PackageIndex2.html", "contents page at " + driver.current_url)
        text = driver.find_element(By.TAG_NAME, "body").text
        check("Part Two - will be available in 7 days time" in text, "part two not scheduled in the page")
        check(re.search(r"^\[LU\]\nTerms%s=[1-9][0-9]*$" % PACKAGE_ID, run.conf(), re.M) is not None,
              "no acceptance record: " + run.conf())
        folders = run.extraction_folders()
        check(not os.path.exists(page), "the redirect page outlived the browser's first visit")
        check(sorted(os.listdir(run.tmp)) == folders, "TMPDIR holds more than the course: %s" % os.listdir(run.tmp))
        if check(len(folders) == 1, "extraction folders: %s" % folders):
            with open(os.path.join(run.tmp, folders[0], "PackageIndex2.html"), "rb") as f:
                extracted = f.read()
            check((ROW_ONE + ROW_TWO).encode() in extracted, "rows of the extracted page differ")
            status, served = fetch(address + "PackageIndex2.html")
            check(status == 200 and (ROW_ONE + ROW_TWO).encode() in served, "served rows differ")
            # The served page is the extracted one with the bar after <body>.
            bar = re.search(rb'<div id="kv-course-bar".*?</script>', served, re.S)
            check(bar is not None and served.replace(bar.group(0), b"", 1) == extracted,
                  "served page differs from the extracted one beyond the bar")
            check(fetch(address + "notes.pdf")[0] == 404, "a file kept in the package was served")
            check(fetch(address + "%2e%2e/" + folders[0])[0] == 404, "traversal served")

        # Back and Forward are the browser's own.
        driver.find_element(By.LINK_TEXT, "Part One").click()
        wait_page(driver, By.XPATH, "//p[text()='The first part.']")
        driver.back()
        wait_page(driver, By.LINK_TEXT, "Part One")
        driver.forward()
        wait_page(driver, By.XPATH, "//p[text()='The first part.']")
        # The bar is on every page: Help, then Home.
        driver.find_element(By.ID, "kv-help").click()
        wait_page(driver, By.XPATH, "//h1[text()='How to use this course']")
        driver.find_element(By.ID, "kv-home").click()
        wait_page(driver, By.LINK_TEXT, "Part One")
        check(driver.find_element(By.ID, "kv-print").is_displayed(), "no Print on the page")

        # A marked link goes to the desktop with its real address; the page stays.
        driver.find_element(By.ID, "site").click()
        handed = wait_for(lambda: run.handed_out()[1:], 10)
        check(handed == ["http://example.com/offer?x=1"], "marked link handed out as %s" % handed)
        check(driver.current_url == address + "PackageIndex2.html", "the page changed on a marked link")

        driver.find_element(By.ID, "kv-close").click()
        code = run.wait()
        check(code == 0, "program did not end on Close course (exit %s)" % code)
        check("The course is closed" in driver.page_source, "no closing page")
        if HIDE_QT:
            check("shared libraries" not in run.output() and "Qt" not in run.output(),
                  "the reader sees a loader message: " + run.output())
    finally:
        run.stop()
    check(os.listdir(run.tmp) == [], "TMPDIR not empty: %s" % os.listdir(run.tmp))
    return run.home


def second_start(driver, package, home):
    print("== second start: no disclaimer; SIGTERM ends it")
    run = Run(package, "second", home=home)
    try:
        page = run.redirect_page()
        if check(page is not None, "no redirect page"):
            driver.get("file://" + page)
            wait_page(driver, By.LINK_TEXT, "Part One")
            run.process.send_signal(signal.SIGTERM)
            check(run.wait() == 0, "SIGTERM did not end the program")
    finally:
        run.stop()
    check(os.listdir(run.tmp) == [], "TMPDIR not empty after SIGTERM: %s" % os.listdir(run.tmp))


def accepted_days_ago(home, days):
    """The acceptance record of a reader who accepted the terms days ago."""
    folder = os.path.join(home, ".config", "Kestravale")
    os.makedirs(folder, exist_ok=True)
    write(os.path.join(folder, TITLE + ".conf"),
          "[LU]\nTerms%s=%d\n" % (PACKAGE_ID, int(time.time()) - days * 86400))


def schedule_starts(driver, package):
    print("== the schedule: part two withheld on day 6 however it is asked for, shown on day 7")
    locked = "Part Two will be available tomorrow"
    for day in (6, 7):
        home = os.path.join(work, "day%d-home" % day)
        accepted_days_ago(home, day)  # before the start reads it
        run = Run(package, "day%d" % day, home=home)
        try:
            page = run.redirect_page()
            if not check(page is not None, "no redirect page on day %d" % day):
                continue
            address = course_address(page)[0]
            driver.get("file://" + page)
            wait_page(driver, By.LINK_TEXT, "Part One")
            status, served = fetch(address + "Part%20Two.html")
            if day == 6:
                check(status == 200 and locked.encode() in served and b"The second part" not in served,
                      "a withheld part was served to a plain request: %s %r" % (status, served[:200]))
                # A link on a released page, then the address typed.
                driver.find_element(By.LINK_TEXT, "Part One").click()
                wait_page(driver, By.ID, "next").click()
                wait_page(driver, By.XPATH, "//*[contains(text(), '%s')]" % locked)
                check("The second part" not in driver.page_source, "the link showed the withheld part")
                driver.get(address + "Part%20Two.html")
                wait_page(driver, By.XPATH, "//*[contains(text(), '%s')]" % locked)
                check("The second part" not in driver.page_source, "the typed address showed the withheld part")
                # Its link leads to the contents page; pictures are served as ever.
                driver.find_element(By.LINK_TEXT, "Home").click()
                wait_page(driver, By.LINK_TEXT, "Part One")
                check(fetch(address + "zvzbgimage.gif")[1].startswith(b"GIF89a"), "the background is not served")
            else:
                check(status == 200 and b"The second part" in served, "part two not served on its day")
                driver.get(address + "Part%20Two.html")
                wait_page(driver, By.XPATH, "//p[text()='The second part.']")
            run.process.send_signal(signal.SIGTERM)
            check(run.wait() == 0, "SIGTERM did not end the program on day %d" % day)
        finally:
            run.stop()


def zone_with_midnight_in(seconds):
    """A time zone (POSIX TZ rule, no daylight saving) whose next midnight
    comes seconds from now, and that moment."""
    now = int(time.time())
    east = (86400 - seconds - now % 86400) % 86400
    if east > 43200:
        east -= 86400
    west = -east  # a rule names the offset west of Greenwich
    sign = "-" if west < 0 else "+"
    west = abs(west)
    return "KVT%s%d:%02d:%02d" % (sign, west // 3600, west // 60 % 60, west % 60), now + seconds


def released_while_open(driver, package):
    print("== a part released while the course is open: after midnight a reload links it, and it opens")
    zone, midnight = zone_with_midnight_in(25)
    home = os.path.join(work, "overnight-home")
    accepted_days_ago(home, 6)  # part two comes at the next midnight
    run = Run(package, "overnight", home=home, zone=zone)
    try:
        page = run.redirect_page()
        if not check(page is not None, "no redirect page"):
            return
        address = course_address(page)[0]
        driver.get("file://" + page)
        wait_page(driver, By.LINK_TEXT, "Part One")
        if not check(time.time() < midnight, "the start outlasted the day before; nothing to compare"):
            return
        text = driver.find_element(By.TAG_NAME, "body").text
        check("Part Two - will be available tomorrow" in text, "part two not due tomorrow: " + text)
        check(driver.find_elements(By.LINK_TEXT, "Part Two") == [], "part two linked before its day")
        folders = run.extraction_folders()
        if not check(len(folders) == 1, "extraction folders: %s" % folders):
            return
        part = os.path.join(run.tmp, folders[0], "Part Two.html")
        check(not os.path.exists(part), "part two extracted before its day")
        wait_for(lambda: time.time() > midnight + 1, 40)
        driver.refresh()
        wait_page(driver, By.LINK_TEXT, "Part Two").click()
        wait_page(driver, By.XPATH, "//p[text()='The second part.']")
        check(driver.current_url == address + "Part%20Two.html", "part two at " + driver.current_url)
        check(os.path.exists(part), "part two not extracted when it was opened")
        run.process.send_signal(signal.SIGTERM)
        check(run.wait() == 0, "SIGTERM did not end the program")
    finally:
        run.stop()
    check(os.listdir(run.tmp) == [], "TMPDIR not empty: %s" % os.listdir(run.tmp))


def refused_start(driver, package):
    print("== refused: No ends the program and stores nothing")
    run = Run(package, "refused")
    try:
        page = run.redirect_page()
        if check(page is not None, "no redirect page"):
            driver.get("file://" + page)
            wait_page(driver, By.ID, "no").click()
            check(run.wait() == 1, "No did not end the program with exit code 1")
            check("not accepted" in driver.page_source, "no page after No")
    finally:
        run.stop()
    check(run.conf() == "", "something stored after No: " + run.conf())
    check(os.listdir(run.tmp) == [], "TMPDIR not empty after No: %s" % os.listdir(run.tmp))


CONFINED_BROWSER = r"""#!/bin/sh
# A browser confined as snap confines one: a /tmp of its own, the home
# read-only, a HOME of its own. Headless Chromium follows the page and
# writes what it shows.
PATH=/usr/bin:/bin
# A loaded machine may leave a headless start with nothing: one more try.
for try in 1 2; do
  bwrap --ro-bind / / --dev /dev --proc /proc --tmpfs /tmp --ro-bind "$HOME" "$HOME" --setenv HOME /tmp/snap-home \
    --setenv TMPDIR /tmp --unsetenv XDG_CONFIG_HOME chromium @CHROMIUM_FLAGS@ \
    --virtual-time-budget=10000 --dump-dom "file://$1" > "$KV_DOM.part" 2>>"$KV_DOM.err"
  [ -s "$KV_DOM.part" ] && break
done
mv "$KV_DOM.part" "$KV_DOM"
"""
CONFINED_BROWSER = CONFINED_BROWSER.replace("@CHROMIUM_FLAGS@", " ".join(chromium.flags("/tmp/profile")))


def confined_start(home):
    print("== a confined browser (private /tmp, read-only home) gets the course")
    bin_dir = os.path.join(work, "confined-bin")
    os.makedirs(bin_dir)
    write(os.path.join(bin_dir, "xdg-open"), CONFINED_BROWSER, 0o755)
    dom = os.path.join(work, "confined.dom")
    # The stand-in does confine: a page in TMPDIR is out of its reach.
    control = os.path.join(work, "control")
    os.makedirs(os.path.join(control, "tmp"))
    write(os.path.join(control, "tmp", "page.html"), "<p>readable</p>")
    subprocess.run(["sh", os.path.join(bin_dir, "xdg-open"), os.path.join(control, "tmp", "page.html")],
                   env=dict(os.environ, HOME=home, KV_DOM=dom), timeout=60)
    if not check(os.path.exists(dom) and "readable" not in open(dom).read(),
                 "the stand-in browser is not confined"):
        return
    os.remove(dom)
    os.environ["KV_DOM"] = dom
    # Only the stand-in: no browser of this machine may start.
    run = Run(package, "confined", home=home, path=bin_dir)
    try:
        shown = wait_for(lambda: os.path.exists(dom) and open(dom).read(), 60)
        if not check(shown and "Part One" in shown and "kv-course-bar" in shown,
                     "the confined browser did not show the course: %s %s" % (shown, run.output())):
            with open(dom + ".err", errors="replace") as f:
                print("".join(line for line in f if "dbus" not in line)[-3000:], file=sys.stderr)
        run.process.send_signal(signal.SIGTERM)
        check(run.wait() == 0, "SIGTERM did not end the program")
    finally:
        run.stop()
    check(os.listdir(run.tmp) == [], "TMPDIR not empty: %s" % os.listdir(run.tmp))
    check(run.redirect_folders() == [], "a redirect folder left in the home: %s" % run.redirect_folders())


STAYS_OPEN = "The course stays open for a minute in case you come back; press Ctrl+C to close it now."


def browser_closed_on_a_terminal(driver, home):
    print("== the browser is closed: a terminal hears once why the package waits")
    master, slave = pty.openpty()
    run = Run(package, "terminal", home=home, stderr=slave)
    os.close(slave)
    os.set_blocking(master, False)
    heard = []

    def terminal():
        try:
            heard.append(os.read(master, 4096).decode(errors="replace"))
        except (BlockingIOError, OSError):
            pass
        return "".join(heard)

    try:
        page = run.redirect_page()
        if check(page is not None, "no redirect page"):
            driver.get("file://" + page)
            wait_page(driver, By.LINK_TEXT, "Part One")
            # Read a while: a page left at once is taken for a move within the course.
            time.sleep(5)
            check(STAYS_OPEN not in terminal(), "said while the course is open")
            # The reader leaves the course: its page says it is closed.
            driver.get("about:blank")
            said = wait_for(lambda: STAYS_OPEN in terminal(), 20)
            check(said, "nothing said on the terminal: %r" % terminal())
            # Longer than a run without a terminal waits after its last page.
            time.sleep(15)
            check(terminal().count(STAYS_OPEN) == 1, "said more than once: %r" % terminal())
            check(run.process.poll() is None, "the package did not wait the minute it said")
            run.process.send_signal(signal.SIGINT)
            check(run.wait() == 0, "Ctrl+C did not end the program")
    finally:
        run.stop()
        os.close(master)
    check(os.listdir(run.tmp) == [], "TMPDIR not empty: %s" % os.listdir(run.tmp))
    check(STAYS_OPEN not in run.output(), "said where stderr is no terminal")


def nobody_comes(home):
    print("== no browser ever comes: the next way, then the address on stderr and the desktop, exit 1")
    bin_dir = os.path.join(work, "silent-bin")
    os.makedirs(bin_dir)
    # An opener that takes the page and shows nothing, as a broken handler does.
    write(os.path.join(bin_dir, "xdg-open"), "#!/bin/sh\nexit 0\n", 0o755)
    notes = os.path.join(work, "notifications")
    write(os.path.join(bin_dir, "notify-send"), "#!/bin/sh\nprintf '%%s\\n' \"$*\" >> '%s'\n" % notes, 0o755)
    run = Run(package, "nobody", home=home, path=bin_dir)
    try:
        code = run.wait(150)
        check(code == 1, "exit code %s when no browser came" % code)
        output = run.output()
        match = re.search(r"No web browser came to the course.*(http://127\.[0-9.]+:\d+/([0-9a-f]{64})/)", output)
        if check(match is not None, "no address on stderr: " + output):
            with open(notes) as f:
                said = f.read()
            check("No web browser came" in said and "/course.html" in said, "no notification: " + said)
            check(match.group(2) not in said, "the secret went on a command line: " + said)
    finally:
        run.stop()
    check(os.listdir(run.tmp) == [], "TMPDIR not empty: %s" % os.listdir(run.tmp))
    check(run.redirect_folders() == [], "a redirect folder left in the home: %s" % run.redirect_folders())


# Every error of start-up and loading that can come before a page was
# shown: name, how the package is made, TMPDIR (None: the run's own),
# whether the run starts in a folder that is gone, and the text.
EARLY_ERRORS = [
    ("brand", dict(broken="brand"), None, False, "Branding check failure (software corrupted)"),
    ("unmerged", dict(broken="unmerged"), None, False, "Stub not merged with any product files"),
    ("no-files", dict(drop="all"), None, False, "There are no product files in the package"),
    ("checksum", dict(broken="checksum"), None, False, "Package data is corrupted - checksum mismatch"),
    ("no-tag", dict(replace={"PackageIndex2.html": "<html><body>no list here</body></html>"}), None, False,
     "Cannot find REPLACEPRODUCTS tag in PackageIndex2.html page"),
    ("no-contents", dict(drop=("PackageIndex2.html",)), None, False, "PackageIndex2.html is missing from package"),
    ("temp-is-a-file", {}, "file", False, "Error - unable to create TEMP folder"),
    ("no-temp", {}, "relative", True, "Error - unable to determine Windows TEMP directory"),
]


def early_errors(driver, home):
    print("== errors before any page: shown in the browser, exit 1, nothing left")
    for name, making, tmpdir, gone_folder, text in EARLY_ERRORS:
        broken = make_package(name="early-" + name, **making)
        root = os.path.join(work, "early-" + name + "-run")
        os.makedirs(root)
        wrap = None
        if tmpdir == "file":
            tmpdir = os.path.join(root, "not-a-folder")
            write(tmpdir, "x")
        elif tmpdir == "relative":
            # A relative TMPDIR in a folder that is gone: no path can be had.
            os.makedirs(os.path.join(root, "gone"))
            wrap = ["sh", "-c", 'cd "$1" && rmdir "$1" && shift && exec "$@"', "sh", os.path.join(root, "gone")]
            tmpdir = "tmp"
        run = Run(broken, "early-" + name, home=home, tmpdir=tmpdir, wrap=wrap)
        try:
            page = run.redirect_page()
            if not check(page is not None, "%s: no page handed to the browser: %s" % (name, run.output())):
                continue
            driver.get("file://" + page)
            if name == "unmerged":
                # No package id: its terms were never accepted.
                wait_page(driver, By.ID, "yes").click()
            ok = wait_page(driver, By.ID, "ok")
            check(text in driver.page_source, "%s: the page does not say it: %s" % (name, driver.page_source))
            caption = "Ebook" if name == "brand" else TITLE
            check(driver.title == caption, "%s: the page's title is %r" % (name, driver.title))
            ok.click()
            code = run.wait()
            check(code == 1, "%s: exit code %s" % (name, code))
            # One sentence of ours (the wrapping shell may grumble of its folder).
            said = [line for line in run.output().splitlines() if not line.startswith("sh: ")]
            check(said == [caption + ": " + text], "%s: stderr is %r" % (name, run.output()))
        finally:
            run.stop()
        left = os.listdir(run.tmp) if tmpdir is None else []
        check(left == [], "%s: left in TMPDIR: %s" % (name, left))
        check(run.redirect_folders() == [], "%s: a redirect folder left: %s" % (name, run.redirect_folders()))


try:
    package = make_package()
    BIN = fake_desktop()
    driver = browser()
    try:
        home = first_start(driver, package)
        if home:
            second_start(driver, package, home)
            early_errors(driver, home)
            browser_closed_on_a_terminal(driver, home)
            confined_start(home)
            nobody_comes(home)
        schedule_starts(driver, package)
        released_while_open(driver, package)
        refused_start(driver, package)
    finally:
        driver.quit()
finally:
    shutil.rmtree(work, ignore_errors=True)

if failures:
    print("%d failed" % len(failures))
    sys.exit(1)
print("browser mode end to end: all checks passed")
