#!/usr/bin/env python3
"""quorvex on the offscreen platform. /COMPILE compiles each project in turn
and the program closes; its exit status is 0 only when every project
compiled, and a project that fails leaves the outputs before it in place.
It compiles a project to the same entries as quorvexc compile does. SIGINT
and SIGTERM end the program with its working directory removed.

Usage: batch_compile_test.py QUORVEX QUORVEXC
"""
import http.cookiejar
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

QUORVEX, QUORVEXC = sys.argv[1], sys.argv[2]


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)



def format_size(size):
    """A size as the program writes it: "512 B", "36.3 kB", "16.6 MB"."""
    if size < 1000:
        return "%d B" % size
    for unit in ("kB", "MB", "GB"):
        size /= 1000
        if size < 999.95 or unit == "GB":
            return "%.1f %s" % (size, unit)

class BatchCompileTest(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.TemporaryDirectory(prefix="quorvex-batch-")
        self.dir = self.temp.name
        self.env = dict(os.environ, QT_QPA_PLATFORM="offscreen",
                        XDG_CONFIG_HOME=os.path.join(self.dir, "config"),
                        XDG_STATE_HOME=os.path.join(self.dir, "state"),
                        XDG_RUNTIME_DIR=self.make_dir("runtime"),
                        TMPDIR=self.make_dir("tmp"))
        os.chmod(self.at("runtime"), 0o700)
        write(self.at("site/index.html"), "<html><body>Home of the batch</body></html>")
        write(self.at("site/about.html"), "<html><body>About</body></html>")

    def tearDown(self):
        self.temp.cleanup()

    def at(self, name):
        return os.path.join(self.dir, name)

    def make_dir(self, name):
        os.makedirs(self.at(name), exist_ok=True)
        return self.at(name)

    def new_project(self, name, **fields):
        options = []
        for key, value in fields.items():
            options += ["--" + key.replace("_", "-"), value]
        subprocess.run([QUORVEXC, "new", self.at(name)] + options, check=True, env=self.env)

    def batch(self, *arguments):
        return subprocess.run([QUORVEX] + list(arguments), env=self.env, timeout=300,
                              capture_output=True, text=True)

    def assert_serves_start_page(self, program):
        viewer = subprocess.Popen([program, "--no-browser"], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, env=self.env)
        try:
            address = viewer.stdout.readline().strip()
            self.assertRegex(address, r"^http://127\.\d+\.\d+\.\d+:\d+/\?token=[0-9a-f]{64}$")
            opener = urllib.request.build_opener(
                urllib.request.HTTPCookieProcessor(http.cookiejar.CookieJar()))
            self.assertEqual(opener.open(address, timeout=30).status, 200)
            root = address.split("/?")[0]
            page = opener.open(root + "/site/index.html", timeout=30)
            self.assertIn("Home of the batch", page.read().decode())
        finally:
            viewer.terminate()
            viewer.wait(timeout=30)
            viewer.stdout.close()

    def test_every_project_compiles_and_the_program_closes(self):
        for name in ("a", "b"):
            self.new_project(name + ".qvx", web_dir=self.at("site"),
                             start_page=self.at("site/index.html"), title="Batch " + name,
                             output=self.at("out/" + name))
        self.make_dir("out")
        result = self.batch("/COMPILE", self.at("a.qvx"), self.at("b.qvx"))
        self.assertEqual(result.returncode, 0, result.stderr)
        for name in ("a", "b"):
            self.assertTrue(os.access(self.at("out/" + name), os.X_OK), name)
            self.assert_serves_start_page(self.at("out/" + name))
            # What each compile wrote, as the window's message names it.
            self.assertIn("quorvex: Program: %s (%s)\n" % (
                self.at("out/" + name), format_size(os.path.getsize(self.at("out/" + name)))),
                result.stderr)
        # The run's working directory went with it.
        self.assertEqual(os.listdir(self.at("tmp")), [])

    def entries(self, archive):
        listed = subprocess.run([QUORVEXC, "zip", "list", "--json", archive], env=self.env,
                                check=True, capture_output=True, text=True)
        return json.loads(listed.stdout)

    def entry_data(self, archive, name):
        return subprocess.run([QUORVEXC, "zip", "cat", archive, name], env=self.env,
                              check=True, capture_output=True).stdout

    @staticmethod
    def stored_data(archive, entry):
        """The entry's bytes as the archive stores them (compressed)."""
        with open(archive, "rb") as f:
            f.seek(entry["offset"] + 26)
            name_length, extra_length = struct.unpack("<HH", f.read(4))
            f.seek(entry["offset"] + 30 + name_length + extra_length)
            return f.read(entry["csize"])

    def test_the_window_and_quorvexc_compile_a_project_to_the_same_entries(self):
        words = ["tide", "harbour", "moon", "current", "ebb", "flood", "chart", "depth"]
        write(self.at("site/notes/tables.txt"),
              "\n".join(" ".join(words[(i * 7 + j * 3) % len(words)] for j in range(i % 13 + 1))
                        for i in range(4000)))
        self.new_project("window.qvx", web_dir=self.at("site"),
                         start_page=self.at("site/index.html"), title="One site",
                         output=self.at("out/window"))
        shutil.copy(self.at("window.qvx"), self.at("quorvexc.qvx"))
        self.make_dir("out")
        result = self.batch("/COMPILE", self.at("window.qvx"))
        self.assertEqual(result.returncode, 0, result.stderr)
        subprocess.run([QUORVEXC, "compile", "--quiet", self.at("quorvexc.qvx"),
                        "--output", self.at("out/quorvexc")], env=self.env, check=True)

        window, quorvexc = self.at("out/window"), self.at("out/quorvexc")
        window_entries, quorvexc_entries = self.entries(window), self.entries(quorvexc)
        self.assertEqual([e["name"] for e in window_entries],
                         [e["name"] for e in quorvexc_entries])
        for ours, theirs in zip(window_entries, quorvexc_entries):
            name = ours["name"]
            self.assertFalse(ours["encrypted"], name)
            self.assertEqual((ours["flags"], ours["method"]), (theirs["flags"], theirs["method"]),
                             name)
            self.assertEqual((ours["flags"], ours["method"]), (2, 8), name)
            data = self.entry_data(window, name)
            if name == "WebPrefs":
                # The viewer settings start with a random ID of each compile.
                def without_id(text):
                    return [line for line in text.split(b"\r\n") if not line.startswith(b"ID=")]
                self.assertEqual(without_id(data), without_id(self.entry_data(quorvexc, name)))
                continue
            self.assertEqual((ours["size"], ours["csize"], ours["crc"]),
                             (theirs["size"], theirs["csize"], theirs["crc"]), name)
            self.assertEqual(data, self.entry_data(quorvexc, name), name)
            self.assertEqual(self.stored_data(window, ours), self.stored_data(quorvexc, theirs),
                             name)
        self.assertIn("notes/tables.txt", [e["name"] for e in window_entries])

        # Each program recorded the compile in its project file, at the same
        # level as everything else in it.
        for project in ("window.qvx", "quorvexc.qvx"):
            for entry in self.entries(self.at(project)):
                self.assertEqual((entry["flags"], entry["method"]), (2, 8),
                                 project + ": " + entry["name"])

    def test_a_broken_project_fails_the_run_and_keeps_the_earlier_output(self):
        self.new_project("a.qvx", web_dir=self.at("site"), start_page=self.at("site/index.html"),
                         title="Batch a", output=self.at("out/a"))
        # A project whose site has gone since it was made.
        write(self.at("gone/index.html"), "<html><body>Gone</body></html>")
        self.new_project("b.qvx", web_dir=self.at("gone"),
                         start_page=self.at("gone/index.html"), title="Batch b",
                         output=self.at("out/b"))
        shutil.rmtree(self.at("gone"))
        self.make_dir("out")
        result = self.batch("-compile", self.at("a.qvx"), self.at("b.qvx"))
        self.assertNotEqual(result.returncode, 0)
        self.assertTrue(os.path.exists(self.at("out/a")))
        self.assertFalse(os.path.exists(self.at("out/b")))
        self.assertIn("quorvex: ", result.stderr)

    def test_a_file_name_with_control_characters_is_told_escaped(self):
        # A broken link is passed over and named in the warning at the end.
        os.symlink("gone.html", self.at("site/a\x1b[2Jb\x07.html"))
        self.new_project("a.qvx", web_dir=self.at("site"), start_page=self.at("site/index.html"),
                         title="Batch a", output=self.at("out/a"))
        self.make_dir("out")
        result = self.batch("/COMPILE", self.at("a.qvx"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("quorvex: " + self.at("site/a\\x1b[2Jb\\x07.html") + ": a link to nothing",
                      result.stderr)
        self.assertNotIn("\x1b", result.stderr)
        self.assertNotIn("\x07", result.stderr)

    def test_a_damaged_project_file_ends_the_batch_with_its_error(self):
        write(self.at("broken.qvx"), "this is no project file")
        result = self.batch("/compile", self.at("broken.qvx"))
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("quorvex: Incomplete Zip File", result.stderr)

    def test_a_signal_ends_the_program_and_removes_its_working_directory(self):
        for number in (signal.SIGTERM, signal.SIGINT):
            program = subprocess.Popen([QUORVEX], env=self.env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            try:
                deadline = time.time() + 60
                # The working directory holds the support files once the
                # program has started.
                while not any(os.listdir(os.path.join(self.at("tmp"), name))
                              for name in os.listdir(self.at("tmp"))):
                    self.assertLess(time.time(), deadline, "the program did not start")
                    time.sleep(0.1)
                program.send_signal(number)
                self.assertNotEqual(program.wait(timeout=30), 0)
            finally:
                if program.poll() is None:
                    program.kill()
                    program.wait()
            self.assertEqual(os.listdir(self.at("tmp")), [], number)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
