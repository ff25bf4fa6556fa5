"""Finding the program's window on the desktop's accessibility bus, for the tests that read
the program as a screen reader does."""

import time

import pyatspi


def find_window(title, seconds=20):
    """The top-level accessible named `title`, waiting up to `seconds` for it; else None."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        for application in pyatspi.Registry.getDesktop(0):
            for window in application or []:
                if window is not None and window.name == title:
                    return window
        time.sleep(0.2)
    return None
