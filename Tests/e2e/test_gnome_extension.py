#!/usr/bin/python3
"""What the GNOME source does beyond the focus cases: without the extension the probe says how
to install it and runs on the X11 view; each subscribed probe gets its own reports, and one
that leaves does not stop the others'; only orvel-probe subscribes, a few at a time; a stalled
probe holds back no report of the others' and costs the bus one report of its own.
Usage: test_gnome_extension.py PROBE X11_TEST_CLIENT HELPER_SCRIPT"""
import signal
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

    def test_only_a_few_orvel_probes_may_subscribe(self):
        desktop = self.start()
        desktop.app("org.example.Alpha").window("Alpha one").focus()
        other = subprocess.run(["gdbus", "call", "--session", "-d", "org.gnome.Shell", "-o",
                                "/org/orvel/ProbeExtension", "-m",
                                "org.orvel.ProbeExtension.Subscribe"],
                               env=desktop.env, capture_output=True, text=True, timeout=10)
        self.assertIn("AccessDenied", other.stderr)
        for _ in range(8):
            _, lines = self.probe(desktop)
            lines.wait_for(lambda e: e.get("title") == "Alpha one")
        ninth = subprocess.run([PROBE, "--once"], env=desktop.env, capture_output=True,
                               timeout=20)
        # Refused by the extension, it takes the next desktop, which shows no native window.
        self.assertEqual(ninth.returncode, 0)
        self.assertNotIn(b'"title":"Alpha one"', ninth.stdout)
        self.assertNotIn(b"org.example.Alpha", ninth.stdout)

    def test_a_stalled_probe_costs_one_report_and_stalls_no_other(self):
        desktop = self.start()
        titles = [f"Fenster {n}" for n in range(4)]
        app = desktop.app("org.example.Alpha")
        windows = [app.window(title) for title in titles]
        windows[0].focus()
        stalled, stalled_lines = self.probe(desktop)
        steady, steady_lines = self.probe(desktop)
        for lines in (stalled_lines, steady_lines):
            lines.wait_for(lambda e: e.get("title") == "Fenster 0")
        stalled.send_signal(signal.SIGSTOP)
        order = [titles[1 + n % 3] for n in range(60)]
        for title in order:
            desktop.activate([title])
            steady_lines.wait_for(lambda e, t=title: e.get("title") == t)
        stalled.send_signal(signal.SIGCONT)
        caught_up = stalled_lines.quiet_for(2.0)
        # The report that was waiting for it, then the newest state: not sixty.
        self.assertTrue(caught_up)
        self.assertEqual(caught_up[-1].get("title"), order[-1])
        self.assertLessEqual(len(caught_up), 2, caught_up)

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
