#!/usr/bin/python3
"""Prints, one JSON line each, the AT-SPI events a screen reader hears: name and state changes.

    atspi_events.py

Runs as its own process under Debian's /usr/bin/python3 with the session's
DBUS_SESSION_BUS_ADDRESS, until it is ended. Prints "listening" once its
listeners are registered; then, for each event, its type, detail1, and the
role and name of its source at that moment.
"""
import json

import pyatspi

EVENTS = ["object:property-change:accessible-name", "object:state-changed:showing"]


def report(event):
    try:
        source = {"role": event.source.getRoleName(), "name": event.source.name or ""}
    except Exception:
        source = {"role": "", "name": ""}
    print(json.dumps({"type": event.type, "detail1": event.detail1, **source}), flush=True)


def main():
    pyatspi.Registry.registerEventListener(report, *EVENTS)
    print("listening", flush=True)
    pyatspi.Registry.start()


if __name__ == "__main__":
    main()
