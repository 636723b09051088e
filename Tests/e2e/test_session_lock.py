#!/usr/bin/python3
"""Lock lines from the session's services, on buses of the test's own: logind's LockedHint on
the system bus; a locker's screensaver interface on the session bus where logind knows no
session of the probe, taken only from the desktop's own program as the system installed it.
Idle lines from Mutter's idle monitor, likewise taken only from the installed gnome-shell.
Usage: test_session_lock.py PROBE"""
import contextlib
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from lines import Lines

PROBE = sys.argv[1]
del sys.argv[1]
HERE = os.path.dirname(os.path.abspath(__file__))
CANNOT_TELL = "Die Bildschirmsperre kann auf diesem Desktop nicht erkannt werden"
NO_IDLE = "Leerlauf kann auf diesem Desktop nicht erkannt werden"
REFUSED = "können nicht abonniert werden"
# sd-bus's call timeout in the probe, and room for a loaded machine.
CALL_TIMEOUT = 2.0
SLACK = 8.0


class Bus:
    def __init__(self):
        self.process = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                                        stdout=subprocess.PIPE, text=True)
        self.address = self.process.stdout.readline().strip()

    def stop(self):
        self.process.terminate()
        self.process.wait()


class Service:
    """The fake services, run as the program named: a copy of Python under that name, where
    the system would have installed it (installed: a fresh folder of root's alone in /var/lib,
    which only root could fill, as only root fills /usr/bin; the tests run as root), in /tmp
    where anyone could have put it, or as a link of that name to Python."""

    def __init__(self, mode, address, program=None, where="installed", arguments=()):
        python = sys.executable
        self.folder = None
        if program:
            self.folder = tempfile.mkdtemp(prefix="orvel-program-",
                                           dir="/tmp" if where == "tmp" else "/var/lib")
            python = os.path.join(self.folder, program)
            if where == "link":
                os.symlink(os.path.realpath(sys.executable), python)
            else:
                shutil.copy(os.path.realpath(sys.executable), python)
        self.process = subprocess.Popen(
            [python, os.path.join(HERE, "fake_session_services.py"), mode, *map(str, arguments)],
            env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address), stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, text=True)
        # A name another service still holds would leave this one queued, never ready.
        if not select.select([self.process.stdout], [], [], 10)[0]:
            self.stop()
            raise AssertionError(f"the {mode} service did not get its name")
        assert self.process.stdout.readline().strip() == "ready"

    def send(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()

    def stop(self):
        if not self.process.stdin.closed:
            self.process.stdin.close()
        if self.process.poll() is None:
            self.process.kill()  # a silent service may be waiting on nothing
        self.process.wait(timeout=10)
        self.process.stdout.close()
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)


class SessionLock(unittest.TestCase):
    def setUp(self):
        self.system, self.session = Bus(), Bus()
        self.addCleanup(self.system.stop)
        self.addCleanup(self.session.stop)
        self.stop_probe = lambda: None

    @contextlib.contextmanager
    def ended(self, service):
        """Ends the probe and the service after the block, also when it failed: the next case
        owns the same name on the same bus."""
        try:
            yield
        finally:
            self.stop_probe()
            service.stop()

    def service(self, mode, bus, program=None, where="installed", arguments=()):
        service = Service(mode, bus.address, program, where, arguments)
        self.addCleanup(service.stop)
        return service

    def probe(self, system_address=None, session_id=None, idle_after=60):
        env = {k: v for k, v in os.environ.items() if k not in ("XDG_SESSION_ID", "DISPLAY",
                                                                   "WAYLAND_DISPLAY")}
        env.update(ORVEL_BACKEND="headless", DBUS_SESSION_BUS_ADDRESS=self.session.address,
                   DBUS_SYSTEM_BUS_ADDRESS=system_address or self.system.address)
        if session_id:
            env["XDG_SESSION_ID"] = session_id
        process = subprocess.Popen([PROBE, "--exit-on-stdin-eof", f"--idle-after={idle_after}"],
                                   env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        self.error_bytes = b""
        self.errors = ""

        def stop():
            if process.stdin.closed:
                return
            process.stdin.close()
            process.wait(timeout=10)
            process.stdout.close()
            self.error_bytes += process.stderr.read()
            self.errors = self.error_bytes.decode()
            process.stderr.close()
        self.stop_probe = stop
        self.process = process
        self.addCleanup(stop)
        return Lines(process)

    def wait_for_error(self, text, timeout):
        """Standard error up to the first line that holds text; fails after timeout."""
        deadline = time.monotonic() + timeout
        while text not in self.errors:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.process.stderr], [], [], left)[0]:
                raise AssertionError(f"no {text!r} in {timeout}s; standard error: {self.errors!r}")
            chunk = os.read(self.process.stderr.fileno(), 65536)
            if not chunk:
                raise AssertionError(f"the probe ended without {text!r}: {self.errors!r}")
            self.error_bytes += chunk
            self.errors = self.error_bytes.decode(errors="replace")  # a character may be cut

    def follow(self, service, lines, said=0):
        """The first state, then each lock and unlock, and nothing for a repeat; said: how many
        lines about the lock the probe writes on standard error."""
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
        self.assertEqual(self.errors.count("Bildschirmsperre"), said, self.errors)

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
        # Python itself; a copy named like the Shell where anyone could have put it; a link of
        # the Shell's name, which is Python all the same.
        for program, where in ((None, None), ("gnome-shell", "tmp"), ("gnome-shell", "link")):
            for system in (None, "unix:path=/nonexistent/bus"):
                with self.subTest(program=program, where=where, system=system):
                    service = self.service("screensaver", self.session, program, where)
                    with self.ended(service):
                        lines = self.probe(system)
                        service.send("lock")
                        written = lines.quiet_for(1.5)
                        self.assertEqual([e for e in written if e["type"] == "lock"], [])
                    self.assertEqual(self.errors.count("Bildschirmsperre"), 1, self.errors)

    def test_a_logind_that_never_answers_is_given_up_after_the_call_timeout(self):
        for mode in ("logind-silent", "logind-silent-hint"):
            with self.subTest(mode=mode):
                service = self.service(mode, self.system)
                with self.ended(service):
                    lines = self.probe()
                    self.wait_for_error(CANNOT_TELL, CALL_TIMEOUT + SLACK)
                    self.assertEqual([e for e in lines.quiet_for(0.2) if e["type"] == "lock"],
                                     [])
                self.assertEqual(self.errors.count("Bildschirmsperre"), 1, self.errors)

    # logind names the session by a path too long for a match rule: the bus refuses the
    # subscription, and a first state alone would be kept for good. The refusal is said once,
    # and the screensaver, where there is one, tells the lock instead.
    def test_a_session_whose_changes_cannot_be_followed_is_said_and_passed_over(self):
        self.service("logind-long-path", self.system)
        lines = self.probe()
        self.wait_for_error(CANNOT_TELL, CALL_TIMEOUT + SLACK)
        self.assertEqual([e for e in lines.quiet_for(0.2) if e["type"] == "lock"], [])
        self.stop_probe()
        self.assertEqual(self.errors.count(REFUSED), 1, self.errors)
        self.assertIn("org.freedesktop.login1", self.errors)

    def test_after_a_refused_session_the_screensaver_tells_the_lock(self):
        self.service("logind-long-path", self.system)
        service = self.service("screensaver", self.session, program="gnome-shell")
        self.follow(service, self.probe(), said=1)
        self.assertEqual(self.errors.count(REFUSED), 1, self.errors)

    def test_idle_from_mutters_monitor_only_of_the_installed_shell_and_never_before_boot(self):
        with open("/proc/uptime") as uptime:
            boot = time.time() - float(uptime.read().split()[0])
        for where, idle_ms in (("installed", 2**64 - 1), ("installed", 120_000), ("tmp", 0)):
            with self.subTest(where=where, idle_ms=idle_ms):
                service = self.service("mutter", self.session, "gnome-shell", where, [idle_ms])
                with self.ended(service):
                    lines = self.probe()
                    if where == "tmp":
                        self.wait_for_error(NO_IDLE, SLACK)
                        written = lines.quiet_for(0.5)
                        self.assertEqual([e for e in written if e["type"] == "idle"], [])
                    else:
                        idle = lines.wait_for(lambda e: e["type"] == "idle")
                        now = time.time()
                        self.assertTrue(idle["idle"])
                        # Never before the start of the system: no one idled for longer.
                        since = max(now - idle_ms / 1000, boot)
                        self.assertAlmostEqual(idle["ts"] / 1000, since, delta=5)
                self.assertEqual(NO_IDLE in self.errors, where == "tmp", self.errors)


if __name__ == "__main__":
    unittest.main(verbosity=2)
