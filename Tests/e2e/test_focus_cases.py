#!/usr/bin/python3
"""The focus cases every desktop must pass, run end to end against one desktop.
Usage: test_focus_cases.py DESKTOP PROBE X11_TEST_CLIENT HELPER_SCRIPT
DESKTOP is x11 (Xvfb and openbox), ipc (sway through its socket), wlroots (the same sway
through the foreign-toplevel protocol), kwin (KWin through the probe's script), gnome (GNOME
Shell through the probe's extension) or wine (the Windows probe under Wine 10; then PROBE and
X11_TEST_CLIENT are the Windows probe and test window program, HELPER_SCRIPT scripts/wine.sh).

Wine cannot show every case; those it cannot are skipped there, each with its reason, and are
covered for Windows' source by the simulated desktop's tests of the tracker."""
import json
import os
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

DESKTOP, PROBE, CLIENT, SCRIPT = sys.argv[1:5]
del sys.argv[1:5]

ON_WINE = DESKTOP == "wine"
# Wine 10 raises no EVENT_OBJECT_NAMECHANGE at all, for any window.
WINE_SENDS_NO_NAME_CHANGES = "Wine sends no name-change events"


class ProbeOnDesktop(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = desktops.start(DESKTOP, SCRIPT, CLIENT)

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()

    def setUp(self):
        self.processes = []

    def tearDown(self):
        for process in self.processes:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGKILL)  # the probe, and runuser around it
            process.wait()
            for stream in (process.stdin, process.stdout, process.stderr):
                stream.close()
        self.desktop.end_windows()

    def probe(self, *flags, env=None):
        process = subprocess.Popen(self.desktop.probe_command(PROBE, *flags),
                                   env=env or self.desktop.env,
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, start_new_session=True)
        self.processes.append(process)
        return process, Lines(process)

    def bundle(self, app_id):
        """The identity the desktop reports for the test application app_id (on Windows its
        executable's path)."""
        return getattr(self.desktop, "bundle_id", lambda a: a)(app_id)

    def focused(self, lines):
        return lines.wait_for(lambda e: e["type"] == "focus")

    def two_applications(self):
        alpha = self.desktop.app("org.example.Alpha").window("Alpha one")
        beta = self.desktop.app("org.example.Beta").window("Beta one")
        return alpha, beta


class FocusCases(ProbeOnDesktop):
    def test_first_lines_are_the_status_then_the_focused_window(self):
        _, beta = self.two_applications()
        beta.focus()
        _, lines = self.probe()
        status = lines.wait_for(lambda e: True)
        self.assertEqual((status["type"], status["accessibility"]), ("status", True))
        focus = lines.wait_for(lambda e: True)
        self.assertEqual((focus["type"], focus["bundleId"], focus["app"], focus["title"]),
                         ("focus", self.bundle("org.example.Beta"), "org.example.Beta",
                          "Beta one"))
        # The foreign-toplevel protocol tells no pid: then the line has none.
        self.assertEqual("pid" in focus, self.desktop.has_pids)

    def test_switches_between_applications_and_between_windows_of_one(self):
        alpha_app = self.desktop.app("org.example.Alpha")
        alpha, alpha_two = alpha_app.window("Alpha one"), alpha_app.window("Alpha two")
        beta = self.desktop.app("org.example.Beta").window("Beta one")
        beta.focus()
        _, lines = self.probe()
        lines.wait_for(lambda e: e.get("title") == "Beta one")
        alpha.focus()
        first = self.focused(lines)
        self.assertEqual((first["bundleId"], first["title"]),
                         (self.bundle("org.example.Alpha"), "Alpha one"))
        alpha_two.focus()
        second = self.focused(lines)
        self.assertEqual(second["title"], "Alpha two")
        self.assertEqual((second["bundleId"], second.get("pid")), (first["bundleId"], first.get("pid")))
        beta.focus()
        self.assertEqual(self.focused(lines)["bundleId"], self.bundle("org.example.Beta"))
        self.assertEqual(lines.quiet_for(0.5), [])

    def test_each_window_has_a_stable_id_of_its_own(self):
        alpha = self.desktop.app("org.example.Alpha")
        one, two = alpha.window("Alpha one"), alpha.window("Alpha two")
        one.focus()
        _, lines = self.probe()
        first = lines.wait_for(lambda e: e.get("title") == "Alpha one")
        two.focus()
        second = lines.wait_for(lambda e: e.get("title") == "Alpha two")
        one.focus()
        again = lines.wait_for(lambda e: e.get("title") == "Alpha one")
        self.assertIsInstance(first.get("windowId"), str, first)
        self.assertNotEqual(first["windowId"], second.get("windowId"))
        self.assertEqual(again.get("windowId"), first["windowId"])

    @unittest.skipIf(ON_WINE, WINE_SENDS_NO_NAME_CHANGES)
    def test_retitles_of_the_focused_window(self):
        # foot drops control characters from titles: the line feed comes from an X client.
        # The application's desktop entry, readable by the probe (sway runs it as another user).
        data = tempfile.mkdtemp(prefix="orvel-entries-")
        self.addCleanup(shutil.rmtree, data, True)
        os.chmod(data, 0o755)
        os.mkdir(os.path.join(data, "applications"), 0o755)
        with open(os.path.join(data, "applications", "org.example.Titled.desktop"), "w") as entry:
            entry.write("[Desktop Entry]\nType=Application\nName=Betitelt\n")
        os.chmod(entry.name, 0o644)
        env = dict(self.desktop.env, XDG_DATA_DIRS=data + ":/usr/share")
        for title, native in (("Gr\u00fc\u00dfe \u2014 zwei", True), ("two\nlines", False)):
            with self.subTest(title=title):
                window = self.desktop.app("org.example.Titled", native).window("Before")
                window.focus()
                _, lines = self.probe(env=env)
                lines.wait_for(lambda e: e.get("title") == "Before")
                window.retitle(title)
                event = self.focused(lines)
                # KWin 5 tells an X window's class in lower case only, KWin 6 as the window set
                # it: the desktop entry's id is the same on both. KWin simplifies the white
                # space of every caption.
                expected = ("org.example.Titled", title)
                if self.desktop.name == "kwin":
                    expected = (expected[0], " ".join(title.split()))
                self.assertEqual((event["bundleId"], event["title"]), expected)
                self.assertEqual("pid" in event, self.desktop.has_pids)
                self.desktop.end_windows()

    @unittest.skipIf(ON_WINE, WINE_SENDS_NO_NAME_CHANGES)
    def test_retitle_of_the_previous_window_writes_nothing(self):
        alpha, beta = self.two_applications()
        alpha.focus()
        _, lines = self.probe()
        lines.wait_for(lambda e: e.get("title") == "Alpha one")
        beta.focus()
        self.assertEqual(self.focused(lines)["title"], "Beta one")
        alpha.retitle("Nobody looks")
        self.assertEqual(lines.quiet_for(0.6), [])

    def test_focused_window_closed(self):
        alpha, beta = self.two_applications()
        beta.focus()
        alpha.focus()
        process, lines = self.probe()
        lines.wait_for(lambda e: e.get("title") == "Alpha one")
        alpha.close()
        written = [self.focused(lines)] + lines.quiet_for(0.6)
        # The desktop may focus another window or none: either way Alpha's title is gone.
        last = written[-1]
        self.assertTrue(last["bundleId"] == self.bundle("org.example.Beta") or "title" not in last,
                        written)
        self.assertIsNone(process.poll())

    @unittest.skipIf(ON_WINE, "Wine has no workspaces")
    def test_empty_workspace_leaves_the_application_without_a_title(self):
        alpha, _ = self.two_applications()
        alpha.focus()
        _, lines = self.probe()
        lines.wait_for(lambda e: e.get("title") == "Alpha one")
        self.addCleanup(self.desktop.show_empty_workspace, False)
        self.desktop.show_empty_workspace()
        event = self.focused(lines)
        self.assertEqual(event["bundleId"], "org.example.Alpha")
        self.assertNotIn("title", event)
        self.desktop.show_empty_workspace(False)
        self.assertEqual(self.focused(lines)["title"], "Alpha one")

    def test_rapid_switches_end_in_the_final_state(self):
        alpha, beta = self.two_applications()
        alpha.focus()
        _, lines = self.probe()
        lines.wait_for(lambda e: e.get("title") == "Alpha one")
        self.desktop.switch_rapidly([alpha, beta], 200)
        written = []
        while more := lines.quiet_for(1.0):
            written += more
        self.assertTrue(written)
        # A window manager may drop requests that come too fast: the last line is the state
        # the desktop ended in.
        final = desktops.wait_until(self.desktop.focused_title, "a focused window")
        self.assertEqual(written[-1]["title"], final)
        for earlier, later in zip(written, written[1:]):
            self.assertFalse(
                {k: v for k, v in earlier.items() if k != "ts"} ==
                {k: v for k, v in later.items() if k != "ts"}, "a repeated state")

    def test_once(self):
        _, beta = self.two_applications()
        beta.focus()
        result = subprocess.run(self.desktop.probe_command(PROBE, "--once"),
                                env=self.desktop.env, capture_output=True, timeout=10)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        written = [json.loads(line) for line in result.stdout.splitlines()]
        self.assertEqual([e["type"] for e in written], ["status", "focus"])
        self.assertEqual(written[1]["title"], "Beta one")

    def test_exit_on_end_of_standard_input(self):
        alpha, _ = self.two_applications()
        alpha.focus()
        process, lines = self.probe("--exit-on-stdin-eof")
        lines.wait_for(lambda e: e.get("title") == "Alpha one")
        process.stdin.close()
        self.assertEqual(process.wait(timeout=3), 0)
        self.assertEqual(process.stderr.read(), b"")


@unittest.skipIf(ON_WINE, "a GTK dialog's tree is read through AT-SPI, which Windows lacks")
class WindowDump(ProbeOnDesktop):
    def test_dump_of_a_focused_gtk_window(self):
        self.desktop.gtk_dialog("Probe dump")
        deadline = time.monotonic() + 10
        while True:  # the dialog's accessibility tree comes up a moment after its window
            result = subprocess.run(self.desktop.probe_command(PROBE, "--once", "--dump-window"),
                                    env=self.desktop.env, capture_output=True, timeout=20)
            text = result.stderr.decode()
            if "AXRole" in text or time.monotonic() > deadline:
                break
            time.sleep(0.5)
        self.assertEqual((result.returncode, result.stdout), (0, b""))
        lines = text.splitlines()
        self.assertRegex(lines[0], r"^orvel-probe: App: [Zz]enity$", text)
        self.assertTrue(lines[1].startswith("orvel-probe: AXRole=dialog"), text)
        self.assertTrue(any(line.startswith("orvel-probe:     AXRole=") for line in lines), text)
        self.assertFalse(any(line.startswith("orvel-probe:       ") for line in lines), text)


@unittest.skipIf(ON_WINE, "Wine runs neither Chromium nor Firefox for Windows")
class BrowserTab(ProbeOnDesktop):
    def test_the_active_tab_of_a_browser_in_front(self):
        home = self.desktop.user_folder()
        page = os.path.join(home, "seite.html")
        with open(page, "w") as handle:
            handle.write("<!DOCTYPE html><title>Seite Eins</title><p>eins</p>")
        os.chmod(page, 0o644)
        self.desktop.enable_accessibility()  # before the browser starts, which reads it then
        browser = Browser("firefox", self.desktop.env, home,
                          **self.desktop.browser_options(home))
        self.desktop.ends.append(browser.close)  # before the desktop waits for no windows
        browser.open("file://" + page)
        self.desktop.focus_title("Seite Eins — Mozilla Firefox")
        _, lines = self.probe()
        event = lines.wait_for(lambda e: e.get("pageTitle") == "Seite Eins", timeout=30)
        self.assertEqual((event["bundleId"], event["url"], event["pageTitle"], event["private"]),
                         ("firefox-esr", "file://" + page, "Seite Eins", False))


class MessageLimit(ProbeOnDesktop):
    @unittest.skipUnless(DESKTOP == "wlroots", "the limit of the foreign-toplevel protocol")
    def test_a_title_past_the_limit_ends_the_probe_with_the_reason(self):
        window = self.desktop.app("org.example.Titled", False).window("Kurz")
        window.focus()
        process, lines = self.probe()
        lines.wait_for(lambda e: e.get("title") == "Kurz")
        # libwayland-server cannot send a title this long (5,104 bytes) and from then on sends
        # the probe nothing; the probe's periodic check of its connection notices that. The
        # spaces have no width: sway 1.10 ends on a title too wide to draw.
        window.retitle("Lang" + "\u200b" * 1700)
        self.assertEqual(process.wait(timeout=75), 0)
        self.assertEqual(process.stderr.read().decode(), self.desktop.gone_message)


@unittest.skipIf(ON_WINE, "a Windows desktop does not go away under a running program")
class DesktopGoesAway(unittest.TestCase):
    def test_probe_ends_cleanly(self):
        desktop = desktops.start(DESKTOP, SCRIPT, CLIENT)
        try:
            desktop.app("org.example.Alpha").window("Last").focus()
            process = subprocess.Popen(desktop.probe_command(PROBE), env=desktop.env,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            lines = Lines(process)
            lines.wait_for(lambda e: e.get("title") == "Last")
            desktop.go_away()
            out, err = process.communicate(timeout=5)
        finally:
            desktop.stop()
        self.assertEqual(process.returncode, 0)
        self.assertEqual(err.decode(), desktop.gone_message)
        unread = lines.buffer + out
        self.assertTrue(unread == b"" or unread.endswith(b"\n"), "a torn last line")


if __name__ == "__main__":
    unittest.main(verbosity=2)
