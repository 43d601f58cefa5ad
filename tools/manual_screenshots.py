#!/usr/bin/env python3
"""Takes the screenshots of the manual (docs/Manual.html) from the real
desktop program in a private X server (Xvfb), driving it with the mouse and
the keyboard through xdotool and capturing the screen with ImageMagick:

  main-window.png        the main window as it starts, with an empty project
  project-filled.png     the project page filled in for the example site
  compile-page.png       the compile page while a compile runs
  prefs-page.png         the preferences page as it opens for that project
  setup-prefs-page.png   the installer preferences page, partly filled in
  licence-editor.png     the licence text editor over the main window, its
                         File menu open
  link-page.png          the link buttons page with two buttons filled in
  add-password-page.png  the add-password page with a page and a password
  password-page.png      the password page listing that page
  remembered-passwords.png
                         the add-password page again, its drop-down of the
                         passwords accepted before open
  unsaved-question.png   the question that New asks about unsaved changes
  about-box.png          the about box over the main window

On the way the project is saved with Save As and compiled; the preferences
are then visited and cancelled, so the project stays as it was saved, and
its title is changed before New. The program runs with its own home,
configuration, state, runtime and temporary directories inside one
directory, so it finds no placement file, no defaults file and no earlier
project; the site it compiles is a copy of examples/site there. A file of
random bytes makes that copy large, so that the compile lasts long enough
to be seen. So that the pictures show nothing of the machine that takes
them, that directory is /home/ann in a user and mount namespace of its own
(unshare), and the program sees the kernel of a Debian 12 system
(tools/fixed_uname.c, loaded with LD_PRELOAD).

Usage: tools/manual_screenshots.py BIN_DIR OUT_DIR
  BIN_DIR  the built programs: quorvex and its support archive quorvex.dll
  OUT_DIR  where the PNG files go (created when missing)
Needs Xvfb, xdotool, xwininfo, ImageMagick (import, convert), unshare and a C compiler.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from x11_session import Session

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXAMPLE_SITE = os.path.join(SOURCE_DIR, "examples", "site")
# The home the pictures show: a user's, not this machine's.
NEUTRAL_HOME = "/home/ann"

DESKTOP = (0xE8, 0xE8, 0xE8)  # light grey around the window's shape
BOX_FRAME = "#5a5a5a"  # the line drawn around a dialog in a shot
WINDOW_SIZE = (602, 400)
ABOUT_SIZE = (342, 258)
# Where the screen's pointer rests for a shot: on the desktop, so no control
# shows its hint balloon.
POINTER_REST = (5, 5)

# Places within the main window (left, top, width, height).
PAGE_AREA = (151, 82)
NEW_BUTTON = (14, 48, 100, 39)
SAVE_AS_BUTTON = (14, 128, 100, 39)
COMPILE_BUTTON = (89, 271, 39, 59)
CLOSE_MARK = (566, 50, 19, 20)
ABOUT_SPOT = (144, 52, 73, 17)
# The project page's fields, within the page (left, top, width, height).
WEB_DIRECTORY_FIELD = (120, 67, 273, 22)
STARTUP_PAGE_FIELD = (121, 99, 273, 22)
TITLE_FIELD = (120, 130, 273, 21)
COMPILED_WEB_FIELD = (120, 163, 273, 22)
PREFS_BUTTON = (156, 219, 98, 35)
# The compile page's button: Abort while a compile runs, Back once it is done.
BACK_BUTTON = (160, 222, 98, 35)
# The preferences page's controls, within the page.
INSTALL_FILE_BOX = (18, 7, 132, 17)
INSTALL_PREFS_BUTTON = (154, 4, 69, 23)
PROVIDE_LINKS_BOX = (18, 211, 123, 17)
SET_BUTTONS_BUTTON = (150, 208, 69, 25)
SET_PASSWORDS_BUTTON = (306, 208, 94, 25)
PAGE_CANCEL_BUTTON = (334, 245, 68, 30)  # Cancel, at one place on every page
PAGE_OK_BUTTON = (7, 245, 68, 30)  # OK, likewise
# The installer preferences page and the licence editor.
SETUP_FILE_FIELD = (120, 16, 273, 22)
SHOW_LICENCE_BOX = (2, 136, 132, 17)
EDIT_LICENCE_BUTTON = (180, 132, 222, 25)
PROGRAM_DIR_FIELD = (179, 163, 223, 21)
LICENCE_EDITOR_SIZE = (496, 408)
LICENCE_FILE_MENU = (18, 9)  # the editor's File menu, within its window
# The link buttons page: the first cell under the grid's header row.
FIRST_LINK_CELL = (1 + 10, 34 + 20 + 2, 80, 16)
# The password pages.
ADD_BUTTON = (11, 168, 85, 30)
ENCRYPT_PAGE_FIELD = (122, 107, 273, 22)
PASSWORD_FIELD = (121, 139, 274, 21)
PASSWORD_ARROW = (121 + 274 - 18, 139, 18, 21)  # opens the drop-down

TITLE = "Harbour Lane Cycles"
PROGRAM_DIRECTORY = "Harbour Lane Cycles"
# The link buttons typed in: (caption, target) per row.
LINK_BUTTONS = (("Opening hours", "about.html"),
                ("Club rides", "https://example.org/harbour-lane/rides"))
PROTECTED_PAGE = os.path.join("club", "routes.html")
# Typed into the password field, which shows it masked.
PAGE_PASSWORD = "Spokes&Chains42"
CHANGED_TITLE = "Harbour Lane Cycles Club"
# The large file that keeps the compile busy, and its size.
LARGE_FILE = os.path.join("downloads", "workshop-tour.bin")
LARGE_FILE_BYTES = 200 * 1024 * 1024
# The compile page is captured once this share of the large file is in the
# compile's working archive (random bytes do not shrink).
COMPILE_SHOT_SHARE = 0.4
# A page transition lasts half a second; hints come 200 ms after the pointer
# rests on a control.
SETTLE = 1.0


class ManualSession(Session):
    """The session with the shots of the manual."""

    def __init__(self, home):
        super().__init__(home, DESKTOP)
        self.shots_taken = os.path.join(home, "screens")
        os.makedirs(self.shots_taken)

    def rest_pointer(self):
        """Moves the pointer onto the desktop and waits for hints and
        transitions to end."""
        self.run("xdotool", "mousemove", "--sync", *map(str, POINTER_REST))
        time.sleep(SETTLE)

    def shot(self, path, area, box=None):
        """Saves the part `area` (left, top, width, height) of the screen.
        A `box` (a dialog's place) gets a thin frame around it: without a
        window manager nothing else marks where it ends."""
        screen = os.path.join(self.shots_taken, os.path.basename(path))
        self.run("import", "-window", "root", screen)
        frame = []
        if box is not None:
            frame = ["+antialias", "-fill", "none", "-stroke", BOX_FRAME, "-draw",
                     "rectangle %d,%d %d,%d" % (box[0] - 1, box[1] - 1, box[0] + box[2],
                                                box[1] + box[3])]
        left, top, width, height = area
        self.run("convert", screen, *frame, "-crop",
                 "%dx%d+%d+%d" % (width, height, left, top), "+repage", "-alpha", "off",
                 "-strip", path)
        print("wrote", path)


def centre(window_place, control):
    """The screen point in the middle of `control` (left, top, width,
    height within the window at `window_place`)."""
    return (window_place[0] + control[0] + control[2] // 2,
            window_place[1] + control[1] + control[3] // 2)


def field_point(window_place, field):
    """A screen point inside a field of the page area, left of its chooser
    button."""
    return (window_place[0] + PAGE_AREA[0] + field[0] + 60,
            window_place[1] + PAGE_AREA[1] + field[1] + field[3] // 2)


def page_point(window_place, control):
    """The screen point in the middle of a control of the page area."""
    return centre((window_place[0] + PAGE_AREA[0], window_place[1] + PAGE_AREA[1]), control)


def box_point(window_place, box):
    """The screen point on the square of a check box of the page area."""
    return (window_place[0] + PAGE_AREA[0] + box[0] + 7,
            window_place[1] + PAGE_AREA[1] + box[1] + box[3] // 2)


def bounding(*areas):
    """The smallest area holding all `areas`."""
    left = min(a[0] for a in areas)
    top = min(a[1] for a in areas)
    right = max(a[0] + a[2] for a in areas)
    bottom = max(a[1] + a[3] for a in areas)
    return (left, top, right - left, bottom - top)


def largest_file(directory):
    """The size of the largest file in `directory` and its folders: the
    compile's working archive, while a compile runs."""
    sizes = [0]
    for folder, _, files in os.walk(directory):
        for name in files:
            try:
                sizes.append(os.path.getsize(os.path.join(folder, name)))
            except OSError:
                pass  # removed while it was looked at
    return max(sizes)


def make_site(home, example):
    """A copy of the `example` site with one large file of random bytes in it."""
    site = os.path.join(home, "site")
    shutil.copytree(example, site)
    large = os.path.join(site, LARGE_FILE)
    os.makedirs(os.path.dirname(large))
    block = 4 * 1024 * 1024
    with open(large, "wb") as out:
        for _ in range(LARGE_FILE_BYTES // block):
            out.write(os.urandom(block))
    return site


class Walk:
    """One run of the program, from its start to its close, with the shots
    taken on the way."""

    def __init__(self, session, program, window, out_dir):
        self.session = session
        self.program = program
        self.place = session.geometry(window)
        self.out_dir = out_dir

    def shot(self, name, box=None):
        """The main window, with `box` (a dialog's window) over it."""
        area = self.place
        box_place = None
        if box is not None:
            box_place = self.session.geometry(box)
            # One pixel more on each side holds the frame drawn around it.
            area = bounding(area, (box_place[0] - 1, box_place[1] - 1, box_place[2] + 2,
                                   box_place[3] + 2))
        self.session.rest_pointer()
        self.session.shot(os.path.join(self.out_dir, name), area, box_place)

    def fill_project_page(self, site, output):
        for field, text in ((WEB_DIRECTORY_FIELD, site),
                            (STARTUP_PAGE_FIELD, os.path.join(site, "index.html")),
                            (TITLE_FIELD, TITLE),
                            (COMPILED_WEB_FIELD, output)):
            self.session.click(*field_point(self.place, field))
            self.session.type(text)

    def save_as(self, project):
        self.session.click(*centre(self.place, SAVE_AS_BUTTON))
        dialog = self.session.find_window("^Save Project As")
        # The file name field has the focus, holding "Untitled".
        self.session.run("xdotool", "key", "ctrl+a")
        self.session.type(project)
        self.session.close_with_key(dialog, "Return")
        if not os.path.isfile(project):
            raise RuntimeError("Save As wrote no project file at " + project)

    def compile(self, output):
        """Compiles, captures the compile page while the large file goes into
        the program, closes the message at its end without testing the site
        and goes back to the project page."""
        self.session.click(*centre(self.place, COMPILE_BUTTON))
        self.session.run("xdotool", "mousemove", "--sync", *map(str, POINTER_REST))
        deadline = time.time() + 300
        while largest_file(self.session.env["TMPDIR"]) < LARGE_FILE_BYTES * COMPILE_SHOT_SHARE:
            if time.time() > deadline or self.program.poll() is not None:
                raise RuntimeError("the compile did not get to the large file")
            time.sleep(0.1)
        if self.session.windows("^Information$") or os.path.exists(output):
            raise RuntimeError("the compile ended before its page was captured")
        self.session.shot(os.path.join(self.out_dir, "compile-page.png"), self.place)
        # "Compilation completed successfully." and what was written.
        question = self.session.find_window("^Information$", timeout=600)
        self.session.close_with_key(question, "Escape")
        if not os.path.isfile(output):
            raise RuntimeError("the compile wrote no program at " + output)
        self.press(BACK_BUTTON)

    def press(self, control):
        """Clicks a button of the page area and waits for the page it shows."""
        self.session.click(*page_point(self.place, control))
        time.sleep(SETTLE)

    def type_into(self, field, text):
        self.session.click(*field_point(self.place, field))
        self.session.type(text)

    def preferences(self, site, home):
        """Opens the preferences, visits the installer preferences with the
        licence editor, the link buttons page and the password pages, taking
        a shot of each, and cancels every page on the way back: the project
        keeps what was saved."""
        self.press(PREFS_BUTTON)
        self.shot("prefs-page.png")
        self.setup_prefs(home)
        self.link_buttons()
        self.passwords(site)
        self.press(PAGE_CANCEL_BUTTON)

    def setup_prefs(self, home):
        """Creating an installation file enables Install Prefs; on its page
        Display User Licence enables the licence editor."""
        self.session.click(*box_point(self.place, INSTALL_FILE_BOX))
        self.press(INSTALL_PREFS_BUTTON)
        self.type_into(SETUP_FILE_FIELD, os.path.join(home, "harbour-lane-setup"))
        self.type_into(PROGRAM_DIR_FIELD, PROGRAM_DIRECTORY)
        self.session.click(*box_point(self.place, SHOW_LICENCE_BOX))
        self.shot("setup-prefs-page.png")
        self.session.click(*page_point(self.place, EDIT_LICENCE_BUTTON))
        editor = self.session.find_window("^User Licence Agreement$", size=LICENCE_EDITOR_SIZE)
        editor_place = self.session.geometry(editor)
        self.session.click(editor_place[0] + LICENCE_FILE_MENU[0],
                           editor_place[1] + LICENCE_FILE_MENU[1])
        self.shot("licence-editor.png", editor)
        self.session.run("xdotool", "key", "e")  # the menu's Exit
        self.session.wait_gone(editor)
        self.press(PAGE_CANCEL_BUTTON)

    def link_buttons(self):
        """Tab moves from a caption to its target and on to the next row."""
        self.session.click(*box_point(self.place, PROVIDE_LINKS_BOX))
        self.press(SET_BUTTONS_BUTTON)
        self.session.click(*page_point(self.place, FIRST_LINK_CELL))
        for caption, target in LINK_BUTTONS:
            for text in (caption, target):
                self.session.type(text)
                self.session.run("xdotool", "key", "Tab")
        self.shot("link-page.png")
        self.press(PAGE_CANCEL_BUTTON)

    def passwords(self, site):
        """Adds a page with its password, opens the add-password page once
        more to show the remembered password, then cancels both pages."""
        self.press(SET_PASSWORDS_BUTTON)
        self.press(ADD_BUTTON)
        self.type_into(ENCRYPT_PAGE_FIELD, os.path.join(site, PROTECTED_PAGE))
        self.type_into(PASSWORD_FIELD, PAGE_PASSWORD)
        self.shot("add-password-page.png")
        self.press(PAGE_OK_BUTTON)
        self.shot("password-page.png")
        self.press(ADD_BUTTON)
        self.session.click(*page_point(self.place, PASSWORD_ARROW))
        self.shot("remembered-passwords.png")
        self.session.run("xdotool", "key", "Escape")
        self.press(PAGE_CANCEL_BUTTON)
        self.press(PAGE_CANCEL_BUTTON)

    def change_title_and_start_new(self):
        """Types a new title, clicks New, captures the question about the
        unsaved change and answers No."""
        self.session.click(*field_point(self.place, TITLE_FIELD))
        self.session.run("xdotool", "key", "ctrl+a")
        self.session.type(CHANGED_TITLE)
        self.session.click(*centre(self.place, NEW_BUTTON))
        question = self.session.find_window("^Warning$")
        self.shot("unsaved-question.png", question)
        self.session.close_with_key(question, "alt+n")
        time.sleep(SETTLE)

    def about_box(self):
        self.session.click(self.place[0] + ABOUT_SPOT[0] + 36, self.place[1] + ABOUT_SPOT[1] + 8)
        about = self.session.find_window("^Quorvex$", size=ABOUT_SIZE)
        self.shot("about-box.png", about)
        self.session.close_with_key(about, "Escape")

    def close(self):
        """Closes the program with the close mark, answering No to any
        question about unsaved changes (the new project keeps the changed
        mark when there is no defaults file), and checks its exit status."""
        self.session.click(*centre(self.place, CLOSE_MARK))
        deadline = time.time() + 30
        while self.program.poll() is None and time.time() < deadline:
            for question in self.session.windows("^Warning$"):
                self.session.close_with_key(question, "alt+n")
            time.sleep(0.3)
        if self.program.wait(timeout=10) != 0:
            raise RuntimeError("quorvex ended with status %d" % self.program.returncode)


def take_shots(session, quorvex, out_dir, home, site, uname_shim):
    env = dict(session.env, LD_PRELOAD=uname_shim)
    with open(os.path.join(home, "quorvex.log"), "w") as log:
        program = subprocess.Popen([quorvex], env=env, stdout=log, stderr=log)
    try:
        window = session.find_window("^Quorvex$", size=WINDOW_SIZE)
        time.sleep(1.5)  # the splash goes, the first page transition ends
        walk = Walk(session, program, window, out_dir)
        walk.shot("main-window.png")
        output = os.path.join(home, "harbour-lane")
        walk.fill_project_page(site, output)
        walk.shot("project-filled.png")
        walk.save_as(os.path.join(home, "harbour-lane.qvx"))
        walk.compile(output)
        walk.preferences(site, home)
        walk.change_title_and_start_new()
        walk.about_box()
        walk.close()
    except Exception:
        with open(os.path.join(home, "quorvex.log")) as log:
            sys.stderr.write("What quorvex printed:\n" + log.read())
        raise
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


def take_shots_inside(stage):
    """The walk, in a mount namespace of its own whose /home is empty: the
    program's home is /home/ann, so the paths in the pictures are those of a
    user's home and none of this machine's."""
    subprocess.run(["mount", "-t", "tmpfs", "tmpfs", "/home"], check=True)
    home = NEUTRAL_HOME
    os.makedirs(home)
    site = make_site(home, os.path.join(stage, "example"))
    session = ManualSession(home)
    try:
        take_shots(session, os.path.join(stage, "bin", "quorvex"), os.path.join(stage, "shots"),
                   home, site, os.path.join(stage, "fixed_uname.so"))
    finally:
        session.close()


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--inside":
        take_shots_inside(sys.argv[2])
        return
    if len(sys.argv) != 3:
        sys.exit("usage: manual_screenshots.py BIN_DIR OUT_DIR")
    bin_dir, out_dir = (os.path.abspath(path) for path in sys.argv[1:])
    quorvex = os.path.join(bin_dir, "quorvex")
    for needed in (quorvex, os.path.join(bin_dir, "quorvex.dll")):
        if not os.path.isfile(needed):
            sys.exit("manual_screenshots: %s is missing" % needed)
    for tool in ("Xvfb", "xdotool", "xwininfo", "import", "convert", "unshare", "cc"):
        if shutil.which(tool) is None:
            sys.exit("manual_screenshots: %s is not installed" % tool)
    os.makedirs(out_dir, exist_ok=True)
    # What the walk needs, where the namespace's empty /home does not hide it.
    with tempfile.TemporaryDirectory(prefix="quorvex-shots-") as stage:
        os.makedirs(os.path.join(stage, "bin"))
        for name in ("quorvex", "quorvex.dll"):
            shutil.copy2(os.path.join(bin_dir, name), os.path.join(stage, "bin"))
        shutil.copytree(EXAMPLE_SITE, os.path.join(stage, "example"))
        subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", os.path.join(stage, "fixed_uname.so"),
                        os.path.join(SOURCE_DIR, "tools", "fixed_uname.c")], check=True)
        shots = os.path.join(stage, "shots")
        os.makedirs(shots)
        subprocess.run(["unshare", "--user", "--map-root-user", "--mount", sys.executable,
                        os.path.abspath(__file__), "--inside", stage], check=True)
        for name in sorted(os.listdir(shots)):
            shutil.copy2(os.path.join(shots, name), os.path.join(out_dir, name))
            print(os.path.join(out_dir, name))


if __name__ == "__main__":
    main()
