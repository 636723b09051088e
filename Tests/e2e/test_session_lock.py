#!/usr/bin/python3
"""Lock lines from the session's services, on buses of the test's own: logind's LockedHint on
the system bus; a locker's screensaver interface on the session bus where logind knows no
session of the probe, taken only from the desktop's own program.
Usage: test_session_lock.py PROBE"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from lines import Lines

PROBE = sys.argv[1]
del sys.argv[1]
HERE = os.path.dirname(os.path.abspath(__file__))


class Bus:
    def __init__(self):
        self.process = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                                        stdout=subprocess.PIPE, text=True)
        self.address = self.process.stdout.readline().strip()

    def stop(self):
        self.process.terminate()
        self.process.wait()


class Service:
    """The fake services, run as the program named (a copy of Python under that name)."""

    def __init__(self, mode, address, program=None):
        python = sys.executable
        if program:
            self.folder = tempfile.mkdtemp(prefix="orvel-program-")
            python = os.path.join(self.folder, program)
            shutil.copy(os.path.realpath(sys.executable), python)
        self.process = subprocess.Popen(
            [python, os.path.join(HERE, "fake_session_services.py"), mode],
            env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address), stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, text=True)
        assert self.process.stdout.readline().strip() == "ready"

    def send(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()

    def stop(self):
        if not self.process.stdin.closed:
            self.process.stdin.close()
        self.process.wait(timeout=10)


class SessionLock(unittest.TestCase):
    def setUp(self):
        self.system, self.session = Bus(), Bus()
        self.addCleanup(self.system.stop)
        self.addCleanup(self.session.stop)

    def service(self, mode, bus, program=None):
        service = Service(mode, bus.address, program)
        self.addCleanup(service.stop)
        return service

    def probe(self, system_address=None, session_id=None):
        env = {k: v for k, v in os.environ.items() if k not in ("XDG_SESSION_ID", "DISPLAY",
                                                                   "WAYLAND_DISPLAY")}
        env.update(ORVEL_BACKEND="headless", DBUS_SESSION_BUS_ADDRESS=self.session.address,
                   DBUS_SYSTEM_BUS_ADDRESS=system_address or self.system.address)
        if session_id:
            env["XDG_SESSION_ID"] = session_id
        process = subprocess.Popen([PROBE, "--exit-on-stdin-eof", "--idle-after=60"], env=env,
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)

        def stop():
            process.stdin.close()
            process.wait(timeout=10)
            process.stdout.close()
            self.errors = process.stderr.read().decode()
            process.stderr.close()
        self.stop_probe = stop
        return Lines(process)

    def follow(self, service, lines):
        """The first state, then each lock and unlock, and nothing for a repeat."""
        first = lines.wait_for(lambda e: e["type"] == "lock")
        self.assertEqual(first["locked"], False)
        for command, expected in (("lock", True), ("lock", None), ("unlock", False)):
            service.send(command)
            if expected is None:
                continue
            event = lines.wait_for(lambda e: e["type"] == "lock")
            self.assertEqual(event["locked"], expected)
        self.assertEqual([e for e in lines.quiet_for(0.5) if e["type"] == "lock"], [])
        self.stop_probe()
        self.assertNotIn("Bildschirmsperre", self.errors)

    def test_logind_tells_the_lock(self):
        service = self.service("logind", self.system)
        self.follow(service, self.probe())

    def test_logind_finds_the_session_by_its_id_when_not_by_the_process(self):
        service = self.service("logind-by-id", self.system)
        self.follow(service, self.probe(session_id="3"))

    def test_without_a_logind_session_the_shell_screensaver_tells_it(self):
        self.service("logind-no-session", self.system)
        service = self.service("screensaver", self.session, program="gnome-shell")
        self.follow(service, self.probe())

    def test_a_screensaver_name_held_by_another_program_is_not_believed(self):
        for system in (None, "unix:path=/nonexistent/bus"):
            with self.subTest(system=system):
                service = self.service("screensaver", self.session)  # plain python3
                lines = self.probe(system)
                service.send("lock")
                written = lines.quiet_for(1.5)
                self.assertEqual([e for e in written if e["type"] == "lock"], [])
                self.stop_probe()
                self.assertEqual(self.errors.count("Bildschirmsperre"), 1, self.errors)
                service.stop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
