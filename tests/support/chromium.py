"""Headless Chromium for the end-to-end tests, set up one way: the flags a
test browser needs (no first-run, no network of its own, no sync), a
profile folder of the test's own, --no-sandbox only for root (Chromium
refuses to start as root with its sandbox), and a WebDriver session through
chromedriver with its DevTools calls.

    sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
    import chromium
    driver = chromium.driver(chromium.profile(work))
"""

import os
import shutil
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support import expected_conditions as ready
from selenium.webdriver.support.ui import WebDriverWait

FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage"]


def profile(folder):
    """A fresh profile folder inside folder (the test's own)."""
    return tempfile.mkdtemp(prefix="chromium.", dir=folder)


def flags(profile_folder, extra=()):
    """The command-line flags for a headless start on profile_folder."""
    result = FLAGS + list(extra) + ["--user-data-dir=" + profile_folder]
    if os.geteuid() == 0:
        result.append("--no-sandbox")
    return result


def driver(profile_folder, extra=()):
    """A WebDriver session on a headless Chromium with profile_folder; the
    same folder again gives the same profile (its storage kept)."""
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for flag in flags(profile_folder, extra):
        options.add_argument(flag)
    return webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)


def wait_page(session, by, what, seconds=20):
    """The element once the page holds it; fails by name after seconds."""
    return WebDriverWait(session, seconds).until(ready.presence_of_element_located((by, what)))


def emulate_color_scheme(session, dark):
    """A light or dark preference for the pages, through DevTools."""
    session.execute_cdp_cmd("Emulation.setEmulatedMedia",
                            {"features": [{"name": "prefers-color-scheme", "value": "dark" if dark else "light"}]})
