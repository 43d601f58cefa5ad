#!/usr/bin/env python3
"""The preferences pages of the real program in a real X server (Xvfb), used
as a person would with the mouse and the keyboard (xdotool).

Passwords: the project page is filled in, Allow Print is unchecked, one page
of the site gets a password through the password and add-password pages, the
project is saved with Save As and compiled. The saved project is read back
with quorvexc, and the compiled program, run as a server, must hold the
protected page back until its password is posted, while it serves the other
page as it is.

Installer, link buttons, icon and licence: the installer preferences are set
(package file, program directory, destination, a licence typed into the
licence editor and saved from its File menu), a link button is typed into the
grid, and an icon is fetched through the file dialog. The saved project and
the installation package the compile makes must hold all of them.

Screenshots of the preferences page, the password page with its entry, the
filled add-password page and the filled installer preferences page are left
in OUT_DIR.

Usage: prefs_window_test.py BIN_DIR OUT_DIR
  BIN_DIR  the built programs: quorvex, quorvexc and the support archive
  OUT_DIR  where the PNG files go (created when missing)
Needs Xvfb, xdotool, xwininfo and ImageMagick (import, convert).
"""
import http.cookiejar
import json
import os
import re
import select
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tools"))
from x11_session import Session  # noqa: E402
from window_places import (  # noqa: E402
    ABORT_BUTTON, ADD_BUTTON, ALLOW_PRINT_MARK, CLOSE_MARK, COMPILED_WEB_FIELD, COMPILE_BUTTON,
    OK_BUTTON, PAGE_AREA, PAGE_FIELD, PAGE_SIGNATURE, PASSWORD_FIELD, POINTER_REST,
    PREFERENCES_BUTTON, SAVE_AS_BUTTON, SETTLE, SET_PASSWORDS_BUTTON, STARTUP_PAGE_FIELD,
    TITLE_FIELD, WEB_DIRECTORY_FIELD, WINDOW_SIZE, centre, differing_share)

if len(sys.argv) != 3:
    sys.exit("usage: prefs_window_test.py BIN_DIR OUT_DIR")
BIN_DIR, SHOTS = (os.path.abspath(path) for path in sys.argv[1:])
QUORVEX = os.path.join(BIN_DIR, "quorvex")
QUORVEXC = os.path.join(BIN_DIR, "quorvexc")

DESKTOP = (0xE8, 0xE8, 0xE8)
# Places within the page area (left, top, width, height).
# The first two rows of the password page's list, below its caption bar.
FIRST_ROW = (11, 22, 386, 16)
SECOND_ROW = (11, 38, 386, 16)
# The preferences page's installer, icon and link controls.
INSTALL_FILE_MARK = (18, 7, 16, 17)
INSTALL_PREFS_BUTTON = (154, 4, 69, 23)
CUSTOM_ICON_MARK = (18, 110, 16, 17)
FETCH_ICON_BUTTON = (140, 108, 70, 23)
ICON_PICTURE = (333, 105, 32, 32)
PROVIDE_LINKS_MARK = (18, 211, 16, 17)
SET_BUTTONS_BUTTON = (150, 208, 69, 25)
# The installer preferences page.
SETUP_FILE_FIELD = (120, 16, 273, 22)
SHOW_LICENCE_MARK = (2, 136, 16, 17)
EDIT_LICENCE_BUTTON = (180, 132, 222, 25)
PROGRAM_DIR_FIELD = (179, 163, 223, 21)
DESTINATION_LIST = (180, 191, 224, 22)
# The link buttons page: the first row's caption cell, below the grid's
# caption bar and column titles.
FIRST_CAPTION_CELL = (4, 70, 90, 16)

TITLE = "Lighthouse Keepers"
PASSWORD = "Lamp#oil7"
WRONG_PASSWORD = "lamp#oil7"
INDEX_HTML = b"<html><body><p id=\"marker\">keepers-index</p></body></html>\n"
SECRET_HTML = b"<html><body><p id=\"marker\">keepers-secret-log</p></body></html>\n"
SECRET_MARKER = b"keepers-secret-log"
# What the viewer puts into every page of the site it serves.
AGENT_TAG = b'<script src="/qv/agent.js"></script>'

PROGRAM_DIR = "Harbour Rides"
DESTINATION = "Desktop"  # the item below the first, "Program Files" (shown as "Applications")
LINK_CAPTION = "Rides = fun"
LINK_TARGET = "https://example.org/rides?day=sat&km=40"
LICENCE = "Ride at your own risk = no refunds."


class PrefsWindowTest(unittest.TestCase):
    def setUp(self):
        for needed in (QUORVEX, QUORVEXC, os.path.join(BIN_DIR, "quorvex.dll")):
            if not os.path.isfile(needed):
                self.fail("%s is missing" % needed)
        self.temp = tempfile.TemporaryDirectory(prefix="quorvex-prefs-")
        self.home = self.temp.name
        self.session = Session(self.home, DESKTOP)
        self.log_path = os.path.join(self.home, "quorvex.log")
        self.program = None
        self.viewer = None
        self.place = None  # the main window's left, top, width and height

    def tearDown(self):
        for process in (self.viewer, self.program):
            if process is not None and process.poll() is None:
                process.kill()
                process.wait()
        if self.viewer is not None:
            self.viewer.stdout.close()
        self.session.close()
        self.temp.cleanup()

    # The window and its pages.

    def window_point(self, control):
        x, y = centre(control)
        return self.place[0] + x, self.place[1] + y

    def page_point(self, control, right_of_left=None):
        """The screen point in the middle of a control of the page area, or
        `right_of_left` pixels from its left edge (a field's chooser button
        lies at its right end)."""
        x, y = centre(control)
        if right_of_left is not None:
            x = control[0] + right_of_left
        return (self.place[0] + PAGE_AREA[0] + x, self.place[1] + PAGE_AREA[1] + y)

    def click(self, point):
        self.session.click(*point)
        self.session.run("xdotool", "mousemove", "--sync", *map(str, POINTER_REST))

    def pixels(self, area):
        """The RGB bytes of `area` (left, top, width, height within the
        page area) as the screen shows it now."""
        left, top, width, height = area
        return subprocess.run(
            ["import", "-window", "root", "-crop",
             "%dx%d+%d+%d" % (width, height, self.place[0] + PAGE_AREA[0] + left,
                              self.place[1] + PAGE_AREA[1] + top), "-depth", "8", "rgb:-"],
            env=self.session.env, check=True, capture_output=True).stdout

    def click_to_page(self, point, what):
        """Clicks a button that changes the page, and waits until another
        page shows and stands still: the transition has ended and the page
        control is back."""
        before = self.pixels(PAGE_SIGNATURE)
        self.click(point)
        time.sleep(SETTLE)
        deadline = time.time() + 90
        previous = self.pixels(PAGE_SIGNATURE)
        while True:
            time.sleep(0.25)
            now = self.pixels(PAGE_SIGNATURE)
            # A blinking text cursor is the only change a page at rest shows.
            if differing_share(now, previous) < 0.002 and differing_share(now, before) > 0.05:
                return
            if time.time() > deadline:
                self.fail("%s did not change the page" % what)
            previous = now

    def wait_still(self, what):
        """Waits until the page area stands still: a slow machine may still be
        running the page transition."""
        deadline = time.time() + 90
        previous = self.pixels(PAGE_SIGNATURE)
        while True:
            time.sleep(0.5)
            now = self.pixels(PAGE_SIGNATURE)
            if differing_share(now, previous) < 0.002:
                return
            if time.time() > deadline:
                self.fail("%s never stood still" % what)
            previous = now

    def wait_for_look(self, expected, what):
        """Waits until the page area looks like `expected` (a signature taken
        before) but for focus frames and a text cursor, which may change up to
        about 5 % of it (another page changes 40 % or more): on a busy machine
        the page transition may still be drawing when the page first stands
        still."""
        deadline = time.time() + 30
        while True:
            share = differing_share(self.pixels(PAGE_SIGNATURE), expected)
            if share < 0.1:
                return
            if time.time() > deadline:
                self.fail("%s (%.3f of the page differs)" % (what, share))
            time.sleep(0.25)

    def type_into(self, field, text):
        """Clicks into a field of the page, left of any chooser button, and
        types `text` in place of what it held."""
        self.click(self.page_point(field, right_of_left=60))
        self.session.run("xdotool", "key", "ctrl+a")
        self.session.type(text)

    def shot(self, name):
        """Saves the main window as it shows now into OUT_DIR."""
        screen = os.path.join(self.home, "screen.png")
        self.session.run("import", "-window", "root", screen)
        self.session.run("convert", screen, "-crop",
                         "%dx%d+%d+%d" % (WINDOW_SIZE + self.place[:2]), "+repage",
                         "-alpha", "off", "-strip", os.path.join(SHOTS, name))

    def wait_for_file(self, path, what, timeout=60):
        deadline = time.time() + timeout
        while not os.path.isfile(path):
            if time.time() > deadline or self.program.poll() is not None:
                self.fail("%s wrote no file at %s" % (what, path))
            time.sleep(0.2)

    def wait_for_box(self, title, what, timeout=300):
        """The box called `title` once it shows; fails at once when another
        box of the program's shows instead (its title names it, and the
        failure screenshot shows its text)."""
        deadline = time.time() + timeout
        while time.time() < deadline and self.program.poll() is None:
            for kind in (title, "Error", "Warning", "Confirm"):
                found = self.session.windows("^%s$" % kind)
                if found and kind == title:
                    return found[0]
                if found:
                    self.fail("%s showed a box \"%s\" instead of \"%s\"" % (what, kind, title))
            time.sleep(0.2)
        self.fail("%s showed no box \"%s\"" % (what, title))

    # The scenarios.

    def test_protected_page_set_in_the_window_is_protected_in_the_compiled_site(self):
        self.run_scenario(self.walk_through_passwords)

    def test_installer_links_icon_and_licence_set_in_the_window_reach_the_package(self):
        self.run_scenario(self.walk_through_installer_links_and_icon)

    def run_scenario(self, scenario):
        try:
            scenario()
        except BaseException:
            # What the screen showed when it went wrong, beside the shots.
            self.session.run("import", "-window", "root",
                             os.path.join(SHOTS, "prefs-window-failure-%s.png"
                                          % scenario.__name__), check=False)
            if os.path.exists(self.log_path):
                with open(self.log_path, errors="replace") as log:
                    sys.stderr.write("What quorvex printed:\n" + log.read())
            raise

    def start_with_site(self):
        """Makes the site, starts the program and fills in the project page.
        Returns the site's folder and the compiled program's path."""
        os.makedirs(SHOTS, exist_ok=True)
        site = os.path.join(self.home, "site")
        os.makedirs(site)
        for name, content in (("index.html", INDEX_HTML), ("secret.html", SECRET_HTML)):
            with open(os.path.join(site, name), "wb") as page:
                page.write(content)
        output = os.path.join(self.home, "keepers")

        with open(self.log_path, "w") as log:
            self.program = subprocess.Popen([QUORVEX], env=self.session.env, stdout=log,
                                            stderr=log)
        window = self.session.find_window("^Quorvex$", size=WINDOW_SIZE)
        self.session.run("xdotool", "mousemove", "--sync", *map(str, POINTER_REST))
        time.sleep(1.5)  # the splash goes, the first page transition ends
        self.place = self.session.geometry(window)
        self.wait_still("The project page")

        for field, text in ((WEB_DIRECTORY_FIELD, site),
                            (STARTUP_PAGE_FIELD, os.path.join(site, "index.html")),
                            (TITLE_FIELD, TITLE),
                            (COMPILED_WEB_FIELD, output)):
            self.type_into(field, text)
        return site, output

    def tick(self, mark, what):
        """Clicks a check box's square and checks that its look changed."""
        before = self.pixels(mark)
        self.click(self.page_point(mark))
        self.assertNotEqual(self.pixels(mark), before, "clicking %s did not change its box" % what)

    def choose_in_dialog(self, title, path):
        """Types `path` into the file dialog called `title` (its name field
        has the focus) and accepts it."""
        dialog = self.session.find_window(title)
        time.sleep(SETTLE)  # the dialog fills its folder view and takes the focus
        self.session.run("xdotool", "key", "ctrl+a")
        self.session.type(path)
        # Return goes where the keyboard is: to the name completer's list when
        # it shows, which closes with it, and on to the dialog.
        self.session.run("xdotool", "key", "Return")
        self.session.wait_gone(dialog)

    def save_as(self, project):
        self.click(self.window_point(SAVE_AS_BUTTON))
        self.choose_in_dialog("^Save Project As", project)
        self.wait_for_file(project, "Save As")

    def compile(self, output, project_page):
        """Compiles, closes the message at its end without testing the site,
        and goes back from the compile page to the project page."""
        self.click(self.window_point(COMPILE_BUTTON))
        self.session.close_with_key(self.wait_for_box("Information", "The compile"), "Escape")
        self.wait_for_file(output, "The compile")
        self.click(self.page_point(ABORT_BUTTON))
        self.wait_for_look(project_page,
                           "the window did not return to the project page after the compile")

    def walk_through_passwords(self):
        site, output = self.start_with_site()
        secret = os.path.join(site, "secret.html")
        project = os.path.join(self.home, "keepers.qvx")
        project_page = self.pixels(PAGE_SIGNATURE)
        self.click_to_page(self.page_point(PREFERENCES_BUTTON), "Preferences")

        # Preferences: Allow Print off, then the passwords.
        self.tick(ALLOW_PRINT_MARK, "Allow Print")
        self.shot("preferences-page.png")
        self.click_to_page(self.page_point(SET_PASSWORDS_BUTTON), "Set Passwords")
        empty_rows = self.pixels(FIRST_ROW), self.pixels(SECOND_ROW)
        self.click_to_page(self.page_point(ADD_BUTTON), "Add")

        self.type_into(PAGE_FIELD, secret)
        self.type_into(PASSWORD_FIELD, PASSWORD)
        self.shot("add-password-page.png")
        self.click_to_page(self.page_point(OK_BUTTON), "OK of the add-password page")
        self.assertGreater(differing_share(self.pixels(FIRST_ROW), empty_rows[0]), 0.02,
                           "the password page's list shows no entry")
        self.assertEqual(self.pixels(SECOND_ROW), empty_rows[1],
                         "the password page's list shows a second entry")
        self.shot("password-page.png")
        self.click_to_page(self.page_point(OK_BUTTON), "OK of the password page")
        self.click_to_page(self.page_point(OK_BUTTON), "OK of the preferences page")
        self.wait_for_look(project_page,
                           "OK of the preferences page did not return to the project page")

        self.save_as(project)
        self.check_project(project, site, secret, output)
        self.compile(output, project_page)
        self.check_compiled_site(output)
        self.close_program()

    def walk_through_installer_links_and_icon(self):
        _, output = self.start_with_site()
        project = os.path.join(self.home, "rides.qvx")
        setup_file = os.path.join(self.home, "rides-setup")
        icon_png = os.path.join(self.home, "wheel.png")
        self.session.run("convert", "-size", "48x48", "xc:#1e50c8", "-fill", "#f0c020",
                         "-draw", "circle 24,24 24,10", icon_png)
        project_page = self.pixels(PAGE_SIGNATURE)
        self.click_to_page(self.page_point(PREFERENCES_BUTTON), "Preferences")

        # The installer preferences, with a licence typed into the editor and
        # saved from its File menu.
        self.tick(INSTALL_FILE_MARK, "Create Installation File")
        self.click_to_page(self.page_point(INSTALL_PREFS_BUTTON), "Install Prefs")
        self.type_into(SETUP_FILE_FIELD, setup_file)
        self.type_into(PROGRAM_DIR_FIELD, PROGRAM_DIR)
        self.click(self.page_point(DESTINATION_LIST))
        time.sleep(SETTLE)  # the list opens
        self.session.run("xdotool", "key", "Down", "Return")
        self.tick(SHOW_LICENCE_MARK, "Display User Licence")
        self.click(self.page_point(EDIT_LICENCE_BUTTON))
        editor = self.session.find_window("^User Licence Agreement$")
        time.sleep(SETTLE)
        left, top, width, height = self.session.geometry(editor)
        self.click((left + width // 2, top + height // 2))
        self.session.run("xdotool", "key", "ctrl+a")
        self.session.type(LICENCE)
        for item in ("s", "e"):  # File > Save, then File > Exit
            self.session.run("xdotool", "key", "alt+f")
            time.sleep(0.5)
            self.session.run("xdotool", "key", item)
            time.sleep(0.5)
        self.session.wait_gone(editor)
        self.shot("setup-prefs-page-filled.png")
        self.click_to_page(self.page_point(OK_BUTTON), "OK of the installer preferences")

        # One link button, typed into the grid: Tab goes from its caption to
        # its link.
        self.tick(PROVIDE_LINKS_MARK, "Provide Link Buttons")
        self.click_to_page(self.page_point(SET_BUTTONS_BUTTON), "Set Buttons")
        self.click(self.page_point(FIRST_CAPTION_CELL))
        self.session.type(LINK_CAPTION)
        self.session.run("xdotool", "key", "Tab")
        self.session.type(LINK_TARGET)
        self.click_to_page(self.page_point(OK_BUTTON), "OK of the link buttons page")

        # The icon, fetched through the file dialog.
        self.tick(CUSTOM_ICON_MARK, "Use Custom Icon")
        default_icon = self.pixels(ICON_PICTURE)
        self.click(self.page_point(FETCH_ICON_BUTTON))
        self.choose_in_dialog("^Choose The Icon", icon_png)
        time.sleep(SETTLE)
        self.assertGreater(differing_share(self.pixels(ICON_PICTURE), default_icon), 0.3,
                           "the preferences page still shows the default icon")
        self.click_to_page(self.page_point(OK_BUTTON), "OK of the preferences page")
        self.wait_for_look(project_page,
                           "OK of the preferences page did not return to the project page")

        self.save_as(project)
        icon = self.check_installer_project(project, setup_file)
        self.compile(output, project_page)
        self.check_package(setup_file, icon)
        self.close_program()

    def check_project(self, project, site, secret, output):
        """The saved project as quorvexc shows it: the fields typed, Allow
        Print off, the other defaults kept, the page protected, and its
        password nowhere in what quorvexc prints."""
        shown = {}
        for form in ([], ["--json"]):
            done = subprocess.run([QUORVEXC, "show", project] + form, env=self.session.env,
                                  capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertNotIn(PASSWORD, done.stdout)
            shown[bool(form)] = done.stdout
        fields = json.loads(shown[True])
        self.assertEqual((fields["web_dir"], fields["start_page"], fields["title"],
                          fields["output"]),
                         (site, os.path.join(site, "index.html"), TITLE, output))
        settings = {setting["name"]: setting["value"] for setting in fields["settings"]}
        for name, value in (("AllowPrint", "0"), ("AllowFind", "1"), ("AllowSearch", "1"),
                            ("EncryptWholeSite", "0")):
            self.assertEqual(settings.get(name), value, "%s in %s" % (name, shown[True]))
        self.assertNotIn("WebPassword", settings)
        self.assertEqual(fields["protected_pages"], [secret])
        self.assertIn("  %s (password ***)" % secret, shown[False])

    def entry(self, archive, name):
        """The data of entry `name` of `archive`, as quorvexc reads it."""
        done = subprocess.run([QUORVEXC, "zip", "cat", archive, name], env=self.session.env,
                              capture_output=True)
        self.assertEqual(done.returncode, 0, "%s of %s: %s" % (name, archive, done.stderr))
        return done.stdout

    def check_installer_project(self, project, setup_file):
        """The saved project holds the installer settings, the link button,
        the licence text and a 32x32 icon. Returns the icon's bytes."""
        done = subprocess.run([QUORVEXC, "show", project, "--json"], env=self.session.env,
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        settings = {setting["name"]: setting["value"]
                    for setting in json.loads(done.stdout)["settings"]}
        for name, value in (("InstallFile", "1"), ("ProvideLinks", "1"), ("CustomIcon", "1"),
                            ("SetupExe", setup_file), ("ProgramDir", PROGRAM_DIR),
                            ("DestDir", DESTINATION), ("ShowLicence", "1")):
            self.assertEqual(settings.get(name), value, "%s in %s" % (name, done.stdout))
        self.assertEqual(self.entry(project, "LinksList").decode().splitlines(),
                         [LINK_CAPTION + "\t" + LINK_TARGET])
        self.assertEqual(self.entry(project, "deflic").decode().strip(), LICENCE)
        icon = self.entry(project, "Icon")
        icon_file = os.path.join(self.home, "project-icon.ico")
        with open(icon_file, "wb") as file:
            file.write(icon)
        self.assertEqual(self.session.run("identify", "-format", "%m %wx%h\n", icon_file).split(),
                         ["ICO", "32x32"])
        return icon

    def check_package(self, setup_file, icon):
        """The installation package holds what the installer page and the
        licence editor set, and the project's icon."""
        setup = self.entry(setup_file, "Setup").decode().splitlines()
        for line in ("DestDir=" + DESTINATION, "ProgramDir=" + PROGRAM_DIR, "ShowLicence=1"):
            self.assertIn(line, setup)
        self.assertEqual(self.entry(setup_file, "Licence").decode().strip(), LICENCE)
        self.assertEqual(self.entry(setup_file, "Icon"), icon)

    def check_compiled_site(self, output):
        """Runs the compiled program as a server and asks it for the pages as
        a browser would, with a cookie jar: the protected page shows a
        stand-in until its password is given to the viewer's prompt, the
        other page is served as it is."""
        env = dict(self.session.env, XDG_STATE_HOME=os.path.join(self.home, "viewer-state"))
        viewer_log = os.path.join(self.home, "viewer.log")
        with open(viewer_log, "wb") as log:
            self.viewer = subprocess.Popen([output, "--no-browser"], env=env,
                                           stdout=subprocess.PIPE, stderr=log)
        first_line = self.first_line(self.viewer)
        match = re.fullmatch(r"(http://127\.\d+\.\d+\.\d+:\d+)/\?token=[0-9a-fA-F]+", first_line)
        if match is None:
            with open(viewer_log, errors="replace") as log:
                self.fail("the compiled program printed no start URL but %r: %s"
                          % (first_line, log.read()))
        origin = match.group(1)
        browser = urllib.request.build_opener(
            urllib.request.HTTPCookieProcessor(http.cookiejar.CookieJar()))

        def fetch(url, form=None):
            data = urllib.parse.urlencode(form).encode() if form is not None else None
            request = urllib.request.Request(url, data=data, headers={"Origin": origin})
            try:
                with browser.open(request, timeout=30) as answer:
                    return answer.status, answer.read()
            except urllib.error.HTTPError as error:
                return error.code, error.read()

        def page(body):
            """A page of the site as served: with the viewer's agent, once."""
            self.assertEqual(body.count(AGENT_TAG), 1, body[:300])
            return body.replace(AGENT_TAG, b"")

        # The start URL swaps its token for the cookie; the toolbar page
        # carries the key the viewer's forms need.
        status, toolbar = fetch(first_line)
        self.assertEqual(status, 200)
        key = re.search(rb'<meta name="qv-key" content="([0-9a-f]+)">', toolbar).group(1).decode()
        # Pages come from the site's port, which /site/ on the viewer's leads to.
        status, body = fetch(origin + "/site/index.html")
        self.assertEqual((status, page(body)), (200, INDEX_HTML))

        status, body = fetch(origin + "/site/secret.html")
        self.assertEqual(status, 200)
        self.assertIn(b"qv-locked", body)
        self.assertNotIn(SECRET_MARKER, body)
        # A wrong password is refused (or, one time in 256, the page is taken
        # for damaged); either way the page stays back.
        unlock = origin + "/qv/unlock"
        form = {"qv-key": key, "path": "/site/secret.html"}
        status, body = fetch(unlock, dict(form, password=WRONG_PASSWORD))
        self.assertNotIn(SECRET_MARKER, body)
        self.assertIn(status, (403, 500), body[:300])
        status, address = fetch(unlock, dict(form, password=PASSWORD))
        self.assertEqual(status, 200, address)
        status, body = fetch(address.decode())
        self.assertEqual((status, page(body)), (200, SECRET_HTML))
        status, body = fetch(origin + "/site/secret.html")
        self.assertEqual((status, page(body)), (200, SECRET_HTML))

        self.viewer.send_signal(signal.SIGTERM)
        try:
            self.viewer.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.fail("the compiled program did not end after SIGTERM")

    @staticmethod
    def first_line(process, timeout=30):
        """The first line `process` writes to its standard output, or what
        it wrote by the time it ended or `timeout` seconds passed."""
        written = b""
        deadline = time.time() + timeout
        while b"\n" not in written:
            ready, _, _ = select.select([process.stdout], [], [], max(0, deadline - time.time()))
            if not ready:
                break
            chunk = os.read(process.stdout.fileno(), 4096)
            if not chunk:
                break
            written += chunk
        return written.split(b"\n")[0].decode(errors="replace").strip()

    def close_program(self):
        """Closes the window with its close mark, answering No to any
        question about unsaved changes, and checks the exit status."""
        self.click(self.window_point(CLOSE_MARK))
        deadline = time.time() + 30
        while self.program.poll() is None and time.time() < deadline:
            for question in self.session.windows("^Warning$"):
                self.session.close_with_key(question, "alt+n")
            time.sleep(0.3)
        try:
            status = self.program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.fail("quorvex did not end after its close mark")
        self.assertEqual(status, 0, "quorvex ended with status %d" % status)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
