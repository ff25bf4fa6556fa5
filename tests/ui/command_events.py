#!/usr/bin/python3
"""What a screen reader hears of the grid while the window's commands run.

Started by commands_accessible_on_x_server, which runs each command as a user does and
talks to this script over its standard input and output, a line each way:

  "start"        -> "started": from now on, the events of the grid and its cells are kept.
  "check JSON"   -> "result JSON": the events kept since "start", checked against what the
                    program says now holds: {"row": the current record's row, "cells": its
                    cells' texts, "focus_in_grid": bool, "announce": "selection" or
                    "names", "changed": texts that must be announced as new names,
                    "dialog": a dialog opened and closed on the way}.
                    The result is {"problems": [...], "events": [...]}.
  "quit"         -> the script ends.

Each event's source (and the object an active-descendant event names) is asked for its
state the moment the event arrives, as a reader asks; an object that is gone by then is a
problem, unless the event itself says it is leaving.
"""

import json
import sys

import pyatspi
from atspi_windows import find_window
from gi.repository import GLib

KINDS = ["object:state-changed:focused", "object:state-changed:selected",
         "object:state-changed:defunct", "object:selection-changed",
         "object:active-descendant-changed", "object:property-change:accessible-name",
         "object:children-changed", "focus:"]
FOCUS_KINDS = ("focus:", "object:state-changed:focused", "object:active-descendant-changed")
# What only the grid's own objects send in these steps: an object gone that one of these names
# is the grid's even when it can no longer say so. (The file dialog's objects, which go when
# it closes, send name and focus-lost events on the way.)
GRID_KINDS = ("object:state-changed:selected", "object:selection-changed",
              "object:active-descendant-changed")


def describe(accessible, columns):
    """What a reader learns of `accessible` by asking it now."""
    if accessible is None:
        return {"alive": False, "error": "no object", "path": None}
    path = getattr(accessible, "path", None)
    try:
        role = accessible.getRoleName()
        name = accessible.name
        accessible.getState()
        index = accessible.getIndexInParent()
    except Exception as error:  # the bus answers an object that is gone with an error
        return {"alive": False, "error": str(error).splitlines()[0], "path": path}
    described = {"alive": True, "role": role, "name": name, "path": path}
    if role in ("table cell", "row header", "column header"):
        described["row"] = index // (columns + 1) - 1
    return described


class Recorder:
    def __init__(self, grid, columns):
        self.grid = grid
        self.columns = columns
        self.events = []
        self.known = set()  # the paths of the grid's objects seen so far

    def __call__(self, event):
        source = event.source
        described = describe(source, self.columns)
        if described["alive"]:
            try:
                if source != self.grid and source.parent != self.grid:
                    return
            except Exception:
                pass  # gone between the two questions: kept, and judged below
            self.known.add(described["path"])
        elif described["path"] not in self.known and not event.type.startswith(GRID_KINDS) \
                and not (event.type.startswith(FOCUS_KINDS) and event.detail1):
            return  # an object of another window, gone with it
        record = {"type": event.type, "detail1": event.detail1, "source": described,
                  "known": described["path"] in self.known}
        if event.type.startswith("object:active-descendant-changed"):
            record["descendant"] = describe(event.any_data, self.columns)
        self.events.append(record)


def problems_of(events, expected):
    problems = []
    row, cells = expected["row"], expected["cells"]
    if expected.get("dialog"):
        # A dialog's objects go with it, and what they sent cannot tell whose they were: only
        # objects known as the grid's are judged.
        events = [e for e in events if e["source"]["alive"] or e["known"]]
    for event in events:
        leaving = (event["type"].startswith("object:children-changed:remove") or
                   event["type"] == "object:state-changed:defunct")
        if not event["source"]["alive"] and not leaving:
            problems.append(f"{event['type']} names an object that is gone: "
                            f"{event['source']['error']}")
        if "descendant" in event and not event["descendant"]["alive"]:
            problems.append(f"{event['type']} names a descendant that is gone")

    def of_current(described):
        return described.get("alive") and described.get("row") == row and \
            described.get("name") in cells

    focus = [e for e in events if e["type"].startswith(FOCUS_KINDS) and
             (e["detail1"] or not e["type"].startswith("object:state-changed"))]
    if not expected["focus_in_grid"]:
        if focus:
            problems.append(f"focus stays on a button, yet {focus[0]['type']} claims it moved")
    else:
        last = focus[-1] if focus else None
        named = last and (last.get("descendant") or last["source"])
        if not named or not of_current(named):
            problems.append(f"no focus event names a cell of row {row} last")

    if expected["announce"] == "selection":
        if not any(e["type"] == "object:selection-changed" and e["source"].get("role") == "table"
                   for e in events):
            problems.append("no object:selection-changed from the table")
        selected = [e for e in events
                    if e["type"] == "object:state-changed:selected" and e["detail1"]]
        if not selected or not of_current(selected[-1]["source"]):
            problems.append(f"the last cell reported selected is not of row {row}")
    else:
        renamed = {e["source"].get("name") for e in events
                   if e["type"] == "object:property-change:accessible-name" and
                   of_current(e["source"])}
        for text in expected["changed"]:
            if text not in renamed:
                problems.append(f"no cell of row {row} was announced renamed to {text!r}")
    return problems


def main():
    title = sys.argv[1]
    window = find_window(title)
    if window is None:
        print(f"no accessible window named {title!r}", file=sys.stderr)
        return 1
    grid = next(child for child in window if child is not None and
                child.getRoleName() == "table")
    recorder = Recorder(grid, grid.queryTable().nColumns)
    pyatspi.Registry.registerEventListener(recorder, *KINDS)
    loop = GLib.MainLoop()

    def reply(line):
        sys.stdout.write(line + "\n")
        sys.stdout.flush()

    def on_line(channel, condition):
        line = sys.stdin.readline()
        if not line or line.strip() == "quit":
            loop.quit()
            return False
        command, _, argument = line.strip().partition(" ")
        if command == "start":
            recorder.events = []
            reply("started")
        elif command == "check":
            expected = json.loads(argument)
            recorder.columns = grid.queryTable().nColumns
            reply("result " + json.dumps({"problems": problems_of(recorder.events, expected),
                                          "events": recorder.events}, ensure_ascii=False))
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP,
                      on_line)
    reply("ready")
    loop.run()
    pyatspi.Registry.deregisterEventListener(recorder, *KINDS)
    return 0


if __name__ == "__main__":
    sys.exit(main())
