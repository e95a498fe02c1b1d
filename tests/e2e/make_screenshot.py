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

    session = BrivanaSession()
    try:
        session.open(program)
        session.key("Tab", "Down", "Tab")
        session.wait_for_list_texts(("18", "Febbraio"))
        session.confirm()
        session.wait_for_result("Male")
        left, top, width, height = session.geometry()
        frame_left, frame_right, frame_top, frame_bottom = session.integers("_NET_FRAME_EXTENTS")
        box = (left - frame_left, top - frame_top, left + width + frame_right, top + height + frame_bottom)
        session.screenshot("screen").crop(box).save(output, optimize=True)
        print(f"Screenshot of the window: {output}")
    finally:
        session.close()
        session.discard()


if __name__ == "__main__":
    main()
