"""A private X server (Xvfb) for driving the real desktop program with the
mouse and the keyboard (xdotool) and looking at it (xwininfo, ImageMagick):
used by the manual's screenshots and by the test of the real window.
"""
import ctypes
import ctypes.util
import os
import subprocess
import time

SCREEN = (1024, 768)


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE = 33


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
        self.x11.XInternAtom.restype = ctypes.c_ulong
        self.x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_long, ctypes.POINTER(_Event)]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + display)
        pixel = (colour[0] << 16) | (colour[1] << 8) | colour[2]
        window = self.x11.XCreateSimpleWindow(
            self.display, self.x11.XDefaultRootWindow(self.display), 0, 0, size[0], size[1],
            0, pixel, pixel)
        self.x11.XMapWindow(self.display, window)
        self.x11.XSync(self.display, 0)

    def ask_to_close(self, window):
        """Sends `window` what a window manager sends when its close mark is
        clicked: WM_DELETE_WINDOW of the WM_PROTOCOLS."""
        event = _Event()
        event.client.type = CLIENT_MESSAGE
        event.client.window = window
        event.client.message_type = self.x11.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = self.x11.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        self.x11.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        self.x11.XSync(self.display, 0)

    def close(self):
        self.x11.XCloseDisplay(self.display)


class Session:
    """A private X server with the desktop window, and the environment in
    which the program runs: every directory it writes to lies in `home`."""

    def __init__(self, home, desktop_colour):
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
        self.desktop = Desktop(self.env["DISPLAY"], desktop_colour, SCREEN)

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

    def close_with_mark(self, window):
        """Closes a box as its close mark in a window manager's frame would,
        and waits until it has gone."""
        self.desktop.ask_to_close(int(window))
        self.wait_gone(window)

    def close_with_key(self, window, keys):
        """Sends `keys` to a box that they close, and waits until it has gone.
        The release of the keys may not arrive when the box goes with their
        press (xdotool then reports the box as missing, or the X server keeps
        the keys down and repeats them into the next box): the keys are
        released once more, and only the box's going counts."""
        self.run("xdotool", "key", "--window", window, keys, check=False)
        self.run("xdotool", "keyup", keys, check=False)
        self.wait_gone(window)
