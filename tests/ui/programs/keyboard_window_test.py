#!/usr/bin/env python3
"""The real program in a real X server (Xvfb), used from the keyboard alone
(xdotool key and type): the pointer is put in a corner of the screen before
the program starts and never moves again. A window manager (Openbox) gives
the keyboard to the window that shows, as on a desktop. The project page is filled
in, the preferences are opened with Tab and Space, a box is unticked with its
mnemonic and accepted with Enter, the project is saved with Ctrl+Shift+S,
compiled with F5, and the program ends with Ctrl+Q. The compiled program and
the saved project must be on disk, the project holding what was typed.

Screenshots of the focus mark on a side button, on a page's button and on a
field are left in OUT_DIR.

Usage: keyboard_window_test.py BIN_DIR OUT_DIR
  BIN_DIR  the built programs: quorvex, quorvexc and the support archive
  OUT_DIR  where the PNG files go (created when missing)
Needs Xvfb, xdotool, xwininfo, xprop, Openbox and ImageMagick (import, convert).
"""
import json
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
    PAGE_AREA, PAGE_SIGNATURE, WINDOW_SIZE, differing_share)

if len(sys.argv) != 3:
    sys.exit("usage: keyboard_window_test.py BIN_DIR OUT_DIR")
BIN_DIR, SHOTS = (os.path.abspath(path) for path in sys.argv[1:])
QUORVEX = os.path.join(BIN_DIR, "quorvex")
QUORVEXC = os.path.join(BIN_DIR, "quorvexc")

DESKTOP = (0x30, 0x60, 0x30)
TITLE = "Tidal Almanac"
INDEX_HTML = b"<html><body><p>almanac</p></body></html>\n"


class KeyboardWindowTest(unittest.TestCase):
    def setUp(self):
        for needed in (QUORVEX, QUORVEXC, os.path.join(BIN_DIR, "quorvex.dll")):
            if not os.path.isfile(needed):
                self.fail("%s is missing" % needed)
        self.temp = tempfile.TemporaryDirectory(prefix="quorvex-keys-")
        self.home = self.temp.name
        self.session = Session(self.home, DESKTOP)
        self.log_path = os.path.join(self.home, "quorvex.log")
        self.program = None
        self.place = None
        self.window_manager = subprocess.Popen(
            ["openbox", "--sm-disable"], env=self.session.env, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        deadline = time.time() + 30
        while "window id #" not in self.session.run("xprop", "-root",
                                                   "_NET_SUPPORTING_WM_CHECK", check=False):
            if time.time() > deadline or self.window_manager.poll() is not None:
                self.fail("the window manager did not start")
            time.sleep(0.2)
        self.session.run("xdotool", "mousemove", "--sync", "0", "0")

    def tearDown(self):
        for process in (self.program, self.window_manager):
            if process is not None and process.poll() is None:
                process.kill()
                process.wait()
        self.session.close()
        self.temp.cleanup()

    def key(self, *keys):
        self.session.run("xdotool", "key", "--delay", "60", *keys)

    def pixels(self, area):
        """The RGB bytes of `area` (left, top, width, height within the page
        area) as the screen shows it now."""
        left, top, width, height = area
        return subprocess.run(
            ["import", "-window", "root", "-crop",
             "%dx%d+%d+%d" % (width, height, self.place[0] + PAGE_AREA[0] + left,
                              self.place[1] + PAGE_AREA[1] + top), "-depth", "8", "rgb:-"],
            env=self.session.env, check=True, capture_output=True).stdout

    def wait_still(self, what, unlike=None):
        """Waits until the page area stands still (a blinking text cursor
        aside) and, when `unlike` is given, looks unlike that earlier
        signature: the page changed and its transition ended."""
        deadline = time.time() + 90
        previous = self.pixels(PAGE_SIGNATURE)
        while True:
            time.sleep(0.3)
            now = self.pixels(PAGE_SIGNATURE)
            if differing_share(now, previous) < 0.002 and (
                    unlike is None or differing_share(now, unlike) > 0.05):
                return now
            if time.time() > deadline:
                self.fail(what)
            previous = now

    def change_page(self, key, what):
        """Presses `key`, which changes the page, and waits until the new page
        stands still."""
        before = self.pixels(PAGE_SIGNATURE)
        self.key(key)
        self.wait_still("%s did not change the page" % what, unlike=before)

    def shot(self, name):
        """Saves the main window as it shows now into OUT_DIR."""
        screen = os.path.join(self.home, "screen.png")
        self.session.run("import", "-window", "root", screen)
        self.session.run("convert", screen, "-crop",
                         "%dx%d+%d+%d" % (WINDOW_SIZE + self.place[:2]), "+repage",
                         "-alpha", "off", "-strip", os.path.join(SHOTS, name))

    def wait_for_box(self, title, timeout=300):
        """The box called `title` once it shows; fails at once when another
        box of the program's shows instead."""
        deadline = time.time() + timeout
        while time.time() < deadline and self.program.poll() is None:
            for kind in (title, "Error", "Warning", "Confirm"):
                found = self.session.windows("^%s$" % kind)
                if found and kind == title:
                    return found[0]
                if found:
                    self.fail("a box \"%s\" showed instead of \"%s\"" % (kind, title))
            time.sleep(0.2)
        self.fail("no box \"%s\" showed" % title)

    def wait_for_file(self, path, what, timeout=120):
        deadline = time.time() + timeout
        while not os.path.isfile(path):
            if time.time() > deadline or self.program.poll() is not None:
                self.fail("%s wrote no file at %s" % (what, path))
            time.sleep(0.2)

    def test_a_whole_session_from_the_keyboard(self):
        try:
            self.walk_through()
        except BaseException:
            self.session.run("import", "-window", "root",
                             os.path.join(SHOTS, "keyboard-window-failure.png"), check=False)
            if os.path.exists(self.log_path):
                with open(self.log_path, errors="replace") as log:
                    sys.stderr.write("What quorvex printed:\n" + log.read())
            raise

    def walk_through(self):
        os.makedirs(SHOTS, exist_ok=True)
        site = os.path.join(self.home, "site")
        os.makedirs(site)
        with open(os.path.join(site, "index.html"), "wb") as page:
            page.write(INDEX_HTML)
        output = os.path.join(self.home, "almanac")
        project = os.path.join(self.home, "almanac.qvx")

        with open(self.log_path, "w") as log:
            self.program = subprocess.Popen([QUORVEX], env=self.session.env, stdout=log,
                                            stderr=log)
        window = self.session.find_window("^Quorvex$", size=WINDOW_SIZE)
        self.place = self.session.geometry(window)
        self.wait_still("the project page never stood still")

        # The project page takes the keyboard in its first field once shown.
        # New starts afresh and leaves it there.
        self.key("ctrl+n")
        for text in (site, os.path.join(site, "index.html"), TITLE, output):
            self.session.type(text)
            if text == TITLE:
                self.shot("focus-field.png")
            self.key("Tab")
        self.shot("focus-page-button.png")  # Preferences

        # Back through the fields to the side buttons: Help, Compile, Exit,
        # Save As, Save.
        self.key(*["shift+Tab"] * 6)
        self.shot("focus-compile-button.png")
        self.key(*["shift+Tab"] * 3)
        self.shot("focus-side-button.png")

        # On to the preferences button and through it; untick Allow Print by
        # its mnemonic and accept with Enter.
        self.key(*["Tab"] * 9)
        self.change_page("space", "Space on Preferences")
        self.shot("focus-check-box.png")  # the page's first control, Allow Find
        # Back past the side buttons to Set Passwords, the page's last one
        # that is enabled; the mnemonic then takes the keyboard to its box.
        self.key(*["shift+Tab"] * 6)
        self.shot("focus-plain-button.png")
        self.key("alt+p")
        self.change_page("Return", "Enter on the preferences page")

        # Save As, then the compile; the message that says what it wrote is
        # closed with Escape.
        self.key("ctrl+shift+s")
        dialog = self.session.find_window("^Save Project As")
        time.sleep(1.0)  # the dialog fills its folder view and takes the focus
        self.key("ctrl+a")
        self.session.type(project)
        self.key("Return")
        self.session.wait_gone(dialog)
        self.wait_for_file(project, "Ctrl+Shift+S")
        self.key("F5")
        self.session.close_with_key(self.wait_for_box("Information"), "Escape")
        self.wait_for_file(output, "F5")

        # Ctrl+Q ends the program; a question about unsaved changes is
        # answered No.
        time.sleep(1.0)
        self.key("ctrl+q")
        deadline = time.time() + 30
        while self.program.poll() is None and time.time() < deadline:
            for question in self.session.windows("^Warning$"):
                self.session.close_with_key(question, "alt+n")
            time.sleep(0.3)
        self.assertEqual(self.program.wait(timeout=10), 0)

        done = subprocess.run([QUORVEXC, "show", project, "--json"], env=self.session.env,
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        fields = json.loads(done.stdout)
        self.assertEqual((fields["web_dir"], fields["start_page"], fields["title"],
                          fields["output"]),
                         (site, os.path.join(site, "index.html"), TITLE, output))
        settings = {setting["name"]: setting["value"] for setting in fields["settings"]}
        self.assertEqual(settings.get("AllowPrint"), "0", done.stdout)
        self.assertTrue(os.access(output, os.X_OK), "the compiled program is not executable")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
