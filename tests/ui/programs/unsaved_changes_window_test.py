#!/usr/bin/env python3
"""Nothing a user does in the real program is lost: its window in a real X
server (Xvfb), used with the mouse and the keyboard (xdotool).

- The close question has three answers: Escape and the box's close mark
  cancel the close, and so does a Save As cancelled after Yes.
- Edits on the preferences and password pages that no OK has applied are
  offered by Exit, Open and New: Yes applies and saves them, Cancel keeps
  the pages open, No drops them and shows Save and Save As again.
- Save As Default leaves the project's four fields, which Save then writes.
- Cancel of the preferences undoes Clear AVI.
- A number of days outside 1 to 36500 is refused by OK.

The saved projects are read back with quorvexc. Screenshots of the close
question and of the refused days are left in OUT_DIR.

Usage: unsaved_changes_window_test.py BIN_DIR ART_DIR OUT_DIR
  BIN_DIR  the built programs: quorvex, quorvexc and the support archive
  ART_DIR  the built art, whose def.avi serves as a project's own animation
  OUT_DIR  where the PNG files go (created when missing)
Needs Xvfb, xdotool, xwininfo and ImageMagick (import, convert).
"""
import json
import os
import shutil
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
    ADD_BUTTON, ALLOW_PRINT_MARK, CLOSE_MARK, COMPILED_WEB_FIELD, EXIT_BUTTON, NEW_BUTTON,
    OK_BUTTON, OPEN_BUTTON, PAGE_AREA, PAGE_FIELD, PAGE_SIGNATURE, PASSWORD_FIELD, POINTER_REST,
    PREFERENCES_BUTTON, SAVE_AS_BUTTON, SAVE_BUTTON, SETTLE, SET_PASSWORDS_BUTTON,
    STARTUP_PAGE_FIELD, TITLE_FIELD, WEB_DIRECTORY_FIELD, WINDOW_SIZE, centre, differing_share)

if len(sys.argv) != 4:
    sys.exit("usage: unsaved_changes_window_test.py BIN_DIR ART_DIR OUT_DIR")
BIN_DIR, ART_DIR, SHOTS = (os.path.abspath(path) for path in sys.argv[1:])
QUORVEX = os.path.join(BIN_DIR, "quorvex")
QUORVEXC = os.path.join(BIN_DIR, "quorvexc")

DESKTOP = (0xE8, 0xE8, 0xE8)
# How long a window that should stay open is watched.
STAYS = 1.5

# Places (left, top, width, height) in the window, then in the page area.
RAIL = (14, 8, 100, 160)  # Open, New, Save and Save As
TIMEOUT_MARK = (221, 27, 16, 17)
DAYS_FIELD = (360, 28, 43, 21)
CUSTOM_AVI_MARK = (18, 70, 16, 17)
FETCH_AVI_BUTTON = (141, 67, 70, 23)
CLEAR_AVI_BUTTON = (211, 67, 70, 23)
DEFAULT_BUTTON = (157, 245, 96, 30)
CANCEL_BUTTON = (334, 245, 68, 30)

QUESTION = "has changed and not been saved"
TITLE = "Tide Tables"
PASSWORD = "Lamp#oil7"


class UnsavedChangesWindowTest(unittest.TestCase):
    def setUp(self):
        for needed in (QUORVEX, QUORVEXC, os.path.join(BIN_DIR, "quorvex.dll"),
                       os.path.join(ART_DIR, "def.avi")):
            if not os.path.isfile(needed):
                self.fail("%s is missing" % needed)
        os.makedirs(SHOTS, exist_ok=True)
        self.temp = tempfile.TemporaryDirectory(prefix="quorvex-kept-")
        self.home = self.temp.name
        self.session = Session(self.home, DESKTOP)
        self.log_path = os.path.join(self.home, "quorvex.log")
        self.site = os.path.join(self.home, "site")
        os.makedirs(self.site)
        for name in ("index.html", "secret.html"):
            with open(os.path.join(self.site, name), "w") as page:
                page.write("<html><body>%s</body></html>\n" % name)
        self.project = os.path.join(self.home, "tides.qvx")
        self.output = os.path.join(self.home, "tides")
        self.program = None
        self.place = None

    def tearDown(self):
        if self.program is not None and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        self.session.close()
        self.temp.cleanup()

    # The window.

    def start(self, *arguments, program=QUORVEX):
        with open(self.log_path, "a") as log:
            self.program = subprocess.Popen([program] + list(arguments), env=self.session.env,
                                            stdout=log, stderr=log)
        window = self.session.find_window("^Quorvex$", size=WINDOW_SIZE)
        self.session.run("xdotool", "mousemove", "--sync", *map(str, POINTER_REST))
        time.sleep(1.5)  # the splash goes, the first page transition ends
        self.place = self.session.geometry(window)
        self.wait_still()

    def window_point(self, control):
        x, y = centre(control)
        return self.place[0] + x, self.place[1] + y

    def page_point(self, control, right_of_left=None):
        x, y = centre(control)
        if right_of_left is not None:
            x = control[0] + right_of_left
        return (self.place[0] + PAGE_AREA[0] + x, self.place[1] + PAGE_AREA[1] + y)

    def click(self, point):
        self.session.click(*point)
        self.session.run("xdotool", "mousemove", "--sync", *map(str, POINTER_REST))

    def grab(self, left, top, width, height):
        return subprocess.run(
            ["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, left, top),
             "-depth", "8", "rgb:-"], env=self.session.env, check=True,
            capture_output=True).stdout

    def pixels(self, area):
        """The RGB bytes of `area` of the page area as the screen shows it."""
        left, top, width, height = area
        return self.grab(self.place[0] + PAGE_AREA[0] + left, self.place[1] + PAGE_AREA[1] + top,
                         width, height)

    def rail(self):
        """The RGB bytes of the Open, New, Save and Save As buttons."""
        return self.grab(self.place[0] + RAIL[0], self.place[1] + RAIL[1], RAIL[2], RAIL[3])

    def wait_still(self):
        deadline = time.time() + 90
        previous = self.pixels(PAGE_SIGNATURE)
        while True:
            time.sleep(0.5)
            now = self.pixels(PAGE_SIGNATURE)
            if differing_share(now, previous) < 0.002:
                return now
            if time.time() > deadline:
                self.fail("the page never stood still")
            previous = now

    def click_to_page(self, point, what):
        """Clicks a button that changes the page and waits until another page
        shows and stands still."""
        before = self.pixels(PAGE_SIGNATURE)
        self.click(point)
        time.sleep(SETTLE)
        deadline = time.time() + 90
        previous = self.pixels(PAGE_SIGNATURE)
        while True:
            time.sleep(0.25)
            now = self.pixels(PAGE_SIGNATURE)
            if differing_share(now, previous) < 0.002 and differing_share(now, before) > 0.05:
                return
            if time.time() > deadline:
                self.fail("%s did not change the page" % what)
            previous = now

    def assert_page(self, expected, what):
        """The page area looks like `expected` (taken before) but for a focus
        frame or a text cursor."""
        deadline = time.time() + 30
        while True:
            share = differing_share(self.pixels(PAGE_SIGNATURE), expected)
            if share < 0.1:
                return
            if time.time() > deadline:
                self.fail("%s (%.3f of the page differs)" % (what, share))
            time.sleep(0.25)

    def type_into(self, field, text):
        self.click(self.page_point(field, right_of_left=60))
        self.session.run("xdotool", "key", "ctrl+a")
        self.session.type(text)

    def tick(self, mark):
        self.click(self.page_point(mark))

    def fill_project_page(self):
        for field, text in ((WEB_DIRECTORY_FIELD, self.site),
                            (STARTUP_PAGE_FIELD, os.path.join(self.site, "index.html")),
                            (TITLE_FIELD, TITLE),
                            (COMPILED_WEB_FIELD, self.output)):
            self.type_into(field, text)

    def choose_in_dialog(self, title, path):
        """Types `path` into the file dialog called `title` and accepts it."""
        dialog = self.session.find_window(title)
        time.sleep(SETTLE)  # the dialog fills its folder view and takes the focus
        self.session.run("xdotool", "key", "ctrl+a")
        self.session.type(path)
        self.session.run("xdotool", "key", "Return")
        self.session.wait_gone(dialog)

    def wait_for_file(self, path, what, timeout=60):
        deadline = time.time() + timeout
        while not os.path.isfile(path):
            if time.time() > deadline or self.program.poll() is not None:
                self.fail("%s wrote no file at %s" % (what, path))
            time.sleep(0.2)

    def save_as_project(self):
        self.click(self.window_point(SAVE_AS_BUTTON))
        self.choose_in_dialog("^Save Project As", self.project)
        self.wait_for_file(self.project, "Save As")

    def box(self, title, what, timeout=60):
        """The box called `title` once it shows; fails when the program ends
        or another box shows instead."""
        deadline = time.time() + timeout
        while time.time() < deadline and self.program.poll() is None:
            for kind in (title, "Error", "Warning", "Information"):
                found = self.session.windows("^%s$" % kind)
                if found and kind == title:
                    time.sleep(0.3)  # the box takes the keyboard
                    return found[0]
                if found:
                    self.fail("%s showed a box \"%s\" instead of \"%s\"" % (what, kind, title))
            time.sleep(0.2)
        self.fail("%s showed no box \"%s\"" % (what, title))

    def no_box(self, title):
        self.assertEqual(self.session.windows("^%s$" % title), [], "a box %s shows" % title)

    def assert_running(self, what):
        time.sleep(STAYS)
        self.assertIsNone(self.program.poll(), "%s ended the program" % what)
        self.assertTrue(self.session.windows("^Quorvex$"), "%s closed the window" % what)

    def assert_ended(self, what):
        try:
            status = self.program.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.fail("%s did not end the program" % what)
        self.assertEqual(status, 0, "quorvex ended with status %d" % status)

    def screen_shot(self, name):
        self.session.run("import", "-window", "root", os.path.join(SHOTS, name))

    def exit_answering_no(self):
        self.click(self.window_point(EXIT_BUTTON))
        deadline = time.time() + 30
        while self.program.poll() is None and time.time() < deadline:
            for question in self.session.windows("^Warning$"):
                self.session.close_with_key(question, "alt+n")
            time.sleep(0.3)
        self.assert_ended("Exit")

    # What quorvexc reads from the saved project.

    def shown(self):
        done = subprocess.run([QUORVEXC, "show", self.project, "--json"], env=self.session.env,
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        return json.loads(done.stdout)

    def setting(self, name):
        settings = {setting["name"]: setting["value"] for setting in self.shown()["settings"]}
        return settings.get(name)

    def has_own_animation(self):
        return subprocess.run([QUORVEXC, "zip", "cat", self.project, "def.avi"],
                              env=self.session.env, capture_output=True).returncode == 0

    # The scenarios.

    def test_the_close_question_has_three_answers_and_escape_cancels(self):
        self.start()
        self.type_into(TITLE_FIELD, TITLE)

        # The close mark asks; Escape cancels the close.
        self.click(self.window_point(CLOSE_MARK))
        question = self.box("Warning", "The close mark")
        self.screen_shot("close-question.png")
        self.session.close_with_key(question, "Escape")
        self.assert_running("Escape in the close question")

        # Exit asks; the box's own close mark cancels too.
        self.click(self.window_point(EXIT_BUTTON))
        self.session.close_with_mark(self.box("Warning", "Exit"))
        self.assert_running("the close mark of the close question")

        # Yes with a cancelled Save As keeps the window and its changes.
        self.click(self.window_point(EXIT_BUTTON))
        self.session.close_with_key(self.box("Warning", "Exit"), "alt+y")
        dialog = self.session.find_window("^Save Project As")
        time.sleep(SETTLE)
        self.session.close_with_key(dialog, "Escape")
        self.assert_running("a Save As cancelled after Yes")

        # Yes with Save As done saves and closes.
        self.click(self.window_point(EXIT_BUTTON))
        self.session.close_with_key(self.box("Warning", "Exit"), "alt+y")
        self.choose_in_dialog("^Save Project As", self.project)
        self.assert_ended("Yes and Save As")
        self.assertEqual(self.shown()["title"], TITLE)

    def test_exit_offers_the_preferences_edits(self):
        self.start()
        self.fill_project_page()
        self.save_as_project()
        self.click_to_page(self.page_point(PREFERENCES_BUTTON), "Preferences")
        self.tick(ALLOW_PRINT_MARK)
        self.click(self.window_point(EXIT_BUTTON))
        self.session.close_with_key(self.box("Warning", "Exit from the preferences"), "alt+y")
        self.assert_ended("Yes to the close question")
        self.assertEqual(self.setting("AllowPrint"), "0")

    def test_open_offers_a_page_password_accepted_on_the_password_page(self):
        self.start()
        self.fill_project_page()
        self.save_as_project()
        self.click_to_page(self.page_point(PREFERENCES_BUTTON), "Preferences")
        self.click_to_page(self.page_point(SET_PASSWORDS_BUTTON), "Set Passwords")
        self.click_to_page(self.page_point(ADD_BUTTON), "Add")
        secret = os.path.join(self.site, "secret.html")
        self.type_into(PAGE_FIELD, secret)
        self.type_into(PASSWORD_FIELD, PASSWORD)
        self.click_to_page(self.page_point(OK_BUTTON), "OK of the add-password page")
        self.click_to_page(self.page_point(OK_BUTTON), "OK of the password page")

        # Open asks once a project is chosen; Yes applies the page's edits,
        # saves them, and opens the project chosen.
        self.click(self.window_point(OPEN_BUTTON))
        self.choose_in_dialog("^Open A Project File", self.project)
        self.session.close_with_key(self.box("Warning", "Open from the preferences"), "alt+y")
        self.assert_running("Open")
        self.assertEqual(self.shown()["protected_pages"], [secret])
        self.exit_answering_no()

    def test_new_offers_the_preferences_edits_and_cancel_keeps_them(self):
        self.start()
        self.fill_project_page()
        self.save_as_project()
        project_rail = self.rail()
        self.click_to_page(self.page_point(PREFERENCES_BUTTON), "Preferences")
        preferences = self.wait_still()
        self.tick(ALLOW_PRINT_MARK)

        # Cancel keeps the preferences page with its edit.
        self.click(self.window_point(NEW_BUTTON))
        self.session.close_with_key(self.box("Warning", "New from the preferences"), "Escape")
        self.assert_running("Cancel of New")
        self.assertGreater(differing_share(self.rail(), project_rail), 0.05,
                           "Save and Save As show while the preferences are open")

        # No drops it: the new project shows the project page with Save and
        # Save As, and the file keeps what it had.
        self.click(self.window_point(NEW_BUTTON))
        self.session.close_with_key(self.box("Warning", "New from the preferences"), "alt+n")
        time.sleep(SETTLE)
        self.wait_still()
        self.assertGreater(differing_share(self.pixels(PAGE_SIGNATURE), preferences), 0.05,
                           "New left the preferences page")
        self.assertLess(differing_share(self.rail(), project_rail), 0.02,
                        "Save and Save As do not show after New")
        self.assertEqual(self.setting("AllowPrint"), "1")
        self.exit_answering_no()

    def test_save_as_default_then_save_keeps_the_four_fields(self):
        # A program in a build tree keeps its defaults file beside itself:
        # a copy of it writes the file where nothing else looks.
        programs = os.path.join(self.home, "bin")
        os.makedirs(programs)
        for name in ("quorvex", "quorvex.dll"):
            shutil.copy2(os.path.join(BIN_DIR, name), programs)
        self.start(program=os.path.join(programs, "quorvex"))
        self.fill_project_page()
        self.save_as_project()
        self.click_to_page(self.page_point(PREFERENCES_BUTTON), "Preferences")
        self.click(self.page_point(DEFAULT_BUTTON))
        self.click_to_page(self.page_point(CANCEL_BUTTON), "Cancel of the preferences")
        os.remove(self.project)
        self.click(self.window_point(SAVE_BUTTON))
        self.wait_for_file(self.project, "Save")
        fields = self.shown()
        self.assertEqual((fields["web_dir"], fields["start_page"], fields["title"],
                          fields["output"]),
                         (self.site, os.path.join(self.site, "index.html"), TITLE, self.output))
        self.exit_answering_no()
        self.assertTrue(os.path.isfile(os.path.join(programs, "quorvex.def")),
                        "Save As Default wrote no defaults file")

    def test_cancel_after_clear_avi_keeps_the_animation(self):
        self.start()
        self.fill_project_page()
        self.click_to_page(self.page_point(PREFERENCES_BUTTON), "Preferences")
        self.tick(CUSTOM_AVI_MARK)
        self.click(self.page_point(FETCH_AVI_BUTTON))
        self.choose_in_dialog("^Choose The AVI", os.path.join(ART_DIR, "def.avi"))
        self.click_to_page(self.page_point(OK_BUTTON), "OK of the preferences")
        self.save_as_project()
        self.assertTrue(self.has_own_animation(), "Save As stored no animation")

        self.click_to_page(self.page_point(PREFERENCES_BUTTON), "Preferences")
        self.click(self.page_point(CLEAR_AVI_BUTTON))
        self.click_to_page(self.page_point(CANCEL_BUTTON), "Cancel of the preferences")
        os.remove(self.project)
        self.click(self.window_point(SAVE_BUTTON))
        self.wait_for_file(self.project, "Save")
        self.assertTrue(self.has_own_animation(), "Cancel did not undo Clear AVI")
        self.exit_answering_no()

    def test_ok_refuses_days_outside_their_range(self):
        self.start()
        self.fill_project_page()
        self.save_as_project()
        self.click_to_page(self.page_point(PREFERENCES_BUTTON), "Preferences")
        preferences = self.wait_still()
        self.tick(TIMEOUT_MARK)
        self.click(self.page_point(DAYS_FIELD, right_of_left=10))
        self.session.run("xdotool", "key", "ctrl+a")
        self.session.type("0")
        self.click(self.page_point(OK_BUTTON))
        refusal = self.box("Error", "OK with 0 days")
        self.screen_shot("days-refused.png")
        self.session.close_with_key(refusal, "Return")
        self.assert_page(preferences, "the refusal left the preferences page")
        self.no_box("Warning")
        self.exit_answering_no()
        self.assertNotEqual(self.setting("Days"), "0")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
