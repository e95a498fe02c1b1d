#!/usr/bin/python3
"""Makes the README's screenshot of the Windows program: its window under Wine,
with its frame, after a prediction.

    /usr/bin/python3 tests/windows/make_screenshot.py BRIVANA.EXE LIST-PROBE.EXE OUTPUT.png

Runs the program under Wine on a private X display with openbox, in a Wine
prefix of its own, chooses 18 years and February with the keyboard, clicks
"CONFERMA", waits for the picture and saves the window as the window manager
frames it.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    program, probe, output = sys.argv[1:]
    os.environ["BRIVANA_LIST_PROBE"] = os.path.abspath(probe)
    from wine_session import WineSession
    from window_model import save_screenshot_after_a_prediction

    session = WineSession()
    try:
        session.start()
        session.open_program(os.path.abspath(program))
        save_screenshot_after_a_prediction(session, output, pointer_away=True)
        print(f"Screenshot of the window under Wine: {output}")
    finally:
        session.close()
        session.discard()


if __name__ == "__main__":
    main()
