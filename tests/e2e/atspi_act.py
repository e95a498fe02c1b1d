#!/usr/bin/python3
"""Acts on an application's accessible objects over AT-SPI, as a screen reader or speech control does.

    atspi_act.py press APPLICATION ROLE NAME
        calls the action "Press" of the showing object with that role and name
    atspi_act.py set-text APPLICATION COMBO-NAME TEXT
        replaces the text of the field in the showing combo box of that name

Runs as its own process under Debian's /usr/bin/python3 (where python3-pyatspi
lives), with the DBUS_SESSION_BUS_ADDRESS of the session, like atspi_dump.py.
Prints one JSON object: "done" (what the call returned) and "seconds" (how long
the call took). The calls wait up to 20 s for the application's answer, so a
call that the application answers only late is seen as late, not as failed.
"""
import json
import sys
import time

import pyatspi

CALL_TIMEOUT_MS = 20000


def showing(accessible):
    try:
        return accessible.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def find(application_name, role_name, name):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is None or application.name != application_name:
            continue
        found = pyatspi.findDescendant(
            application,
            lambda node: node is not None
            and node.getRoleName() == role_name
            and node.name == name
            and showing(node),
        )
        if found is not None:
            return found
    raise SystemExit(f"no showing {role_name} named {name!r} in {application_name!r}")


def press(application_name, role_name, name):
    action = find(application_name, role_name, name).queryAction()
    names = [action.getName(index) for index in range(action.nActions)]
    if "Press" not in names:
        raise SystemExit(f"{name!r} offers no press action, only {names}")
    return action.doAction(names.index("Press"))


def set_text(application_name, combo_name, text):
    combo = find(application_name, "combo box", combo_name)
    field = pyatspi.findDescendant(combo, lambda node: node is not None and node.getRoleName() == "text")
    if field is None:
        raise SystemExit(f"the combo box {combo_name!r} has no text field")
    return field.queryEditableText().setTextContents(text)


def main():
    command, *arguments = sys.argv[1:]
    pyatspi.setTimeout(CALL_TIMEOUT_MS, CALL_TIMEOUT_MS)
    act = {"press": press, "set-text": set_text}[command]
    started = time.monotonic()
    done = act(*arguments)
    json.dump({"done": bool(done), "seconds": time.monotonic() - started}, sys.stdout)


if __name__ == "__main__":
    main()
