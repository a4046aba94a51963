"""Bounded waits for the end-to-end tests: a hang fails by name, never by a
fixed sleep that a busy machine outlasts."""

import time


def wait_for(condition, seconds):
    """condition() until it gives something true or seconds have passed;
    the last answer either way."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    return condition()
