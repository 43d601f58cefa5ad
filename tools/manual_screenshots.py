#!/usr/bin/env python3
"""Takes the screenshots of the manual (docs/Manual.html) from the real
desktop program in a private X server (Xvfb), driving it with the mouse and
the keyboard through xdotool and capturing the screen with ImageMagick:

  main-window.png        the main window as it starts, with an empty project
  project-filled.png     the project page filled in for the example site
  compile-page.png       the compile page while a compile runs
  unsaved-question.png   the question that New asks about unsaved changes
  about-box.png          the about box over the main window

On the way the project is saved with Save As and compiled, and its title is
changed before New. The program runs with its own home, configuration,
state, runtime and temporary directories inside one temporary directory, so
it finds no placement file, no defaults file and no earlier project; the
site it compiles is a copy of examples/site there. A file of random bytes
makes that copy large, so that the compile lasts long enough to be seen.

Usage: tools/manual_screenshots.py BIN_DIR OUT_DIR
  BIN_DIR  the built programs: quorvex and its support archive quorvex.dll
  OUT_DIR  where the PNG files go (created when missing)
Needs Xvfb, xdotool, xwininfo and ImageMagick (import, convert).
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

TITLE = "Harbour Lane Cycles"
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
    """A screen point inside a project page field, left of its chooser button."""
    return (window_place[0] + PAGE_AREA[0] + field[0] + 60,
            window_place[1] + PAGE_AREA[1] + field[1] + field[3] // 2)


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


def make_site(home):
    """A copy of the example site with one large file of random bytes in it."""
    site = os.path.join(home, "site")
    shutil.copytree(EXAMPLE_SITE, site)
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
            area = bounding(area, box_place)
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
        the program, and answers No to the offer to test the site."""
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
        # "Compilation completed successfully. Do you wish to test your web site?"
        question = self.session.find_window("^Information$", timeout=600)
        self.session.close_with_key(question, "alt+n")
        if not os.path.isfile(output):
            raise RuntimeError("the compile wrote no program at " + output)
        time.sleep(SETTLE)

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


def take_shots(session, quorvex, out_dir, home, site):
    with open(os.path.join(home, "quorvex.log"), "w") as log:
        program = subprocess.Popen([quorvex], env=session.env, stdout=log, stderr=log)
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


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: manual_screenshots.py BIN_DIR OUT_DIR")
    bin_dir, out_dir = (os.path.abspath(path) for path in sys.argv[1:])
    quorvex = os.path.join(bin_dir, "quorvex")
    for needed in (quorvex, os.path.join(bin_dir, "quorvex.dll")):
        if not os.path.isfile(needed):
            sys.exit("manual_screenshots: %s is missing" % needed)
    for tool in ("Xvfb", "xdotool", "xwininfo", "import", "convert"):
        if shutil.which(tool) is None:
            sys.exit("manual_screenshots: %s is not installed" % tool)
    os.makedirs(out_dir, exist_ok=True)
    # The name shows in the paths typed into the fields; short, they show whole.
    with tempfile.TemporaryDirectory(prefix="harbour-lane-") as home:
        site = make_site(home)
        session = ManualSession(home)
        try:
            take_shots(session, quorvex, out_dir, home, site)
        finally:
            session.close()


if __name__ == "__main__":
    main()
