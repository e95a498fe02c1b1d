#!/usr/bin/python3
"""Makes the README's screenshot: the program's window, with its frame, after a prediction.

    /usr/bin/python3 tests/e2e/make_screenshot.py PROGRAM EXPORT-TOOL OUTPUT.png

Runs the program on a private X display with openbox, chooses 18 years and
February with the keyboard, clicks "CONFERMA", waits for the picture and
saves the window as the window manager frames it.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    program, export_tool, output = sys.argv[1:]
    os.environ["BRIVANA_EXPORT_ARTWORK"] = export_tool
    from brivana_window import BrivanaSession
    from window_model import save_screenshot_after_a_prediction

    session = BrivanaSession()
    try:
        session.open(program)
        save_screenshot_after_a_prediction(session, output)
        print(f"Screenshot of the window: {output}")
    finally:
        session.close()
        session.discard()


if __name__ == "__main__":
    main()
