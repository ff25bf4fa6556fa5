#!/usr/bin/python3
"""The grid as a screen reader meets it, through the desktop's accessibility bus.

Run by grid_accessible_on_x_server while that program shows the window with a table of
ROWS records named N0000000, N0000001, ... open and the first current. Usage:
accessible_grid.py TITLE ROWS. Fails unless the table reports every record and column,
reaches the last cell by its row and column, reports the current record as its selected
row and its indicator in words, names Ctrl+Tab in its description, takes keyboard focus when asked (grabFocus), and, when Down moves the current record,
sends the focus and selection events that name a cell of the new current record.
"""

import sys
import time

import pyatspi
from atspi_windows import find_window
from gi.repository import GLib

DOWN = 0xFF54  # the keysym of the Down key


def name_of(row):
    return f"N{row:07d}"


class Listener:
    """Collects the events a screen reader listens to while `action` runs."""

    KINDS = ["object:state-changed:focused", "object:state-changed:selected",
             "object:selection-changed", "object:active-descendant-changed", "focus:"]

    def __init__(self):
        self.events = []

    def __call__(self, event):
        if event.type.startswith("object:state-changed") and not event.detail1:
            return  # a state lost
        source = event.source
        self.events.append((event.type, source.name if source else None,
                            source.getRoleName() if source else None))

    def collect(self, action, seconds=1.5):
        pyatspi.Registry.registerEventListener(self, *self.KINDS)
        loop = GLib.MainLoop()
        GLib.timeout_add(200, lambda: (action(), False)[1])
        GLib.timeout_add(int(seconds * 1000), lambda: (loop.quit(), False)[1])
        loop.run()
        pyatspi.Registry.deregisterEventListener(self, *self.KINDS)
        return self.events


def problems_of(window, rows):
    problems = []
    tables = [child for child in window if child is not None and child.getRoleName() == "table"]
    if len(tables) != 1:
        return ["there is not exactly one table"]
    grid = tables[0]
    table = grid.queryTable()
    if (table.nRows, table.nColumns) != (rows, 3):
        problems.append(f"the table reports {table.nRows} rows and {table.nColumns} columns, "
                        f"not {rows} and 3")
    for row in (0, rows // 2, rows - 1):
        cell = table.getAccessibleAt(row, 1)
        if cell is None or cell.name != name_of(row):
            problems.append(f"cell ({row}, 1) reads {cell.name if cell else None!r}, "
                            f"not {name_of(row)!r}")
    if list(table.getSelectedRows()) != [0]:
        problems.append(f"the selected rows are {list(table.getSelectedRows())}, not [0]")
    indicator = grid.getChildAtIndex(table.nColumns + 1)  # the first row's, after the titles
    if indicator is None or indicator.name != "Текущая запись":
        problems.append(f"the current record's indicator reads "
                        f"{indicator.name if indicator else None!r}, not 'Текущая запись'")
    if "Ctrl+Tab" not in grid.description:
        problems.append(f"the grid's description {grid.description!r} does not name Ctrl+Tab")

    if not grid.queryComponent().grabFocus():
        problems.append("the grid refused grabFocus")
    deadline = time.time() + 5
    while time.time() < deadline and not grid.getState().contains(pyatspi.STATE_FOCUSED):
        time.sleep(0.1)
    if not grid.getState().contains(pyatspi.STATE_FOCUSED):
        return problems + ["grabFocus did not give the grid keyboard focus"]

    events = Listener().collect(
        lambda: pyatspi.Registry.generateKeyboardEvent(DOWN, None, pyatspi.KEY_SYM))
    if list(table.getSelectedRows()) != [1]:
        problems.append(f"after Down the selected rows are {list(table.getSelectedRows())}")
    current_cells = (name_of(1), "2", "P0000001")
    focus = [name for kind, name, role in events
             if role == "table cell" and ("focused" in kind or kind.startswith("focus"))]
    if not focus or focus[-1] not in current_cells:
        problems.append(f"after Down the last focus event names {focus[-1] if focus else None!r}"
                        f", not a cell of the record now current; events: {events}")
    selected = [name for kind, name, role in events
                if role == "table cell" and kind.startswith("object:state-changed:selected")]
    if not selected or selected[-1] not in current_cells:
        problems.append(f"after Down no cell of the record now current was reported selected;"
                        f" events: {events}")
    return problems


def main():
    title, rows = sys.argv[1], int(sys.argv[2])
    window = find_window(title)
    if window is None:
        print(f"no accessible window named {title!r}", file=sys.stderr)
        return 1
    problems = problems_of(window, rows)
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
