#!/usr/bin/python3
"""What the GNOME source does beyond the focus cases: without the extension the probe says how
to install it and runs on the X11 view; each subscribed probe gets its own reports, and one
that leaves does not stop the others'.
Usage: test_gnome_extension.py PROBE X11_TEST_CLIENT HELPER_SCRIPT"""
import subprocess
import sys
import unittest

import desktops
from lines import Lines

PROBE, CLIENT, SCRIPT = sys.argv[1:4]
del sys.argv[1:4]


class GnomeExtension(unittest.TestCase):
    def start(self, *options):
        desktop = desktops.GnomeSession(SCRIPT, CLIENT, *options)
        self.addCleanup(desktop.stop)
        return desktop

    def probe(self, desktop):
        process = subprocess.Popen([PROBE], env=desktop.env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(lambda: (process.kill(), process.wait(), process.stdout.close(),
                                 process.stderr.close()))
        return process, Lines(process)

    def test_without_the_extension_the_probe_says_so_and_sees_x11_windows(self):
        desktop = self.start("--without-extension")
        desktop.app("org.example.Legacy", native=False).window("Legacy one").focus()
        result = subprocess.run([PROBE, "--once"], env=desktop.env, capture_output=True,
                                timeout=20)
        self.assertEqual(result.stderr.decode().splitlines(), [
            "orvel-probe: GNOME Shell ohne die Erweiterung orvel-probe@orvel: einrichten mit "
            "install-gnome-extension.sh aus orvel-probe, wirksam ab der nächsten Anmeldung",
            "orvel-probe: Wayland-Sitzung: nur X11-Fenster (XWayland) sind sichtbar, native "
            "Wayland-Fenster nicht"])
        self.assertIn(b'"title":"Legacy one"', result.stdout)

    def test_each_probe_gets_its_reports_and_one_leaving_stops_no_other(self):
        desktop = self.start()
        alpha = desktop.app("org.example.Alpha").window("Alpha one")
        beta = desktop.app("org.example.Beta").window("Beta one")
        alpha.focus()
        first, first_lines = self.probe(desktop)
        second, second_lines = self.probe(desktop)
        for lines in (first_lines, second_lines):
            lines.wait_for(lambda e: e.get("title") == "Alpha one")
        beta.focus()
        for lines in (first_lines, second_lines):
            lines.wait_for(lambda e: e.get("title") == "Beta one")
        first.kill()
        first.wait()
        alpha.focus()
        second_lines.wait_for(lambda e: e.get("title") == "Alpha one")
        self.assertIsNone(second.poll())


if __name__ == "__main__":
    unittest.main(verbosity=2)
