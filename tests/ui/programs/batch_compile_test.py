#!/usr/bin/env python3
"""quorvex on the offscreen platform. /COMPILE compiles each project in turn
and the program closes; its exit status is 0 only when every project
compiled, and a project that fails leaves the outputs before it in place.
SIGINT and SIGTERM end the program with its working directory removed.

Usage: batch_compile_test.py QUORVEX QUORVEXC
"""
import http.cookiejar
import os
import shutil
import signal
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
            self.assertRegex(address, r"^http://127\.0\.0\.1:\d+/\?token=[0-9a-f]{64}$")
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
        # The run's working directory went with it.
        self.assertEqual(os.listdir(self.at("tmp")), [])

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
