#!/usr/bin/python3
"""What only the Windows probe has, under Wine 10: the display name from the executable's
version information, the standard streams of a Windows process, the window dump and the tab
reader through UI Automation (as far as Wine's UI Automation goes: a window's name and control
type, no tree search, no Value pattern), and a session whose lock state the system does not tell.
Usage: test_wine_probe.py PROBE TEST_PROGRAM_FOLDER WINE_SCRIPT"""
import json
import os
import shutil
import subprocess
import sys
import unittest

import desktops
from lines import Lines

PROBE, PROGRAMS, SCRIPT = sys.argv[1:4]
del sys.argv[1:4]


class WindowsProbe(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = desktops.start("wine", SCRIPT, os.path.join(PROGRAMS, "test-window.exe"))

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()

    def tearDown(self):
        self.desktop.end_windows()

    def probe(self, *flags):
        process = subprocess.Popen(self.desktop.probe_command(PROBE, *flags),
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        self.addCleanup(self.end, process)
        return process

    @staticmethod
    def end(process):
        process.kill()
        process.wait()
        for stream in (process.stdin, process.stdout, process.stderr):
            if stream is not None:
                stream.close()

    def test_name_from_the_version_information_and_titles_in_utf8(self):
        described = os.path.join(self.desktop.apps, "Prüfstand.exe")
        shutil.copy(os.path.join(PROGRAMS, "described-window.exe"), described)
        self.desktop.app("Prüfstand").window("Grüße — 窓 \U0001F600").focus()
        result = subprocess.run(self.desktop.probe_command(PROBE, "--once"), capture_output=True,
                                timeout=20)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        focus = json.loads(result.stdout.splitlines()[1])
        self.assertEqual((focus["app"], focus["bundleId"], focus["title"]),
                         ("Prüfstand für Fenster", self.desktop.bundle_id("Prüfstand"),
                          "Grüße — 窓 \U0001F600"))
        self.assertGreater(focus["pid"], 0)

    def test_a_closed_standard_output_ends_the_probe_cleanly(self):
        alpha = self.desktop.app("org.example.Alpha").window("Alpha one")
        beta = self.desktop.app("org.example.Beta").window("Beta one")
        alpha.focus()
        process = self.probe()
        lines = Lines(process)
        lines.wait_for(lambda e: e.get("title") == "Alpha one", timeout=20)
        process.stdout.close()  # the reader goes away; the next line cannot be written
        beta.focus()
        self.assertEqual(process.wait(timeout=10), 0)
        self.assertEqual(process.stderr.read(), b"")

    def test_end_of_input_without_the_flag_is_ignored(self):
        self.desktop.app("org.example.Alpha").window("Alpha one").focus()
        process = self.probe()
        lines = Lines(process)
        lines.wait_for(lambda e: e.get("title") == "Alpha one", timeout=20)
        process.stdin.close()
        self.assertEqual(lines.quiet_for(1.0), [])
        self.assertIsNone(process.poll())


    def test_window_dump_through_ui_automation(self):
        self.desktop.app("org.example.Dump").window("Dump me").focus()
        result = subprocess.run(self.desktop.probe_command(PROBE, "--dump-window"),
                                capture_output=True, timeout=30)
        self.assertEqual((result.returncode, result.stdout), (0, b""))
        lines = result.stderr.decode().splitlines()
        self.assertEqual(lines[0], "orvel-probe: App: " + self.desktop.bundle_id("org.example.Dump"))
        self.assertRegex(lines[1], r"^orvel-probe: AXRole=Window( \| .*)? \| AXDescription=Dump me")

    def test_a_lock_state_the_system_does_not_tell_is_left_for_the_first_change(self):
        # Wine answers no session state, as Windows 10 may at log-on (WTS_SESSIONSTATE_UNKNOWN):
        # the probe leaves the lock unsaid for the first notification to tell, rather than
        # saying at once that it cannot tell the lock.
        self.desktop.app("org.example.Alpha").window("Alpha one").focus()
        process = self.probe("--idle-after=60", "--exit-on-stdin-eof")
        lines = Lines(process)
        lines.wait_for(lambda e: e.get("type") == "idle", timeout=20)
        written = lines.quiet_for(2)
        self.assertEqual([e for e in written if e.get("type") == "lock"], [])
        process.stdin.close()
        self.assertEqual(process.wait(timeout=10), 0)
        self.assertNotIn("Bildschirmsperre", process.stderr.read().decode())

    def test_a_browser_whose_tree_cannot_be_searched_is_not_named(self):
        # A program named like Chrome is read as Chrome: Wine's UI Automation searches no tree,
        # and a failed search is no absent Incognito sign, so the window's privacy is unknown
        # and the line names neither the window nor its page.
        self.desktop.app("chrome").window("Seite Eins - Google Chrome").focus()
        process = self.probe()
        lines = Lines(process)
        event = lines.wait_for(lambda e: e.get("type") == "focus", timeout=20)
        self.assertEqual(event["app"], "chrome")
        self.assertEqual([field for field in ("title", "pageTitle", "private", "url", "windowId")
                          if field in event], [])
        self.assertEqual(lines.quiet_for(2.5), [])  # one poll, nothing changed, no line
        self.assertIsNone(process.poll())


if __name__ == "__main__":
    unittest.main(verbosity=2)
