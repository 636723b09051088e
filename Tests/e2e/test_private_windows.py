#!/usr/bin/python3
"""End-to-end: an Incognito window of real Chromium is never named when its tree cannot be
read, on a headless X desktop of its own (the test stops and kills parts of its accessibility
bus). Usage: test_private_windows.py PROBE TEST_CLIENT HEADLESS_DESKTOP_SCRIPT"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import desktops
from browsers import Browser
from lines import Lines

PROBE, CLIENT, DESKTOP = sys.argv[1:4]
del sys.argv[1:4]

NAMES = ("title", "windowId", "url", "pageTitle")
PAGES = {"normal.html": "Offene Seite", "secret.html": "Geheime Seite", "new.html": "Neue Seite"}


class PrivateWindowsWithoutAnswers(unittest.TestCase):
    def setUp(self):
        self.desktop = desktops.X11Session(DESKTOP, CLIENT)
        self.addCleanup(self.desktop.stop)
        self.env = self.desktop.env
        self.env["HOME"] = self.folder = tempfile.mkdtemp(prefix="orvel-private-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.desktop.enable_accessibility()
        for name, title in PAGES.items():
            with open(os.path.join(self.folder, name), "w") as page:
                page.write(f"<!DOCTYPE html><title>{title}</title><p>{title}</p>")

    def url(self, name):
        return "file://" + os.path.join(self.folder, name)

    def switch(self, on):
        subprocess.run(["busctl", "--user", "set-property", "org.a11y.Bus", "/org/a11y/bus",
                        "org.a11y.Status", "IsEnabled", "b", "true" if on else "false"],
                       env=self.env, check=True, timeout=10)

    def launcher(self):
        """The pid of the session's accessibility bus launcher."""
        status = subprocess.run(["busctl", "--user", "status", "org.a11y.Bus"], env=self.env,
                                capture_output=True, text=True, check=True, timeout=10).stdout
        return int(re.search(r"^PID=(\d+)$", status, re.MULTILINE).group(1))

    def activate(self, name=None, window=None):
        """A window by its xid, or a browser's by its name."""
        if window is None:
            window = self.window_named(name)
        subprocess.run(["xdotool", "windowactivate", "--sync", window], env=self.env,
                       timeout=10, capture_output=True)

    def window_named(self, name):
        """A window's xid, once it is there. A search may fail while a browser makes or drops
        windows (a window gone between listing and reading it): it is asked again."""
        def found():
            result = subprocess.run(["xdotool", "search", "--name", name], env=self.env,
                                    capture_output=True, text=True, timeout=20)
            return result.stdout.split()[:1]
        return desktops.wait_until(found, f"a window named {name}", timeout=30)[0]

    def assert_unnamed(self, events, private):
        """No line of Chromium names its window; each says private as given (None: absent)."""
        for event in events:
            if event.get("bundleId") != "Chromium":
                continue
            self.assertFalse(set(NAMES) & set(event), event)
            self.assertIs(event.get("private"), private, event)

    def test_an_incognito_window_is_never_named_while_its_tree_cannot_be_read(self):
        other = desktops.TestClient([CLIENT], self.env, "Notizen")
        self.addCleanup(other.end)
        notes = other.send("window 1 Einkaufsliste")[2]
        browser = Browser("chromium", self.env, self.folder)
        self.addCleanup(browser.close)
        browser.open(self.url("normal.html"))
        probe = desktops.spawn([PROBE, "--exit-on-stdin-eof"], env=self.env,
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
        self.addCleanup(desktops.end, probe)
        lines = Lines(probe)
        lines.wait_for(lambda e: e.get("url") == self.url("normal.html"), timeout=40)
        browser.open(self.url("secret.html"), private=True)
        lines.wait_for(lambda e: e.get("private") is True, timeout=30)
        secret = self.window_named("Geheime Seite")

        def back_to_the_secret_window():
            self.activate(window=notes)
            lines.wait_for(lambda e: e.get("bundleId") == "Notizen", timeout=10)
            time.sleep(6)  # the tab reader lets go of its bus after 5 s without a browser
            self.activate(window=secret)
            written = [lines.wait_for(lambda e: e.get("bundleId") == "Chromium", timeout=10)]
            return written + lines.quiet_for(4.5)  # and two polls

        with self.subTest("the launcher too slow to name the bus on the way back"):
            launcher = self.launcher()
            os.kill(launcher, signal.SIGSTOP)
            try:
                self.assert_unnamed(back_to_the_secret_window(), True)
            finally:
                os.kill(launcher, signal.SIGCONT)

        with self.subTest("the accessibility switch turned off"):
            self.switch(False)
            self.assert_unnamed(lines.quiet_for(4.5), True)
            self.assert_unnamed(back_to_the_secret_window(), True)

        with self.subTest("a new Incognito window while accessibility is off"):
            # Chromium started while the switch is off builds no tree at all.
            late = Browser("chromium", self.env, self.folder, accessible=False)
            self.addCleanup(late.close)
            late.open(self.url("new.html"), private=True)
            self.activate("Neue Seite")
            written = lines.quiet_for(5)
            self.assertTrue(any(e.get("pid") == late.process.pid or e.get("bundleId") ==
                                "Chromium" for e in written), written)
            self.assertFalse(any(set(NAMES) & set(event) for event in written), written)
            self.assertFalse(any("private" in event for event in written), written)

        with self.subTest("a window read as not private keeps its title"):
            self.activate("Offene Seite")
            lines.wait_for(lambda e: e.get("title") == "Offene Seite - Chromium", timeout=10)

        with self.subTest("the accessibility bus gone"):
            self.switch(True)
            bus = subprocess.run(["pgrep", "-P", str(self.launcher())], capture_output=True,
                                 text=True, timeout=10).stdout.split()
            self.assertTrue(bus, "the accessibility bus daemon")
            for pid in bus:
                os.kill(int(pid), signal.SIGKILL)
            self.assert_unnamed(back_to_the_secret_window(), True)
        self.assertIsNone(probe.poll())


if __name__ == "__main__":
    unittest.main(verbosity=2)
