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
import ctypes
import ctypes.util
import os
import shutil
import subprocess
import sys
import tempfile
import time

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXAMPLE_SITE = os.path.join(SOURCE_DIR, "examples", "site")

SCREEN = (1024, 768)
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


class Desktop:
    """A window of one colour that covers the screen, mapped first so that
    every other window lies above it: what shows around the shaped window."""

    def __init__(self, display, colour, size):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XCreateSimpleWindow.restype = ctypes.c_ulong
        self.x11.XCreateSimpleWindow.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
            ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        self.x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + display)
        pixel = (colour[0] << 16) | (colour[1] << 8) | colour[2]
        window = self.x11.XCreateSimpleWindow(
            self.display, self.x11.XDefaultRootWindow(self.display), 0, 0, size[0], size[1],
            0, pixel, pixel)
        self.x11.XMapWindow(self.display, window)
        self.x11.XSync(self.display, 0)

    def close(self):
        self.x11.XCloseDisplay(self.display)


class Session:
    """A private X server with the desktop window, and the environment in
    which the program runs: every directory it writes to lies in `home`."""

    def __init__(self, home):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % SCREEN,
             "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as display:
            number = display.readline().strip()
        if not number:
            self.xvfb.kill()
            self.xvfb.wait()
            raise RuntimeError("Xvfb did not start")
        directories = {name: os.path.join(home, name)
                       for name in ("config", "state", "runtime", "tmp")}
        for path in directories.values():
            os.makedirs(path, mode=0o700)
        self.env = dict(os.environ, DISPLAY=":" + number, QT_QPA_PLATFORM="xcb", HOME=home,
                        XDG_CONFIG_HOME=directories["config"],
                        XDG_STATE_HOME=directories["state"],
                        XDG_RUNTIME_DIR=directories["runtime"], TMPDIR=directories["tmp"])
        self.env.pop("WAYLAND_DISPLAY", None)
        self.shots_taken = os.path.join(home, "screens")
        os.makedirs(self.shots_taken)
        self.desktop = Desktop(self.env["DISPLAY"], DESKTOP, SCREEN)

    def close(self):
        self.desktop.close()
        self.xvfb.terminate()
        self.xvfb.wait()

    def run(self, *command, check=True):
        done = subprocess.run(list(command), env=self.env, capture_output=True, text=True)
        if check and done.returncode != 0:
            raise RuntimeError("%s failed: %s" % (" ".join(command), done.stderr.strip()))
        return done.stdout

    def windows(self, name):
        return self.run("xdotool", "search", "--onlyvisible", "--name", name,
                        check=False).split()

    def find_window(self, name, size=None, timeout=30):
        """The id of a visible window called `name` (of `size`, when given)."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            for window in self.windows(name):
                if size is None or self.geometry(window)[2:] == size:
                    return window
            time.sleep(0.2)
        raise RuntimeError("no window %r appeared" % name)

    def wait_gone(self, window, timeout=10):
        deadline = time.time() + timeout
        while self.run("xwininfo", "-id", window, check=False).find("IsViewable") >= 0:
            if time.time() > deadline:
                raise RuntimeError("the window %s did not go" % window)
            time.sleep(0.2)

    def geometry(self, window):
        """Left, top, width and height of a window on the screen."""
        values = {}
        for line in self.run("xwininfo", "-id", window).splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def click(self, x, y):
        self.run("xdotool", "mousemove", "--sync", str(x), str(y), "click", "1")
        time.sleep(0.3)

    def type(self, text):
        self.run("xdotool", "type", "--delay", "15", text)

    def close_with_key(self, window, keys):
        """Sends `keys` to a box that they close, and waits until it has gone.
        The release of the keys may not arrive when the box goes with their
        press (xdotool then reports the box as missing, or the X server keeps
        the keys down and repeats them into the next box): the keys are
        released once more, and only the box's going counts."""
        self.run("xdotool", "key", "--window", window, keys, check=False)
        self.run("xdotool", "keyup", keys, check=False)
        self.wait_gone(window)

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
        session = Session(home)
        try:
            take_shots(session, quorvex, out_dir, home, site)
        finally:
            session.close()


if __name__ == "__main__":
    main()
