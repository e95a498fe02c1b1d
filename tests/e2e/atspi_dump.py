#!/usr/bin/python3
"""Prints the accessibility tree of every application on the session bus as JSON.

Runs as its own process under Debian's /usr/bin/python3 (where python3-pyatspi
lives), with DISPLAY and DBUS_SESSION_BUS_ADDRESS of the session to read, so
that the caller can bound it with a timeout and never shares a bus connection
between sessions.

Each node: role, name, description, states (lower-case names), text (for
objects with a text interface), actions (the names of the actions it offers),
extents [x, y, width, height] in screen coordinates, children.
"""
import json
import sys

import pyatspi

MAX_DEPTH = 12
MAX_CHILDREN = 200


def state_names(accessible):
    try:
        states = accessible.getState().getStates()
    except Exception:
        return []
    return sorted(pyatspi.stateToString(state).lower() for state in states)


def text_of(accessible):
    try:
        text = accessible.queryText()
    except NotImplementedError:
        return None
    except Exception:
        return None
    try:
        return text.getText(0, -1)
    except Exception:
        return None


def actions_of(accessible):
    try:
        action = accessible.queryAction()
    except NotImplementedError:
        return []
    except Exception:
        return []
    try:
        return [action.getName(index) for index in range(action.nActions)]
    except Exception:
        return []


def extents_of(accessible):
    try:
        box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except Exception:
        return None
    return [box.x, box.y, box.width, box.height]


def describe(accessible, depth):
    node = {
        "role": accessible.getRoleName(),
        "name": accessible.name or "",
        "description": accessible.description or "",
        "states": state_names(accessible),
        "text": text_of(accessible),
        "actions": actions_of(accessible),
        "extents": extents_of(accessible),
        "children": [],
    }
    if depth < MAX_DEPTH:
        count = min(accessible.childCount, MAX_CHILDREN)
        for index in range(count):
            try:
                child = accessible.getChildAtIndex(index)
            except Exception:
                continue
            if child is not None:
                node["children"].append(describe(child, depth + 1))
    return node


def main():
    desktop = pyatspi.Registry.getDesktop(0)
    applications = []
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is not None:
            applications.append(describe(application, 0))
    json.dump(applications, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
