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

    session = WineSession()
    try:
        session.start()
        session.open_program(os.path.abspath(program))
        session.key("Tab", "Down", "Tab")
        session.wait_for_list_texts(("18", "Febbraio"))
        session.confirm()
        session.wait_for_result("Male")
        session.move_pointer(0, 0)  # the pointer out of the picture
        left, top, width, height = session.geometry()
        frame_left, frame_right, frame_top, frame_bottom = session.integers("_NET_FRAME_EXTENTS")
        box = (left - frame_left, top - frame_top, left + width + frame_right, top + height + frame_bottom)
        session.screenshot("screen").crop(box).save(output, optimize=True)
        print(f"Screenshot of the window under Wine: {output}")
    finally:
        session.close()
        session.discard()


if __name__ == "__main__":
    main()
