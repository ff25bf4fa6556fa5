#!/usr/bin/python3
"""The real program as a screen reader sees it, through the desktop's accessibility bus.

Run inside an X server and a D-Bus session with the accessibility bus started (CTest does
this with xvfb-run and dbus-run-session). Usage: accessibility_on_x_server.py PROGRAM TITLE.
Fails unless the program's main window is a frame named with the window's title, the grid
is a table with a name, and every button reads as the caption a sighted user sees.
"""

import os
import subprocess
import sys

import pyatspi
from atspi_windows import find_window

CAPTIONS = ["Сохранить", "Открыть", "Вставить", "Редактировать", "Удалить", "Поиск", "Сумма"]


def problems_of(window):
    problems = []
    if window.getRoleName() != "frame":
        problems.append(f"the window's role is {window.getRoleName()!r}, not 'frame'")
    children = [child for child in window if child is not None]
    buttons = [c.name for c in children if c.getRoleName() == "push button"]
    if buttons != CAPTIONS:
        problems.append(f"the buttons read {buttons}, not {CAPTIONS}")
    tables = [c for c in children if c.getRoleName() == "table"]
    if len(tables) != 1 or not tables[0].name:
        problems.append("there is not exactly one table with a name")
    return problems


def main():
    program, title = sys.argv[1], sys.argv[2]
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    process = subprocess.Popen([program], env=environment)
    try:
        window = find_window(title)
        if window is None:
            print(f"no accessible window named {title!r}", file=sys.stderr)
            return 1
        problems = problems_of(window)
        for problem in problems:
            print(problem, file=sys.stderr)
        return 1 if problems else 0
    finally:
        process.terminate()
        process.wait()


if __name__ == "__main__":
    sys.exit(main())
