#!/usr/bin/python3
"""A new edition keeps its readers' place; a new package starts them again.

    edition_test.py COURSEWRIGHT_CLI

A course of three parts, one day apart, is built and "accepted" two days
back (its acceptance record written as the package would have written it
then). The author then adds a part whose name comes first in the folder and
changes a word. Rebuilt with --update, the reader is not asked again, the
three old parts are open, the new part comes after them (tomorrow) and the
changed word shows. Rebuilt without it, the package asks again and opens
on day 0. Each package runs in browser mode; pages are fetched as a browser
would, with its own HOME, XDG_CONFIG_HOME and TMPDIR.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

CLI = sys.argv[1]
TITLE = "Sourdough"
DISCLAIMER = "The terms of using this software include your agreement"
work = tempfile.mkdtemp(prefix="kv-edition.")
failures = []


def check(condition, message):
    if not condition:
        print("FAIL: " + message, file=sys.stderr)
        failures.append(message)
    return condition


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def builder(*args):
    env = dict(os.environ, HOME=os.path.join(work, "author"), XDG_CONFIG_HOME=os.path.join(work, "author", ".config"))
    return subprocess.run([CLI] + list(args), env=env, cwd=work, capture_output=True, text=True, timeout=120)


def package_id(package):
    report = builder("inspect", package).stdout
    match = re.search(r"^Package id: *(\d+)$", report, re.M)
    return match.group(1) if match else None


def fetch(url, data=None):
    request = urllib.request.Request(url, data=data, method="POST" if data is not None else "GET")
    try:
        with urllib.request.urlopen(request, timeout=10) as answer:
            return answer.status, answer.read().decode(errors="replace")
    except urllib.error.HTTPError as error:
        return error.code, error.read().decode(errors="replace")


class Reader:
    """One start of a package in browser mode, by a reader of their own."""

    def __init__(self, package, name, accepted_id=None, days_ago=0):
        self.root = os.path.join(work, name)
        self.home = os.path.join(self.root, "home")
        self.tmp = os.path.join(self.root, "tmp")
        os.makedirs(self.tmp)
        self.conf = os.path.join(self.home, ".config", "Kestravale", TITLE + ".conf")
        if accepted_id:
            write(self.conf, "[LU]\nTerms%s=%d\n" % (accepted_id, int(time.time()) - days_ago * 86400))
        bin_dir = os.path.join(self.root, "bin")
        self.record = os.path.join(self.root, "opened")
        write(os.path.join(bin_dir, "xdg-open"), "#!/bin/sh\nprintf '%%s\\n' \"$1\" >> '%s'\n" % self.record)
        os.chmod(os.path.join(bin_dir, "xdg-open"), 0o755)
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"), TMPDIR=self.tmp,
                   LOFTMERE_VIEW="browser", PATH=bin_dir + ":" + os.environ.get("PATH", ""))
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.process = subprocess.Popen([package], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.address = None
        deadline = time.monotonic() + 20
        while self.address is None and time.monotonic() < deadline:
            if os.path.exists(self.record):
                with open(self.record) as f:
                    page = f.readline().strip()
                if page and os.path.exists(page):
                    with open(page) as f:
                        match = re.search(r'URL=(http://127\.[0-9.]+:\d+/[0-9a-f]+/)"', f.read())
                    self.address = match.group(1) if match else None
            time.sleep(0.05)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def contents_rows(page):
    """The contents list as "title: link" or "title: the wait"."""
    rows = []
    for link, waiting, wait in re.findall(r"<a href='[^']*' style='color:#0000ff'>([^<]*)</a>|"
                                          r"<font style='color:#808080'>([^<]*)</font> - ([^<]*)<BR>", page):
        rows.append(link + ": link" if link else waiting + ": " + wait)
    return rows


try:
    course = os.path.join(work, "course")
    write(os.path.join(course, "01 Mixing.txt"), "Mix the flour with water.\n")
    write(os.path.join(course, "02 Feeding.txt"), "Feed the starter with wheat flour.\n")
    write(os.path.join(course, "03 Baking.txt"), "Bake it hot.\n")
    first = builder("build", "course", "--fresh", "--name", TITLE, "--days", "1", "-o", "first.run")
    check(first.returncode == 0, "the first edition was not built: " + first.stderr)
    first_id = package_id(os.path.join(work, "first.run"))

    # A part that sorts before the others, and a word changed.
    write(os.path.join(course, "00 Starter.txt"), "Keep a starter.\n")
    write(os.path.join(course, "02 Feeding.txt"), "Feed the starter with rye flour.\n")

    print("== --update: the same readers")
    second = builder("build", "course", "--name", TITLE, "--update", "first.run", "-o", "second.run")
    check(second.returncode == 0, "the new edition was not built: " + second.stderr)
    check(re.search(r"Keeps the readers of %s built \d{4}-\d\d-\d\d \d\d:\d\d" % TITLE, second.stderr) is not None,
          "the builder did not say what it kept: " + second.stderr)
    check(package_id(os.path.join(work, "second.run")) == first_id, "the new edition has another package id")
    reader = Reader(os.path.join(work, "second.run"), "edition", first_id, days_ago=2)
    try:
        if check(reader.address is not None, "the edition gave no course address"):
            status, root = fetch(reader.address)
            check(DISCLAIMER not in root, "the reader of the first edition was asked again")
            status, contents = fetch(reader.address + "PackageIndex2.html")
            check(contents_rows(contents) == ["Mixing: link", "Feeding: link", "Baking: link",
                                              "Starter: will be available tomorrow"],
                  "contents of the edition: %s" % contents_rows(contents))
            status, feeding = fetch(reader.address + "Feeding.html")
            check("rye flour" in feeding and "wheat" not in feeding, "the changed word does not show")
            status, starter = fetch(reader.address + "Starter.html")
            check("Starter will be available tomorrow" in starter and "Keep a starter" not in starter,
                  "the new part is open before its day")
    finally:
        reader.stop()

    print("== without --update: a new package, asked again, day 0")
    # The package id is the build time in seconds.
    while first_id and time.time() < int(first_id) + 1.2:
        time.sleep(0.1)
    third = builder("build", "course", "--name", TITLE, "-o", "third.run")
    check(third.returncode == 0, "the new package was not built: " + third.stderr)
    check("Keeps the readers" not in third.stderr, "a plain build said it kept readers")
    third_id = package_id(os.path.join(work, "third.run"))
    check(third_id is not None and third_id != first_id, "a plain build kept the package id")
    reader = Reader(os.path.join(work, "third.run"), "new", first_id, days_ago=2)
    try:
        if check(reader.address is not None, "the new package gave no course address"):
            status, root = fetch(reader.address)
            check(DISCLAIMER in root, "the new package did not ask for the terms")
            fetch(reader.address + "-/accept", data=b"")
            status, contents = fetch(reader.address + "PackageIndex2.html")
            check(contents_rows(contents) == ["Starter: link", "Mixing: will be available tomorrow",
                                              "Feeding: will be available in 2 days time",
                                              "Baking: will be available in 3 days time"],
                  "contents of the new package: %s" % contents_rows(contents))
    finally:
        reader.stop()

    print("== --update refuses a file that is no package of the course")
    write(os.path.join(work, "notes.run"), "not a package")
    refused = builder("build", "course", "--name", TITLE, "--update", "notes.run", "-o", "refused.run")
    check(refused.returncode == 1 and "is not a course package" in refused.stderr, "a non-package was taken")
    other = builder("build", "course", "--name", "Rye Bread", "--update", "first.run", "-o", "other.run")
    check(other.returncode == 1 and "is a package of another course" in other.stderr,
          "a package of another title was taken: " + other.stderr)
    check(not os.path.exists(os.path.join(work, "refused.run")) and not os.path.exists(os.path.join(work, "other.run")),
          "a refused edition was written")
finally:
    shutil.rmtree(work, ignore_errors=True)

if failures:
    print("%d failed" % len(failures))
    sys.exit(1)
print("editions: all checks passed")
