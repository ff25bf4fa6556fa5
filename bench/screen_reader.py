#!/usr/bin/python3
"""A stand-in for a screen reader while window_bench runs under with_screen_reader.sh: it
listens on the desktop's accessibility bus for the events a reader follows in a table and,
as a reader does, asks each event's source for its name, role and state. Prints "listening"
once its listeners are registered; runs until it is ended."""

import sys

import pyatspi

KINDS = ["object:state-changed:focused", "object:state-changed:selected",
         "object:selection-changed", "object:active-descendant-changed",
         "object:property-change:accessible-name", "object:children-changed", "focus:"]


def on_event(event):
    try:
        source = event.source
        source.name, source.getRoleName(), source.getState()
    except Exception:
        pass  # an object gone by now: the tests judge that, not the benchmark


pyatspi.Registry.registerEventListener(on_event, *KINDS)
print("listening", flush=True)
try:
    pyatspi.Registry.start()
except KeyboardInterrupt:
    sys.exit(0)
