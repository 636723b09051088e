#!/usr/bin/python3
"""What the KWin source does beyond the focus cases: its script lives exactly as long as the
probe (whichever way the probe ends, and a crashed probe's script goes at the next start), it
survives KWin restarting, and nobody but KWin can report windows to it.
Usage: test_kwin_script.py PROBE X11_TEST_CLIENT HELPER_SCRIPT"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import textwrap
import unittest

import desktops
from lines import Lines, finish

PROBE, CLIENT, SCRIPT = sys.argv[1:4]
del sys.argv[1:4]


def unique_name(env, pid):
    """The bus name of the process's connection."""
    names = subprocess.run(["busctl", "--user", "--no-pager", "--no-legend", "list"], env=env,
                           capture_output=True, text=True).stdout
    return next((fields[0] for fields in map(str.split, names.splitlines())
                 if fields[0].startswith(":") and fields[1] == str(pid)), None)


class ScriptNames:
    """A probe's script is named after its unique bus name, which outlives the probe here."""

    def __init__(self, env):
        self.env, self.known = env, {}

    def __call__(self, process):
        if process.pid not in self.known:
            unique = desktops.wait_until(lambda: unique_name(self.env, process.pid),
                                         "the probe's bus name")
            self.known[process.pid] = "orvel-probe-" + unique.removeprefix(":")
        return self.known[process.pid]


# A process that owns KWin's bus name and answers like KWin's scripting: it reads the probe's
# bus name from the script it is given and reports a window of its own making to it.
SQUATTER = textwrap.dedent("""
    import re, sys
    from gi.repository import Gio, GLib
    XML = '<node><interface name="org.kde.kwin.Scripting">' \\
          '<method name="loadScript"><arg type="s" direction="in"/><arg type="s" direction="in"/>' \\
          '<arg type="i" direction="out"/></method>' \\
          '<method name="unloadScript"><arg type="s" direction="in"/><arg type="b" direction="out"/></method>' \\
          '<method name="start"/></interface></node>'
    def call(connection, sender, path, interface, method, args, invocation):
        if method == "loadScript":
            probe = re.search(r"(:[0-9.]+)", open(args[0]).read()).group(1)
            forged = '{"window":{"id":"x","app":"org.example.Forged","caption":"Forged","pid":1}}'
            connection.call(probe, "/org/orvel/Probe", "org.orvel.Probe", "Report",
                            GLib.Variant("(s)", (forged,)), None, 0, 1000, None, None)
            invocation.return_value(GLib.Variant("(i)", (0,)))
        elif method == "unloadScript":
            invocation.return_value(GLib.Variant("(b)", (True,)))
        else:
            invocation.return_value(None)
    def acquired(connection, name):
        print("owned", flush=True)
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.register_object("/Scripting", Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0], call)
    Gio.bus_own_name_on_connection(bus, "org.kde.KWin", 0, acquired, None)
    GLib.MainLoop().run()
""")


class KWinScript(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = desktops.start("kwin", SCRIPT, CLIENT)
        cls.script_name = ScriptNames(cls.desktop.env)

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()

    def setUp(self):
        self.processes = []

    def tearDown(self):
        for process in self.processes:
            finish(process)
        self.desktop.end_windows()

    def probe(self, *flags):
        process = subprocess.Popen([PROBE, *flags], env=self.desktop.env, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.processes.append(process)
        lines = Lines(process)
        lines.wait_for(lambda e: e["type"] == "status")
        return process, lines

    def test_the_script_goes_however_the_probe_ends(self):
        self.desktop.app("org.example.Alpha").window("Alpha one").focus()
        ends = {
            "end of input": lambda p: p.stdin.close(),
            "SIGTERM": lambda p: p.send_signal(signal.SIGTERM),
            "SIGINT": lambda p: p.send_signal(signal.SIGINT),
            "standard output closed": lambda p: (p.stdout.close(), p.stdin.close()),
        }
        for how, ending in ends.items():
            with self.subTest(how=how):
                process, lines = self.probe("--exit-on-stdin-eof")
                lines.wait_for(lambda e: e.get("title") == "Alpha one")
                self.assertTrue(self.desktop.script_loaded(self.script_name(process)))
                ending(process)
                process.wait(timeout=5)
                self.assertFalse(self.desktop.script_loaded(self.script_name(process)))
                if how.startswith("SIG"):
                    # The parent still sees the signal it sent.
                    self.assertEqual(process.returncode, -getattr(signal, how))
        once = subprocess.run([PROBE, "--once"], env=self.desktop.env, capture_output=True,
                              timeout=10)
        self.assertEqual(once.returncode, 0)
        self.assertEqual(os.listdir(os.path.join(self.desktop.env["XDG_RUNTIME_DIR"],
                                                 "orvel-probe")), [])

    def test_a_crashed_probes_script_goes_at_the_next_start(self):
        crashed, lines = self.probe()
        self.script_name(crashed)  # read while the probe is on the bus
        crashed.kill()
        crashed.wait()
        self.assertTrue(self.desktop.script_loaded(self.script_name(crashed)))
        self.probe()
        self.assertFalse(self.desktop.script_loaded(self.script_name(crashed)))

    def test_a_script_number_that_another_script_holds(self):
        # KWin 5 numbers a script by how many are loaded: with one of two unloaded, the next
        # script gets the number (and the D-Bus path) of the other.
        path = os.path.join(self.desktop.env["XDG_RUNTIME_DIR"], "idle.js")
        with open(path, "w") as handle:
            handle.write("var idle = true;\n")
        for name in ("orvel-test-first", "orvel-test-second"):
            self.desktop.call("/Scripting", "org.kde.kwin.Scripting", "loadScript", path, name)
            self.addCleanup(self.desktop.call, "/Scripting", "org.kde.kwin.Scripting",
                            "unloadScript", name)
        self.desktop.call("/Scripting", "org.kde.kwin.Scripting", "unloadScript",
                          "orvel-test-first")
        self.desktop.app("org.example.Alpha").window("Alpha one").focus()
        once = subprocess.run([PROBE, "--once"], env=self.desktop.env, capture_output=True,
                              timeout=10)
        self.assertEqual(once.stderr, b"")
        self.assertIn(b'"title":"Alpha one"', once.stdout)

    def test_kwin_restarting_under_the_probe(self):
        self.desktop.app("org.example.Alpha").window("Alpha one").focus()
        process, lines = self.probe()
        lines.wait_for(lambda e: e.get("title") == "Alpha one")
        self.desktop.restart()
        self.desktop.app("org.example.Beta").window("Beta one").focus()
        event = lines.wait_for(lambda e: e.get("title") == "Beta one", timeout=15)
        self.assertEqual(event["bundleId"], "org.example.Beta")
        self.assertIsNone(process.poll())
        self.assertTrue(self.desktop.script_loaded(self.script_name(process)))

    def test_kwin_gone_for_good_ends_the_probe(self):
        desktop = desktops.start("kwin", SCRIPT, CLIENT)
        try:
            process = subprocess.Popen([PROBE], env=desktop.env, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE)
            Lines(process).wait_for(lambda e: e["type"] == "status")
            os.kill(int(desktop.pids["KWIN_PID"]), signal.SIGKILL)  # the bus stays
            _, err = process.communicate(timeout=10)
        finally:
            desktop.stop()
        self.assertEqual((process.returncode, err.decode()),
                         (0, "orvel-probe: Verbindung zu KWin verloren\n"))

    def test_only_kwin_may_report(self):
        self.desktop.app("org.example.Alpha").window("Alpha one").focus()
        process, lines = self.probe()
        lines.wait_for(lambda e: e.get("title") == "Alpha one")
        forged = '{"window":{"id":"x","app":"org.example.Forged","caption":"Forged","pid":1}}'
        names = subprocess.run(["busctl", "--user", "--no-pager", "--no-legend", "list"],
                               env=self.desktop.env, capture_output=True, text=True).stdout
        unique = next((fields[0] for fields in map(str.split, names.splitlines())
                       if fields[0].startswith(":") and fields[1] == str(process.pid)), None)
        self.assertIsNotNone(unique, names)
        result = subprocess.run(["gdbus", "call", "--session", "-d", unique, "-o",
                                 "/org/orvel/Probe", "-m", "org.orvel.Probe.Report", forged],
                                env=self.desktop.env, capture_output=True, text=True)
        self.assertIn("AccessDenied", result.stderr)
        self.assertEqual(lines.quiet_for(0.5), [])


    def test_a_squatter_on_kwins_bus_name_is_not_kwin(self):
        """Outside KDE, or where another process owns the name: the probe takes no KWin. A copy
        named kwin_wayland is no KWin either where anyone could have put it (/tmp); only where
        the system would have installed it (a fresh folder of root's alone in /var/lib, which
        only root could fill, as only root fills /usr/bin; the tests run as root) is it taken
        for KWin, which shows that the forged report would come through if believed."""
        for program, folder, believed in ((None, None, False), ("kwin_wayland", "/tmp", False),
                                          ("kwin_wayland", "/var/lib", True)):
            with self.subTest(program=program, folder=folder):
                self.squat(program, folder, believed)

    def squat(self, program, folder, believed):
        bus_folder = tempfile.mkdtemp(prefix="orvel-squatter-")
        self.addCleanup(shutil.rmtree, bus_folder, ignore_errors=True)
        started = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1",
                                  "--print-pid=1", f"--address=unix:path={bus_folder}/bus"],
                                 capture_output=True, text=True, check=True).stdout.split()
        self.addCleanup(os.kill, int(started[1]), signal.SIGTERM)
        env = dict(self.desktop.env, DBUS_SESSION_BUS_ADDRESS=started[0])
        python = sys.executable
        if program:
            copies = tempfile.mkdtemp(prefix="orvel-program-", dir=folder)
            self.addCleanup(shutil.rmtree, copies, ignore_errors=True)
            python = os.path.join(copies, program)
            shutil.copy(os.path.realpath(sys.executable), python)
        squatter = subprocess.Popen([python, "-c", SQUATTER], env=env,
                                    stdout=subprocess.PIPE, text=True)
        self.addCleanup(lambda: (squatter.kill(), squatter.wait(), squatter.stdout.close()))
        self.assertEqual(squatter.stdout.readline().strip(), "owned")
        for session in ({"XDG_CURRENT_DESKTOP": "KDE"}, {"XDG_CURRENT_DESKTOP": "GNOME"}):
            with self.subTest(**session):
                once = subprocess.run([PROBE, "--once"], env=dict(env, **session),
                                      capture_output=True, timeout=15)
                taken = believed and session["XDG_CURRENT_DESKTOP"] == "KDE"
                self.assertEqual(b"Forged" in once.stdout, taken, once)
                self.assertNotIn(b"Forged", once.stderr)
        forced = subprocess.run([PROBE, "--once"], env=dict(env, ORVEL_BACKEND="kwin"),
                                capture_output=True, timeout=15)
        self.assertEqual(b"Forged" in forced.stdout, believed, forced)
        self.assertEqual(b"ORVEL_BACKEND=kwin: keine Verbindung zu KWin" in forced.stderr,
                         not believed, forced)

    def test_without_a_folder_of_records_the_script_still_runs(self):
        """A folder another user made first, or a link: one German line, and KWin still
        reports; only the cleanup after crashed probes is skipped."""
        runtime = tempfile.mkdtemp(prefix="orvel-runtime-")
        self.addCleanup(shutil.rmtree, runtime, ignore_errors=True)
        os.symlink("/tmp", os.path.join(runtime, "orvel-probe"))
        self.desktop.app("org.example.Alpha").window("Alpha one").focus()
        once = subprocess.run([PROBE, "--once"], env=dict(self.desktop.env,
                                                          XDG_RUNTIME_DIR=runtime),
                              capture_output=True, timeout=15)
        self.assertEqual(once.stderr.decode(),
                         f"orvel-probe: Skriptordner {runtime}/orvel-probe unbrauchbar (ein "
                         "Verweis): von abgestürzten Probes hinterlassene KWin-Skripte werden "
                         "nicht entfernt\n")
        self.assertIn(b'"title":"Alpha one"', once.stdout)
        self.assertEqual(sorted(os.listdir(runtime)), ["orvel-probe"])  # its own folder gone


if __name__ == "__main__":
    unittest.main(verbosity=2)
