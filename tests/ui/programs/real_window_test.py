#!/usr/bin/env python3
"""The real program in a real X server (Xvfb), driven with the mouse and the
keyboard through xdotool: the window is 602x400 and shaped by the skin (the
desktop shows through every magenta pixel of it), New asks about an edited
title, the close mark closes the window, and the placement file then holds
its position. A screenshot of the main window is kept for the manual.

Usage: real_window_test.py QUORVEX SKIN_PNG SHOT_DIR
"""
import configparser
import os
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tools"))
from x11_session import Session  # noqa: E402

QUORVEX, SKIN, SHOTS = sys.argv[1], sys.argv[2], sys.argv[3]
DESKTOP = (0, 255, 0)
MAGENTA = (255, 0, 255)


def read_ppm(data):
    """Width, height and rows of RGB triples of a binary PPM."""
    fields, position = [], 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position)
            continue
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    position += 1
    width, height = int(fields[1]), int(fields[2])
    pixels = data[position:position + width * height * 3]
    return width, height, [[tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3])
                            for x in range(width)] for y in range(height)]


def picture(path):
    return read_ppm(subprocess.run(["convert", path, "ppm:-"], check=True,
                                   capture_output=True).stdout)


class RealWindowTest(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.TemporaryDirectory(prefix="quorvex-x11-")
        self.session = Session(self.temp.name, DESKTOP)

    def tearDown(self):
        self.session.close()
        self.temp.cleanup()

    def screenshot(self, path):
        self.session.run("import", "-window", "root", path)
        return picture(path)

    def test_window_shape_buttons_and_close(self):
        session = self.session
        program = subprocess.Popen([QUORVEX], env=session.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True)
        try:
            window = session.find_window("^Quorvex$", size=(602, 400))
            # The pointer rests on the desktop, so that no hint balloon shows,
            # while the splash goes and the first page transition ends.
            session.run("xdotool", "mousemove", "--sync", "5", "5")
            time.sleep(1.5)
            left, top, width, height = session.geometry(window)
            self.assertEqual((width, height), (602, 400))

            os.makedirs(SHOTS, exist_ok=True)
            screen_file = os.path.join(self.temp.name, "screen.png")
            _, _, screen = self.screenshot(screen_file)
            session.run("convert", screen_file, "-crop", "602x400+%d+%d" % (left, top),
                        "+repage", os.path.join(SHOTS, "main-window.png"))
            skin_width, skin_height, skin = picture(SKIN)
            outside = inside = 0
            for y in range(0, skin_height, 3):
                for x in range(0, skin_width, 3):
                    shown = screen[top + y][left + 1 + x]
                    if skin[y][x] == MAGENTA:
                        outside += 1
                        self.assertEqual(shown, DESKTOP, "skin pixel %d,%d" % (x, y))
                    else:
                        inside += 1
                        self.assertNotEqual(shown, DESKTOP, "skin pixel %d,%d" % (x, y))
            self.assertGreater(outside, 100)
            self.assertGreater(inside, 10000)
            # The columns beside the skin are not part of the window.
            self.assertEqual(screen[top + 200][left], DESKTOP)

            # Type a title, then New: the edit is not lost without a question.
            session.click(left + 151 + 250, top + 82 + 140)
            session.type("Trips")
            session.click(left + 14 + 50, top + 48 + 20)
            question = session.find_window("^Warning$")
            self.screenshot(os.path.join(SHOTS, "unsaved-question.png"))
            session.close_with_key(question, "alt+n")
            time.sleep(1)  # the new project's page transition

            # The close mark ends the program, which records its place. A new
            # project made without a defaults file keeps the modified mark, so
            # the question comes again.
            session.click(left + 566 + 9, top + 50 + 10)
            session.close_with_key(session.find_window("^Warning$"), "alt+n")
            self.assertEqual(program.wait(timeout=30), 0, program.stderr.read())
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()
            program.stderr.close()
        placement = configparser.ConfigParser()
        placement.optionxform = str
        placement.read(os.path.join(self.temp.name, "config/quorvex/quorvex.INI"))
        self.assertEqual(placement["TMainForm"]["NormPos"],
                         "%d,%d,%d,%d" % (left, top, left + 602, top + 400))
        self.assertEqual(placement["TMainForm"]["ActionLbl_Caption"], "")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
