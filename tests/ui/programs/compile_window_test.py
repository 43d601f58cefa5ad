#!/usr/bin/env python3
"""The real program in a real X server (Xvfb), driven with the mouse and the
keyboard through xdotool: a recompile of a site with one large file is
started and aborted, and the program of the last compile must stay byte for
byte, with nothing beside it. On the way the Abort question is answered with
Enter and with Escape, which both keep the compile going. A compile then runs
to its end: its message names the program, the page's total bar is full and
its button leads back; the new program takes the old one's place, and Open
Folder starts the file manager (xdg-open, here a stand-in that notes what it
was given) on the program's folder.
Screenshots of the Abort question and of the compile page at its end go to
OUT_DIR.

Usage: compile_window_test.py BIN_DIR OUT_DIR
  BIN_DIR  the built programs: quorvex, quorvexc and the support archive
  OUT_DIR  where the PNG files go (created when missing)
Needs Xvfb, xdotool, xwininfo and ImageMagick (import, convert).
"""
import hashlib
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
from window_places import (  # noqa: E402
    ABORT_BUTTON, CLOSE_MARK, COMPILE_BUTTON, PAGE_AREA, POINTER_REST, WINDOW_SIZE)

if len(sys.argv) != 3:
    sys.exit("usage: compile_window_test.py BIN_DIR OUT_DIR")
BIN_DIR, SHOTS = (os.path.abspath(path) for path in sys.argv[1:])
QUORVEX = os.path.join(BIN_DIR, "quorvex")
QUORVEXC = os.path.join(BIN_DIR, "quorvexc")

DESKTOP = (0xE8, 0xE8, 0xE8)
# Random bytes, which deflate cannot shrink: adding them takes long enough
# for the questions below to be asked while the file is being added.
LARGE_FILE_BYTES = 64 << 20


def digest(path):
    sha = hashlib.sha256()
    with open(path, "rb") as data:
        for block in iter(lambda: data.read(1 << 20), b""):
            sha.update(block)
    return sha.hexdigest()


class CompileWindowTest(unittest.TestCase):
    def setUp(self):
        for needed in (QUORVEX, QUORVEXC, os.path.join(BIN_DIR, "quorvex.dll")):
            if not os.path.isfile(needed):
                self.fail("%s is missing" % needed)
        self.temp = tempfile.TemporaryDirectory(prefix="quorvex-compile-")
        self.home = self.temp.name
        self.session = Session(self.home, DESKTOP)
        self.program = None
        self.place = None
        self.log_path = os.path.join(self.home, "quorvex.log")

    def tearDown(self):
        if self.program is not None and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        self.session.close()
        self.temp.cleanup()

    def point(self, control, in_page=False):
        left, top = self.place[:2]
        if in_page:
            left, top = left + PAGE_AREA[0], top + PAGE_AREA[1]
        return left + control[0] + control[2] // 2, top + control[1] + control[3] // 2

    def click(self, point):
        self.session.click(*point)
        self.session.run("xdotool", "mousemove", "--sync", *map(str, POINTER_REST))

    def shot(self, name, area=None):
        """Saves the screen, or `area` (left, top, width, height) of it."""
        screen = os.path.join(self.home, "screen.png")
        self.session.run("import", "-window", "root", screen)
        crop = ["-crop", "%dx%d+%d+%d" % (area[2], area[3], area[0], area[1]), "+repage"] \
            if area else []
        self.session.run("convert", screen, *crop, "-alpha", "off", "-strip",
                         os.path.join(SHOTS, name))

    def wait_for(self, condition, what, timeout=300):
        deadline = time.time() + timeout
        while not condition():
            if time.time() > deadline or self.program.poll() is not None:
                self.fail(what)
            time.sleep(0.1)

    def box(self, title, what):
        """The box called `title` once it shows; fails when an error shows."""
        found = []

        def shown():
            if self.session.windows("^Error$"):
                self.fail("%s: an error box showed" % what)
            found[:] = self.session.windows("^%s$" % title)
            return bool(found)
        self.wait_for(shown, "%s: no box \"%s\" showed" % (what, title))
        return found[0]

    def working_archive(self):
        """The compile's working archive, once it holds some of the site."""
        for folder, _, names in os.walk(os.path.join(self.home, "tmp")):
            if "site.web" in names:
                path = os.path.join(folder, "site.web")
                try:
                    return os.path.getsize(path) > 0
                except OSError:
                    return False
        return False

    def ask_abort(self, what):
        """Clicks Abort during the large file and returns the question box."""
        self.click(self.point(ABORT_BUTTON, in_page=True))
        return self.box("Confirm", what)

    def test_aborted_recompile_keeps_the_last_program(self):
        try:
            self.run_scenario()
        except BaseException:
            self.session.run("import", "-window", "root",
                             os.path.join(SHOTS, "compile-window-failure.png"), check=False)
            if os.path.exists(self.log_path):
                with open(self.log_path, errors="replace") as log:
                    sys.stderr.write("What quorvex printed:\n" + log.read())
            raise

    def run_scenario(self):
        os.makedirs(SHOTS, exist_ok=True)
        site = os.path.join(self.home, "site")
        out = os.path.join(self.home, "out")
        os.makedirs(site)
        with open(os.path.join(site, "index.html"), "wb") as page:
            page.write(b"<html><body>Harbour</body></html>\n")
        with open(os.path.join(site, "large.bin"), "wb") as large:
            for _ in range(LARGE_FILE_BYTES >> 20):
                large.write(os.urandom(1 << 20))
        program_path = os.path.join(out, "site")
        project = os.path.join(self.home, "site.qvx")
        for command in (["new", project, "--web-dir", site, "--start-page",
                         os.path.join(site, "index.html"), "--title", "Harbour",
                         "--output", program_path],
                        ["set", project, "Overwrite=1"],
                        ["compile", project, "--quiet"]):
            subprocess.run([QUORVEXC] + command, check=True, env=self.session.env)
        last = digest(program_path)
        # The file manager's stand-in, found first on the program's PATH.
        tools = os.path.join(self.home, "tools")
        os.makedirs(tools)
        opened = os.path.join(self.home, "opened")
        with open(os.path.join(tools, "xdg-open"), "w") as stand_in:
            stand_in.write('#!/bin/sh\nprintf "%%s\\n" "$@" > "%s.part" && mv "%s.part" "%s"\n'
                           % (opened, opened, opened))
        os.chmod(os.path.join(tools, "xdg-open"), 0o755)
        self.session.env["PATH"] = tools + os.pathsep + self.session.env["PATH"]

        with open(self.log_path, "w") as log:
            self.program = subprocess.Popen([QUORVEX, project], env=self.session.env,
                                            stdout=log, stderr=log)
        window = self.session.find_window("^Quorvex$", size=WINDOW_SIZE)
        self.session.run("xdotool", "mousemove", "--sync", *map(str, POINTER_REST))
        self.place = self.session.geometry(window)
        time.sleep(1.5)  # the splash goes, the first page transition ends

        # The recompile: Enter and Escape in the Abort question keep it going,
        # a confirmed Abort stops it.
        self.click(self.point(COMPILE_BUTTON))
        self.wait_for(self.working_archive, "the compile did not start adding the site")
        question = self.ask_abort("Abort, answered with Enter")
        self.shot("abort-question.png")
        self.session.close_with_key(question, "Return")
        question = self.ask_abort("Abort, answered with Escape: the compile still runs")
        self.session.close_with_key(question, "Escape")
        question = self.ask_abort("Abort, confirmed: the compile still runs")
        self.session.close_with_key(question, "alt+a")
        told = self.box("Information", "the aborted compile")
        self.session.close_with_key(told, "Return")
        self.wait_for(lambda: not self.working_archive(), "the working archive stayed")
        self.assertEqual(digest(program_path), last, "the last compile's program changed")
        self.assertEqual(os.listdir(out), ["site"], "something was left beside the program")

        # A compile to its end replaces the program and says what it wrote.
        self.click(self.point(COMPILE_BUTTON))
        done = self.box("Information", "the compile to its end")
        self.shot("compile-completed-message.png")
        self.session.close_with_key(done, "alt+f")  # Open Folder
        self.wait_for(lambda: os.path.exists(opened), "Open Folder started no file manager")
        with open(opened) as given:
            self.assertEqual(given.read(), out + "/\n")
        self.shot("compile-page-at-its-end.png", self.place)
        self.assertNotEqual(digest(program_path), last, "the program was not replaced")
        self.assertEqual(os.listdir(out), ["site"], "something was left beside the program")

        self.click(self.point(ABORT_BUTTON, in_page=True))  # Back
        self.click(self.point(CLOSE_MARK))
        deadline = time.time() + 30
        while self.program.poll() is None and time.time() < deadline:
            for warning in self.session.windows("^Warning$"):
                self.session.close_with_key(warning, "alt+n")
            time.sleep(0.3)
        self.assertEqual(self.program.wait(timeout=10), 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
