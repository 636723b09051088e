#!/usr/bin/python3
"""What the GNOME source does beyond the focus cases: without the extension the probe says how
to install it and runs on the X11 view; each subscribed probe gets its own reports, and one
that leaves does not stop the others'; only orvel-probe subscribes, a few places for each
program, so that copies elsewhere lock the probe out no more; a refused probe says why; a
stalled probe holds back no report of the others' and costs the bus one report of its own, and
gives its place up to a newcomer once it has left a report untaken for long, then asks again,
and goes on asking while every place is taken; a private window reaches no subscriber with its
title.
Usage: test_gnome_extension.py PROBE X11_TEST_CLIENT HELPER_SCRIPT"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

import desktops
from desktops import wait_until
from lines import Lines

PROBE, CLIENT, SCRIPT = sys.argv[1:4]
del sys.argv[1:4]

# The extension's places for the programs that are not installed (the tests' Shell runs as root,
# so no program is): four for each, eight for all.
PLACES_PER_PROGRAM = 4
PLACES_PER_KIND = 8
REFUSED = ("orvel-probe: GNOME-Shell-Erweiterung orvel-probe@orvel lehnt die Probe ab: "
           "zu viele Abonnenten (LimitsExceeded)")

# A subscriber that is not the probe, run from a copy of Python named orvel-probe: it prints
# every report it gets, as the extension sent it, and takes each.
LISTENER = """
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
def report(connection, sender, path, interface, member, parameters):
    print(parameters.unpack()[0], flush=True)
    bus.call("org.gnome.Shell", "/org/orvel/ProbeExtension", "org.orvel.ProbeExtension",
             "Received", None, None, Gio.DBusCallFlags.NONE, -1, None, None)
bus.signal_subscribe(None, "org.orvel.Probe", "Report", "/org/orvel/Probe", None,
                     Gio.DBusSignalFlags.NONE, report)
bus.call_sync("org.gnome.Shell", "/org/orvel/ProbeExtension", "org.orvel.ProbeExtension",
              "Subscribe", None, None, Gio.DBusCallFlags.NONE, 5000, None)
GLib.MainLoop().run()
"""


class GnomeExtension(unittest.TestCase):
    def start(self, *options):
        desktop = desktops.GnomeSession(SCRIPT, CLIENT, *options)
        self.addCleanup(desktop.stop)
        return desktop

    def probe(self, desktop, program=PROBE, *arguments):
        process = subprocess.Popen([program, *arguments], env=desktop.env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        self.addCleanup(lambda: (process.kill(), process.wait(), process.stdout.close(),
                                 process.stderr.close()))
        return process, Lines(process)

    @staticmethod
    def said(process, lines):
        """What the probe said on standard error before its first line: the desktop is chosen
        by then."""
        lines.wait_for(lambda e: e.get("type") == "status", timeout=10)
        os.set_blocking(process.stderr.fileno(), False)
        return (process.stderr.read() or b"").decode().splitlines()

    def two_windows(self):
        """A session with two windows of two applications, the first focused."""
        desktop = self.start()
        alpha = desktop.app("org.example.Alpha").window("Alpha one")
        beta = desktop.app("org.example.Beta").window("Beta one")
        alpha.focus()
        return desktop, alpha, beta

    def stalled_copies(self, desktop):
        """Copies of the probe from two folders in every place of their kind, all stopped once
        told of Alpha one."""
        copies = []
        for program in (self.copy(PROBE), self.copy(PROBE)):
            for _ in range(PLACES_PER_PROGRAM):
                process, lines = self.probe(desktop, program)
                lines.wait_for(lambda e: e.get("title") == "Alpha one")
                copies.append((process, lines))
        for process, _ in copies:
            process.send_signal(signal.SIGSTOP)
        return copies

    def once(self, desktop, program=PROBE):
        return subprocess.run([program, "--once"], env=desktop.env, capture_output=True,
                              timeout=20)

    def copy(self, program, name="orvel-probe"):
        """The program copied to a folder of its own, under the name."""
        folder = tempfile.mkdtemp(prefix="orvel-copy-")
        self.addCleanup(shutil.rmtree, folder, True)
        path = os.path.join(folder, name)
        shutil.copy(program, path)
        return path

    def test_only_orvel_probes_subscribe_and_copies_elsewhere_take_no_place_of_the_probe(self):
        desktop = self.start()
        desktop.app("org.example.Alpha").window("Alpha one").focus()
        other = subprocess.run(["gdbus", "call", "--session", "-d", "org.gnome.Shell", "-o",
                                "/org/orvel/ProbeExtension", "-m",
                                "org.orvel.ProbeExtension.Subscribe"],
                               env=desktop.env, capture_output=True, text=True, timeout=10)
        self.assertIn("AccessDenied", other.stderr)
        # Copies of the probe elsewhere fill the places of their own program only...
        copy = self.copy(PROBE)
        said = [self.said(*self.probe(desktop, copy)) for _ in range(PLACES_PER_KIND)]
        refused = PLACES_PER_KIND - PLACES_PER_PROGRAM
        self.assertEqual([REFUSED in lines for lines in said],
                         [False] * PLACES_PER_PROGRAM + [True] * refused, said)
        # ...so the probe itself still subscribes, up to its program's places.
        for _ in range(PLACES_PER_PROGRAM):
            _, lines = self.probe(desktop)
            lines.wait_for(lambda e: e.get("title") == "Alpha one")
        # Past the places of their kind a third program is refused, and a probe under another
        # name anyway: the probe says why on standard error, then takes the next desktop, which
        # shows no native window.
        for program, said in [
            (self.copy(PROBE), REFUSED),
            (self.copy(PROBE, "focus-probe"), "orvel-probe: GNOME-Shell-Erweiterung "
             "orvel-probe@orvel lehnt die Probe ab: Zugriff verweigert (AccessDenied)"),
        ]:
            refused = self.once(desktop, program)
            self.assertEqual(refused.returncode, 0)
            self.assertEqual(refused.stderr.decode().splitlines()[0], said)
            self.assertNotIn(b"org.example.Alpha", refused.stdout)

    def test_a_stalled_subscriber_gives_its_place_up_to_a_newcomer_and_asks_again(self):
        desktop, alpha, beta = self.two_windows()
        copies = self.stalled_copies(desktop)
        # Stopped but with every report taken, they keep their places.
        refused = self.once(desktop)
        self.assertEqual(refused.stderr.decode().splitlines()[0], REFUSED)
        self.assertNotIn(b"org.example.Alpha", refused.stdout)
        # Each leaves the next report untaken: once long enough, the probe gets a place.
        beta.focus()
        wait_until(lambda: b'"title":"Beta one"' in self.once(desktop).stdout,
                   "a place for the probe", timeout=60)
        # The copy that lost its place is told so when it reads again, and subscribes anew.
        for process, _ in copies:
            process.send_signal(signal.SIGCONT)
        alpha.focus()
        for _, lines in copies:
            lines.wait_for(lambda e: e.get("title") == "Alpha one", timeout=10)

    def test_a_probe_that_lost_its_place_asks_again_until_one_is_free(self):
        desktop, alpha, beta = self.two_windows()
        copies = self.stalled_copies(desktop)
        beta.focus()
        # A newcomer that stays: once a place is given up, it takes it.
        wait_until(lambda: b'"title":"Beta one"' in self.once(desktop).stdout,
                   "a place given up", timeout=60)
        newcomer, newcomer_lines = self.probe(desktop)
        newcomer_lines.wait_for(lambda e: e.get("title") == "Beta one", timeout=10)
        # The copy that lost its place finds every place taken when it reads again...
        for process, _ in copies:
            process.send_signal(signal.SIGCONT)
        alpha.focus()
        newcomer_lines.wait_for(lambda e: e.get("title") == "Alpha one", timeout=10)
        # ...and asks again until the newcomer leaves, then is told the window in front.
        newcomer.kill()
        newcomer.wait()
        for _, lines in copies:
            lines.wait_for(lambda e: e.get("title") == "Alpha one", timeout=15)

    def test_a_private_window_reaches_no_subscriber_with_its_title(self):
        desktop = self.start()
        listener = subprocess.Popen([self.copy("/usr/bin/python3"), "-c", LISTENER],
                                    env=desktop.env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (listener.kill(), listener.wait(), listener.stdout.close()))
        reports = Lines(listener)
        reports.wait_for(lambda e: "window" in e, timeout=10)
        _, lines = self.probe(desktop)
        apps = {}
        # The Gecko family marks a private window's title at its end; nothing else does.
        for app, title, private in [
            ("firefox", "Kontoauszug — Mozilla Firefox Private Browsing", True),
            ("org.mozilla.firefox", "Arztbrief — Mozilla Firefox Private Browsing", True),
            ("firefox", "Nachrichten — Mozilla Firefox", False),
            ("org.example.Notes", "Notizen über Private Browsing", False),
        ]:
            with self.subTest(app=app, title=title):
                if app not in apps:
                    apps[app] = desktop.app(app)
                apps[app].window(title).focus()
                told = reports.wait_for(lambda e, a=app, t=title: e["window"] is not None and
                                        e["window"]["app"] == a and
                                        e["window"]["caption"] in (t, ""))["window"]
                line = lines.wait_for(lambda e, a=app: e.get("bundleId") == a)
                if private:
                    self.assertEqual((told["caption"], told.get("private")), ("", True))
                    self.assertNotIn("title", line)
                else:
                    self.assertEqual((told["caption"], "private" in told), (title, False))
                    self.assertEqual(line.get("title"), title)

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
        result = self.once(desktop)
        self.assertEqual(result.stderr.decode().splitlines(), [
            "orvel-probe: GNOME Shell ohne die Erweiterung orvel-probe@orvel: einrichten mit "
            "install-gnome-extension.sh aus orvel-probe, wirksam ab der nächsten Anmeldung",
            "orvel-probe: Wayland-Sitzung: nur X11-Fenster (XWayland) sind sichtbar, native "
            "Wayland-Fenster nicht"])
        self.assertIn(b'"title":"Legacy one"', result.stdout)

    def test_each_probe_gets_its_reports_and_one_leaving_stops_no_other(self):
        desktop, alpha, beta = self.two_windows()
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
