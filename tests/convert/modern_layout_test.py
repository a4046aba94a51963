#!/usr/bin/python3
"""The modern layout in a real engine: a course built by coursewright-cli,
opened by its own package in browser mode, measured in headless Chromium.

    modern_layout_test.py COURSEWRIGHT_CLI [SCREENSHOT_FOLDER]

For each page (contents, a text article, a Markdown article, help) at 400,
1366 and 1920 px wide, light and dark: no sideways scrolling, the column at
most 45em wide, a title, text of 16 px or more, and every text colour at
least 4.5:1 against the background it stands on (the browser bar too). The
contents page says the date of each part to come and marks parts read; an
article links to the released parts around it. The Markdown article's wide
table scrolls in its own box at 400 px, its tasks are fixed checkboxes and
its footnote mark leads to the note and back. Two runs of one package in
one browser profile share an origin, so a part read in the first shows read
in the second. With SCREENSHOT_FOLDER the pages are photographed there
(docs/screenshots).
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from selenium.webdriver.common.by import By

# The shared helper is read from the source tree, which gets no bytecode.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import chromium  # noqa: E402
from waiting import wait_for  # noqa: E402

CLI = sys.argv[1]
SHOTS = sys.argv[2] if len(sys.argv) > 2 else None
WIDTHS = [400, 1366, 1920]
work = tempfile.mkdtemp(prefix="kv-modern-layout.")
failures = []


def check(condition, message):
    if not condition:
        print("FAIL: " + message, file=sys.stderr)
        failures.append(message)
    return condition


def write(path, text, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    os.chmod(path, mode)



ARTICLE_TXT = """Why prune at all? A tree left alone grows a thicket of weak shoots that shade each other.

Cut in late winter, when the buds are still closed: the wounds heal fast and you can see the shape of the tree. See https://www.rhs.org.uk/plants/types/fruit-trees/pruning for the long version.

A long word to try the column: Donaudampfschifffahrtselektrizitätenhauptbetriebswerkbauunterbeamtengesellschaft.

\u05d2\u05d9\u05d6\u05d5\u05dd \u05e2\u05e6\u05d9 \u05e4\u05e8\u05d9 \u05de\u05ea\u05d1\u05e6\u05e2 \u05d1\u05e1\u05d5\u05e3 \u05d4\u05d7\u05d5\u05e8\u05e3.
"""

ARTICLE_MD = """# Tools

You need three things:

- sharp **bypass** shears
- a pruning saw for anything thicker than a thumb
- gloves, see http://gloves.example/fit_and_size.

> Clean the blades between trees.

```
shears -> saw -> loppers
```

| Tool | Thickness | Season | Blade | Handle | Weight | Price | Where to buy |
|:-----|:---------:|-------:|-------|--------|--------|-------|--------------|
| Bypass shears | up to 2 cm | late winter | curved steel | ash wood | 250 g | 30 EUR | the hardware shop |
| Pruning saw | over 2 cm | any dry day | pull-stroke teeth | plastic | 400 g | 25 EUR | a garden centre |

- [x] sharpen the shears
- [ ] oil the saw

Cut just above an outward bud.[^bud]

Next: [the first cuts](03_first_cuts.txt).

[^bud]: So that the new shoot grows away from the centre of the tree.
"""


def make_course(days, layout="modern"):
    course = os.path.join(work, "course-%s-%s" % (days, layout))
    write(os.path.join(course, "01_why_prune.txt"), ARTICLE_TXT)
    write(os.path.join(course, "02_tools.md"), ARTICLE_MD)
    write(os.path.join(course, "03_first_cuts.txt"), "Start with the dead wood.\n\nThen the crossing branches.\n")
    package = os.path.join(work, "orchard-%s-%s.run" % (days, layout))
    run = subprocess.run([CLI, "build", course, "--fresh", "--layout", layout, "--name", "Orchard Basics",
                          "--days", str(days), "--site-name", "My Orchard", "--site-link", "orchard.example",
                          "--ad-title", "Shears for sale", "--ad-text", "Forged steel, sharpened by hand.",
                          "--ad-link-text", "Show Me The Details", "--ad-link", "shop.example", "-o", package],
                         capture_output=True, text=True)
    check(run.returncode == 0, "build failed: " + run.stderr)
    inspect = subprocess.run([CLI, "inspect", package], capture_output=True, text=True)
    check(re.search(r"^Layout: +%s$" % layout, inspect.stdout, re.M) is not None, "inspect names no %s layout" % layout)
    return package


class Run:
    """The package started in browser mode, with its own folders; a
    recording xdg-open stands in for the desktop."""

    def __init__(self, package, name):
        root = os.path.join(work, name)
        self.home = os.path.join(root, "home")
        self.tmp = os.path.join(root, "tmp")
        bin_dir = os.path.join(root, "bin")
        self.record = os.path.join(root, "xdg-open.log")
        for folder in (self.home, self.tmp, bin_dir):
            os.makedirs(folder)
        write(os.path.join(bin_dir, "xdg-open"), "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$KV_XDG_RECORD\"\n", 0o755)
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"), TMPDIR=self.tmp,
                   KV_XDG_RECORD=self.record, PATH=bin_dir + ":" + os.environ.get("PATH", ""), LOFTMERE_VIEW="browser")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.log = open(os.path.join(root, "package.log"), "wb")
        self.process = subprocess.Popen([package], env=env, stdout=self.log, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL)

    def redirect_page(self):
        def first():
            try:
                with open(self.record) as f:
                    return f.read().splitlines()[:1]
            except FileNotFoundError:
                return []
        page = wait_for(first, 20)
        return page[0] if page else None

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


def browser(profile=None):
    return chromium.driver(profile or chromium.profile(work), ["--hide-scrollbars"])


wait_page = chromium.wait_page


def open_course(driver, run):
    page = run.redirect_page()
    if not check(page is not None, "no redirect page handed to xdg-open"):
        return False
    driver.get("file://" + page)
    wait_for(lambda: driver.find_elements(By.ID, "yes") or driver.find_elements(By.ID, "kv-home"), 20)
    if driver.find_elements(By.ID, "yes"):
        driver.find_element(By.ID, "yes").click()
    wait_page(driver, By.ID, "kv-home")
    return True


# Every element with text of its own: its colour against the first
# background behind it that is not transparent, as WCAG computes contrast.
MEASURE = r"""
function rgba(s){var m=s.match(/[\d.]+/g)||[0,0,0,0];return [+m[0],+m[1],+m[2],m.length>3?+m[3]:1];}
function lum(c){var v=[c[0],c[1],c[2]].map(function(x){x/=255;return x<=0.03928?x/12.92:Math.pow((x+0.055)/1.055,2.4);});
  return 0.2126*v[0]+0.7152*v[1]+0.0722*v[2];}
function over(top,under){var a=top[3];return [top[0]*a+under[0]*(1-a),top[1]*a+under[1]*(1-a),top[2]*a+under[2]*(1-a),1];}
function background(el){var layers=[];for(var e=el;e;e=e.parentElement){var b=rgba(getComputedStyle(e).backgroundColor);
  if(b[3]>0)layers.push(b);if(b[3]>=1)break;}var c=[255,255,255,1];for(var i=layers.length-1;i>=0;--i)c=over(layers[i],c);return c;}
var worst=[];var all=document.querySelectorAll('body *');
for(var i=0;i<all.length;++i){var el=all[i];var own='';for(var n=el.firstChild;n;n=n.nextSibling)if(n.nodeType===3)own+=n.nodeValue;
  own=own.trim();if(!own)continue;var st=getComputedStyle(el);if(st.visibility==='hidden'||st.display==='none'||!el.getClientRects().length)continue;
  var bg=background(el);var fg=over(rgba(st.color),bg);var a=lum(fg),b=lum(bg);var ratio=(Math.max(a,b)+0.05)/(Math.min(a,b)+0.05);
  if(ratio<4.5)worst.push(el.tagName+' "'+own.slice(0,30)+'" '+st.color+' on '+bg.join(',')+' = '+ratio.toFixed(2));}
var main=document.querySelector('main');
return {scroll:document.documentElement.scrollWidth,client:document.documentElement.clientWidth,
  title:document.title,fontSize:parseFloat(getComputedStyle(document.body).fontSize),
  column:main?main.getBoundingClientRect().width:0,em:main?parseFloat(getComputedStyle(main).fontSize):0,low:worst};
"""


set_scheme = chromium.emulate_color_scheme


def measure_page(driver, name):
    for dark in (False, True):
        set_scheme(driver, dark)
        for width in WIDTHS:
            driver.set_window_size(width, 1000)
            time.sleep(0.15)
            where = "%s at %d px%s" % (name, width, " dark" if dark else "")
            m = driver.execute_script(MEASURE)
            check(m["scroll"] <= m["client"], "%s scrolls sideways: %s > %s" % (where, m["scroll"], m["client"]))
            check(m["title"].strip() != "", where + ": empty document.title")
            check(m["fontSize"] >= 16, "%s: text of %s px" % (where, m["fontSize"]))
            check(not m["low"], "%s: contrast below 4.5:1: %s" % (where, m["low"]))
            if width == 1920:
                check(0 < m["column"] <= 45 * m["em"] + 1, "%s: column of %.0f px (45em = %.0f px)" %
                      (where, m["column"], 45 * m["em"]))
            if SHOTS:
                shot = os.path.join(SHOTS, "modern-%s-%d%s.png" % (name, width, "-dark" if dark else ""))
                driver.save_screenshot(shot)
    set_scheme(driver, False)
    driver.set_window_size(1366, 1000)


def scheduled_course(driver):
    print("== two days between parts: dated rows, read marks, part links")
    run = Run(make_course(2), "scheduled")
    try:
        if not open_course(driver, run):
            return
        check(driver.title == "Orchard Basics", "contents title is " + driver.title)
        rows = driver.find_elements(By.CSS_SELECTOR, "#kv-parts li")
        check(len(rows) == 3, "%d rows in the contents list" % len(rows))
        text = driver.find_element(By.ID, "kv-parts").text
        check(re.search(r"Tools \u2013 will be available on (Sun|Mon|Tues|Wednes|Thurs|Fri|Satur)day \d+ [A-Z][a-z]+, "
                        r"in 2 days", text) is not None, "part 2 has no date: " + text)
        check("in 4 days" in text, "part 3 not in 4 days: " + text)
        check("Read" not in text, "a part is read before it was opened")
        measure_page(driver, "contents")

        driver.find_element(By.LINK_TEXT, "Why Prune").click()
        wait_page(driver, By.TAG_NAME, "article")
        check(driver.title == "Why Prune \u2013 Orchard Basics", "article title is " + driver.title)
        check(driver.find_elements(By.CSS_SELECTOR, "#kv-pager a") == [],
              "the first part links to a part still to come")
        check(driver.find_element(By.CSS_SELECTOR, ".text").get_attribute("dir") == "auto", "text block without dir")
        measure_page(driver, "article-txt")
        driver.find_element(By.ID, "kv-home").click()
        wait_page(driver, By.ID, "kv-parts")
        check("\u2713 Read" in driver.find_element(By.ID, "kv-parts").text, "the opened part is not marked read")
        driver.find_element(By.ID, "kv-help").click()
        wait_page(driver, By.TAG_NAME, "h1")
        check(driver.title == "Help \u2013 Orchard Basics", "help title is " + driver.title)
        measure_page(driver, "help")
        driver.find_element(By.ID, "kv-close").click()
    finally:
        run.stop()


def github_extras(driver):
    """The table scrolls inside its own box at 400 px, the tasks are
    checkboxes the reader cannot change, the footnote mark leads down the
    page and back."""
    driver.set_window_size(400, 1000)
    time.sleep(0.15)
    box = driver.find_elements(By.CSS_SELECTOR, ".text .table-scroll")
    if check(len(box) == 1, "%d table boxes" % len(box)):
        inner, outer = driver.execute_script("var b=arguments[0];return [b.scrollWidth,b.clientWidth];", box[0])
        check(inner > outer, "the wide table does not scroll in its box at 400 px: %s <= %s" % (inner, outer))
        heads = [th.text for th in box[0].find_elements(By.TAG_NAME, "th")]
        check(heads[:2] == ["Tool", "Thickness"] and len(heads) == 8, "table header: %s" % heads)
    tasks = driver.find_elements(By.CSS_SELECTOR, ".text li.task input[type=checkbox]")
    check([(t.is_selected(), t.is_enabled()) for t in tasks] == [(True, False), (False, False)],
          "task checkboxes: %s" % [(t.is_selected(), t.is_enabled()) for t in tasks])
    title = driver.title
    marks = driver.find_elements(By.CSS_SELECTOR, ".text .footnote-ref a")
    if check(len(marks) == 1, "%d footnote marks" % len(marks)):
        marks[0].click()
        wait_for(lambda: driver.execute_script("return location.hash") == "#fn-bud", 5)
        check(driver.execute_script("return location.hash") == "#fn-bud", "the mark does not lead to its note")
        note = driver.find_element(By.ID, "fn-bud")
        check(driver.execute_script("var r=arguments[0].getBoundingClientRect();return r.top>=0&&r.top<innerHeight;",
                                    note), "the note is not in view after its mark")
        check(driver.title == title, "the footnote mark left the page: " + driver.title)
        note.find_element(By.CSS_SELECTOR, ".footnote-backref").click()
        wait_for(lambda: driver.execute_script("return location.hash") == "#fnref-bud", 5)
        check(driver.execute_script("return location.hash") == "#fnref-bud", "the note does not lead back")
    if box:
        driver.execute_script("arguments[0].scrollIntoView()", box[0])
    driver.set_window_size(1366, 1000)


def open_course_all_released(driver):
    print("== every part released: the Markdown article links both ways")
    run = Run(make_course(0), "released")
    try:
        if not open_course(driver, run):
            return
        driver.find_element(By.LINK_TEXT, "Tools").click()
        wait_page(driver, By.TAG_NAME, "article")
        links = [(a.get_attribute("rel"), a.text) for a in driver.find_elements(By.CSS_SELECTOR, "#kv-pager a")]
        check(links == [("prev", "\u2190 Why Prune"), ("next", "First Cuts \u2192")], "pager links: %s" % links)
        check(driver.find_element(By.CSS_SELECTOR, ".text li").get_attribute("dir") == "auto",
              "Markdown blocks without dir")
        check(driver.find_elements(By.CSS_SELECTOR, ".advert .advert-link a") != [], "no advert block")
        github_extras(driver)
        measure_page(driver, "article-md")
        driver.find_element(By.ID, "kv-close").click()
    finally:
        run.stop()


def read_marks_last_between_runs():
    print("== two runs of one package, one browser profile: the part read in the first shows read in the second")
    package = make_course(1)
    profile = chromium.profile(work)
    origins = []
    for start in (1, 2):
        run = Run(package, "again-%d" % start)
        session = browser(profile)
        try:
            if not open_course(session, run):
                return
            origins.append(session.execute_script("return location.origin"))
            text = session.find_element(By.ID, "kv-parts").text
            if start == 1:
                check("Read" not in text, "first run: a part is read before it was opened")
                session.find_element(By.LINK_TEXT, "Why Prune").click()
                wait_page(session, By.TAG_NAME, "article")
                session.find_element(By.ID, "kv-home").click()
                wait_page(session, By.ID, "kv-parts")
            else:
                check(re.search(r"Why Prune\s*\u2713 Read", text) is not None,
                      "second run: the part read in the first is not marked: %r" % text)
            session.find_element(By.ID, "kv-close").click()
            # The address is free again only once the run has ended.
            try:
                run.process.wait(timeout=60)
            except subprocess.TimeoutExpired:
                check(False, "run %d did not end after Close course" % start)
        finally:
            session.quit()
            run.stop()
    check(len(origins) == 2 and origins[0] == origins[1], "the runs' origins differ: %s" % origins)
    check(all(not o.startswith("http://127.0.0.1:") for o in origins), "no address of its own: %s" % origins)


def classic_picture(driver):
    print("== the same course in the classic layout, for the pictures beside the modern ones")
    run = Run(make_course(2, "classic"), "classic")
    try:
        if open_course(driver, run):
            driver.set_window_size(1366, 1000)
            time.sleep(0.15)
            driver.save_screenshot(os.path.join(SHOTS, "classic-contents-1366.png"))
            driver.find_element(By.ID, "kv-close").click()
    finally:
        run.stop()
    run = Run(make_course(0, "classic"), "classic-released")
    try:
        if open_course(driver, run):
            driver.find_element(By.LINK_TEXT, "Tools").click()
            wait_page(driver, By.TAG_NAME, "table")
            for width in (400, 1366):
                driver.set_window_size(width, 1000)
                time.sleep(0.15)
                driver.save_screenshot(os.path.join(SHOTS, "classic-article-md-%d.png" % width))
            driver.find_element(By.ID, "kv-close").click()
    finally:
        run.stop()


driver = browser()
try:
    if SHOTS:
        os.makedirs(SHOTS, exist_ok=True)
    scheduled_course(driver)
    open_course_all_released(driver)
    read_marks_last_between_runs()
    if SHOTS:
        classic_picture(driver)
finally:
    driver.quit()
    shutil.rmtree(work, ignore_errors=True)

if failures:
    print("%d failure(s)" % len(failures), file=sys.stderr)
    sys.exit(1)
print("modern layout: every check passed")
