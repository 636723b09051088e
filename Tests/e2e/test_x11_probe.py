#!/usr/bin/python3
"""End-to-end tests of orvel-probe on a real X server (Xvfb), window manager (openbox) and X
clients. Usage: test_x11_probe.py PROBE TEST_CLIENT HEADLESS_DESKTOP_SCRIPT EMPTY_COMPOSITOR
EMPTY_COMPOSITOR is "none" when the probe is built without the wlroots desktop."""
import json
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import desktops
from lines import Lines, finish

PROBE, CLIENT, DESKTOP, EMPTY_COMPOSITOR = sys.argv[1:5]
del sys.argv[1:5]


def start_desktop(options=()):
    state = tempfile.mktemp(prefix="orvel-desktop-")
    subprocess.run([DESKTOP, "start", state, *options], check=True)
    env = dict(os.environ)
    desktops.read_state(state, env)
    return state, env


def stop_desktop(state):
    subprocess.run([DESKTOP, "stop", state], check=False)


class Client:
    """One X client process owning several windows of one application class."""

    def __init__(self, env, cls, pid=True):
        self.env = env
        self.process = subprocess.Popen([CLIENT, cls] + ([] if pid else ["--no-pid"]), env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.windows = {}

    def send(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().split()

    def window(self, wid, title):
        answer = self.send(f"window {wid} {title}")
        self.windows[wid] = answer[2]
        return answer[2]

    def prop(self, wid, name, kind, data):
        """Sets an 8-bit property of any type to the bytes."""
        self.send(f"prop {wid} {name} {kind} {data.hex() or '-'}")

    def activate(self, wid):
        subprocess.run(["xdotool", "windowactivate", "--sync", self.windows[wid]],
                       env=self.env, check=True, timeout=10, capture_output=True)

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=5)


class Desktop(unittest.TestCase):
    options = ()

    @classmethod
    def setUpClass(cls):
        cls.state, cls.env = start_desktop(cls.options)

    @classmethod
    def tearDownClass(cls):
        stop_desktop(cls.state)

    def setUp(self):
        self.clients = []
        self.probes = []

    def tearDown(self):
        for probe in self.probes:
            finish(probe)
        for client in self.clients:
            client.process.kill()
            client.process.wait()
            client.process.stdin.close()
            client.process.stdout.close()

    def client(self, cls, pid=True):
        client = Client(self.env, cls, pid)
        self.clients.append(client)
        return client

    def probe(self, *flags, **popen):
        streams = dict(stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        process = subprocess.Popen([PROBE, *flags], env=self.env, **{**streams, **popen})
        self.probes.append(process)
        return process, Lines(process)


class FocusTracking(Desktop):
    def test_status_then_focus_of_frontmost_window(self):
        alpha = self.client("Alpha")
        alpha.window(1, "Alpha one")
        alpha.activate(1)
        _, lines = self.probe("--exit-on-stdin-eof")
        status = lines.wait_for(lambda e: True)
        self.assertEqual(status["type"], "status")
        self.assertIs(status["accessibility"], True)
        focus = lines.wait_for(lambda e: True)
        self.assertEqual((focus["bundleId"], focus["app"], focus["title"]),
                         ("Alpha", "Alpha", "Alpha one"))
        self.assertEqual(focus["pid"], alpha.process.pid)
        self.assertNotIn("url", focus)

    def test_switching_applications_and_windows(self):
        alpha, beta = self.client("Alpha"), self.client("Beta")
        alpha.window(1, "Alpha one")
        alpha.window(2, "Alpha two")
        beta.window(1, "Beta one")
        beta.activate(1)
        _, lines = self.probe()
        lines.wait_for(lambda e: e.get("title") == "Beta one")
        alpha.activate(1)
        self.assertEqual(lines.wait_for(lambda e: e["type"] == "focus")["title"], "Alpha one")
        alpha.activate(2)  # another window of the same application
        event = lines.wait_for(lambda e: e["type"] == "focus")
        self.assertEqual((event["bundleId"], event["title"]), ("Alpha", "Alpha two"))
        beta.activate(1)
        self.assertEqual(lines.wait_for(lambda e: e["type"] == "focus")["bundleId"], "Beta")
        # WM_NAME-less transitions (None for a moment) must not produce extra lines.
        self.assertEqual(lines.quiet_for(0.5), [])

    def test_retitles_including_non_ascii_and_line_feed(self):
        alpha = self.client("Alpha")
        alpha.window(1, "Start")
        alpha.activate(1)
        _, lines = self.probe()
        lines.wait_for(lambda e: e.get("title") == "Start")
        alpha.send("title 1 Gr\u00fc\u00dfe \u2014 \U0001F600")
        self.assertEqual(lines.wait_for(lambda e: True)["title"], "Gr\u00fc\u00dfe \u2014 \U0001F600")
        alpha.send("title 1 two\\nlines")
        self.assertEqual(lines.wait_for(lambda e: True)["title"], "two\nlines")
        alpha.send("rawtitle 1 \u00e9t\u00e9 typed STRING")
        self.assertEqual(lines.wait_for(lambda e: True)["title"], "\u00e9t\u00e9 typed STRING")
        alpha.send("title 1 two\\nlines")
        alpha.send("title 1 two\\nlines")
        self.assertEqual(len(lines.quiet_for(0.4)), 1)

    def test_previous_window_retitled_after_switch_writes_nothing(self):
        alpha = self.client("Alpha")
        alpha.window(1, "First")
        alpha.window(2, "Second")
        alpha.activate(1)
        _, lines = self.probe()
        lines.wait_for(lambda e: e.get("title") == "First")
        alpha.activate(2)
        lines.wait_for(lambda e: e.get("title") == "Second")
        alpha.send("title 1 First renamed")
        self.assertEqual(lines.quiet_for(0.5), [])

    def test_window_closed_while_focused(self):
        alpha, beta = self.client("Alpha"), self.client("Beta")
        beta.window(1, "Beta one")
        alpha.window(1, "Closing")
        alpha.activate(1)
        process, lines = self.probe()
        lines.wait_for(lambda e: e.get("title") == "Closing")
        alpha.send("close 1")
        written = lines.quiet_for(1.0)
        self.assertTrue(written, "closing the focused window must be reported")
        self.assertNotEqual(written[-1].get("title"), "Closing")
        self.assertIsNone(process.poll())

    def test_all_windows_minimised(self):
        alpha = self.client("Alpha")
        alpha.window(1, "Minimise me")
        alpha.activate(1)
        _, lines = self.probe()
        lines.wait_for(lambda e: e.get("title") == "Minimise me")
        subprocess.run(["xdotool", "windowminimize", "--sync", alpha.windows[1]], env=self.env,
                       check=True, timeout=10)
        event = lines.wait_for(lambda e: True, timeout=3)
        self.assertEqual(event["bundleId"], "Alpha")
        self.assertNotIn("title", event)

    def test_rapid_switches_end_in_the_final_state(self):
        alpha, beta = self.client("Alpha"), self.client("Beta")
        alpha.window(1, "A")
        beta.window(1, "B")
        alpha.activate(1)
        _, lines = self.probe()
        lines.wait_for(lambda e: e.get("title") == "A")
        ids = [alpha.windows[1], beta.windows[1]] * 100
        args = []
        for window in ids:
            args += ["windowactivate", window]
        subprocess.run(["xdotool", *args], env=self.env, check=True, timeout=60,
                       capture_output=True)
        def active_title():
            for _ in range(100):  # the window manager may be between two windows a moment
                active = subprocess.run(["xdotool", "getactivewindow"], env=self.env,
                                        capture_output=True, text=True).stdout.strip()
                if active:
                    return "B" if active == beta.windows[1] else "A"
                time.sleep(0.05)
            return None

        # The window manager may still be working through the requests when xdotool returns,
        # and the probe may be behind it: once both are quiet, the last line is the state.
        written = []
        deadline = time.monotonic() + 30
        expected = None
        while time.monotonic() < deadline:
            more = lines.quiet_for(1.0)
            written += more
            expected = active_title()
            if not more and written and written[-1]["title"] == expected:
                break
        self.assertTrue(written)
        self.assertEqual(written[-1]["title"], expected)
        for earlier, later in zip(written, written[1:]):
            self.assertNotEqual(earlier["title"], later["title"])  # no repeated states

    def test_once(self):
        alpha = self.client("Alpha")
        alpha.window(1, "Once")
        alpha.activate(1)
        process, _ = self.probe("--once")
        out, err = process.communicate(timeout=5)
        self.assertEqual(process.returncode, 0)
        lines = out.decode().splitlines()
        self.assertEqual(len(lines), 2)
        self.assertEqual(json.loads(lines[1])["title"], "Once")
        self.assertEqual(err, b"")

    def test_exit_on_stdin_eof(self):
        process, lines = self.probe("--exit-on-stdin-eof")
        lines.wait_for(lambda e: e["type"] == "status")
        process.stdin.close()
        start = time.monotonic()
        self.assertEqual(process.wait(timeout=3), 0)
        self.assertLess(time.monotonic() - start, 1.0)


def memory_kib(pid, key):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    raise AssertionError(f"no {key}")


class HostileClients(Desktop):
    """Any X client may write any property; none of that may blind or confuse the probe."""

    def test_root_named_as_active_window_does_not_blind_the_probe(self):
        alpha, beta = self.client("Alpha"), self.client("Beta")
        alpha.window(1, "Alpha one")
        beta.window(1, "Beta one")
        alpha.activate(1)
        _, lines = self.probe()
        lines.wait_for(lambda e: e.get("title") == "Alpha one")
        alpha.send("setactive root")
        lines.quiet_for(0.5)
        beta.activate(1)
        lines.wait_for(lambda e: e.get("bundleId") == "Beta")
        alpha.activate(1)  # the switch after the root's watch was dropped
        self.assertEqual(lines.wait_for(lambda e: e["type"] == "focus")["title"], "Alpha one")

    def test_identity_is_read_per_window(self):
        alpha, gamma = self.client("Alpha"), self.client("Gamma")
        alpha.window(1, "Plain")
        alpha.window(2, "Bare")
        alpha.send("delprop 2 WM_CLASS")
        alpha.window(3, "Classy")
        gamma.window(1, "Impostor")
        gamma.send(f"setpid 1 {alpha.process.pid}")  # claims another process's pid
        alpha.activate(1)
        _, lines = self.probe()
        lines.wait_for(lambda e: e.get("title") == "Plain")
        gamma.activate(1)
        event = lines.wait_for(lambda e: e["type"] == "focus")
        self.assertEqual((event["bundleId"], event["app"], event["title"]),
                         ("Gamma", "Gamma", "Impostor"))
        alpha.activate(2)
        event = lines.wait_for(lambda e: e["type"] == "focus")
        self.assertEqual(event["title"], "Bare")
        self.assertNotIn("bundleId", event)
        alpha.activate(3)  # the same process's next window has its class again
        event = lines.wait_for(lambda e: e["type"] == "focus")
        self.assertEqual((event.get("bundleId"), event["title"]), ("Alpha", "Classy"))
        long_class = "L" * 5000 + "\u00e9"
        alpha.prop(3, "WM_CLASS", "STRING", b"long\0" + long_class.encode() + b"\0")
        event = lines.wait_for(lambda e: e["type"] == "focus")
        self.assertEqual((event["bundleId"], event["app"]), (long_class, long_class))

    def test_application_id_set_later_is_reported(self):
        alpha = self.client("Alpha")
        alpha.window(1, "Gtk")
        alpha.activate(1)
        _, lines = self.probe()
        lines.wait_for(lambda e: e.get("title") == "Gtk")
        alpha.prop(1, "_GTK_APPLICATION_ID", "UTF8_STRING", b"org.example.Later")
        event = lines.wait_for(lambda e: True)
        self.assertEqual((event["bundleId"], event["title"]), ("org.example.Later", "Gtk"))

    def test_closed_and_unmapped_active_window_is_no_focused_window(self):
        for how in ("close", "unmap"):
            with self.subTest(how=how):
                alpha = self.client("Alpha")
                alpha.window(1, "Going")
                alpha.activate(1)
                _, lines = self.probe()
                lines.wait_for(lambda e: e.get("title") == "Going")
                alpha.send(f"{how} 1")
                event = lines.wait_for(lambda e: True, timeout=2)
                self.assertEqual(event["bundleId"], "Alpha")
                self.assertNotIn("title", event)
                self.assertEqual(lines.quiet_for(0.5), [])

    def test_titles_of_every_length_and_type(self):
        euro = "\u20ac"
        over = (euro * 400000).encode()  # 1.2 MB: beyond the bound of 1 MiB
        cases = [
            ("long UTF-8", "UTF8_STRING", (euro * 100000).encode(), euro * 100000),
            ("beyond the bound, cut at a character", "UTF8_STRING", over, euro * 349525),
            ("invalid UTF-8", "UTF8_STRING", b"ok\xff\xfe!", "ok\ufffd\ufffd!"),
            ("Latin-1 STRING", "STRING", b"\xe9t\xe9", "\u00e9t\u00e9"),
            ("UTF-8 typed STRING", "STRING", "Gr\u00fc\u00dfe".encode(), "Gr\u00fc\u00dfe"),
            ("COMPOUND_TEXT", "COMPOUND_TEXT", b"Gr\xfc\x1b-L\xb0\xd2", "Gr\u00fc\u0410\u0432"),
        ]
        alpha = self.client("Alpha")
        alpha.window(1, "Start")
        alpha.activate(1)
        _, lines = self.probe()
        lines.wait_for(lambda e: e.get("title") == "Start")
        for name, kind, data, expected in cases:
            with self.subTest(name):
                alpha.prop(1, "_NET_WM_NAME", kind, data)
                event = lines.wait_for(lambda e: True)
                self.assertEqual(len(event["title"]), len(expected))
                self.assertEqual(event["title"], expected)
        # An empty _NET_WM_NAME is an empty title (no title in the line), not a reason to
        # fall back to WM_NAME.
        alpha.prop(1, "WM_NAME", "STRING", b"Fallback")
        alpha.prop(1, "_NET_WM_NAME", "UTF8_STRING", b"")
        event = lines.wait_for(lambda e: True)
        self.assertNotIn("title", event)
        self.assertEqual(lines.quiet_for(0.3), [])


class WithoutXResource(Desktop):
    """A server without the X-Resource extension, and clients that set no _NET_WM_PID."""
    options = ("--no-xres",)

    def test_pidless_applications_are_told_apart(self):
        alpha, beta = self.client("Alpha", pid=False), self.client("Beta", pid=False)
        alpha.window(1, "Alpha one")
        beta.window(1, "Beta one")
        alpha.activate(1)
        process, lines = self.probe()
        lines.wait_for(lambda e: e.get("title") == "Alpha one")
        beta.activate(1)
        event = lines.wait_for(lambda e: e["type"] == "focus")
        self.assertEqual((event["bundleId"], event["title"]), ("Beta", "Beta one"))
        self.assertNotIn("pid", event)
        alpha.activate(1)
        self.assertEqual(lines.wait_for(lambda e: e["type"] == "focus")["bundleId"], "Alpha")
        self.assertIsNone(process.poll())


class ProcessEdges(Desktop):
    """Descriptors, signals and readers as a careless or hostile parent leaves them."""

    def titled_window(self, title="Edge"):
        alpha = self.client("Alpha")
        alpha.window(1, title)
        alpha.activate(1)
        return alpha

    def test_closed_standard_output_at_start(self):
        alpha = self.titled_window()
        process, _ = self.probe("--exit-on-stdin-eof", stdout=None,
                                preexec_fn=lambda: os.close(1))
        time.sleep(0.5)
        alpha.send("title 1 Another line for nobody")
        time.sleep(0.5)
        self.assertIsNone(process.poll(), "the lines must not go into the X connection")
        process.stdin.close()
        self.assertEqual(process.wait(timeout=3), 0)
        self.assertEqual(process.stderr.read(), b"")

    def test_closed_standard_input_at_start(self):
        self.titled_window()
        process, _ = self.probe("--exit-on-stdin-eof", stdin=None,
                                preexec_fn=lambda: os.close(0))
        self.assertEqual(process.wait(timeout=3), 0)

    def test_reader_gone_ends_the_probe(self):
        # Python starts children with SIGPIPE restored to the default unless told otherwise;
        # many parents leave it ignored, and the child inherits that.
        for inherited in ("default", "ignored"):
            with self.subTest(sigpipe=inherited):
                alpha = self.titled_window("Reader")
                process, lines = self.probe(restore_signals=inherited == "default")
                lines.wait_for(lambda e: e.get("title") == "Reader")
                process.stdout.close()
                alpha.send("title 1 Nobody reads this")
                self.assertEqual(process.wait(timeout=3), -signal.SIGPIPE)



class Floods(Desktop):
    """Retitle floods while the reader stalls. A desktop of their own: the window manager
    works through a flood's backlog for a while after it."""

    titled_window = ProcessEdges.titled_window

    def test_stalled_reader_costs_bounded_memory_and_ends_in_the_final_state(self):
        alpha = self.titled_window("Before")
        process, lines = self.probe("--exit-on-stdin-eof")
        lines.wait_for(lambda e: e.get("title") == "Before")
        before = memory_kib(process.pid, "VmRSS")
        # A million events while nobody reads the probe's output: a probe that stops reading
        # the X connection meanwhile pulls all of them into memory when the reader resumes
        # (70 MB and more). Growth, not size, so that a sanitizer build's own memory counts
        # only as far as its quarantine, which the sanitizer test preset keeps small.
        alpha.send("flood 1 1000000 1000")
        lines.wait_for(lambda e: e.get("title") == "final", timeout=60)
        self.assertLess(memory_kib(process.pid, "VmHWM") - before, 24 * 1024)
        process.stdin.close()
        self.assertEqual(process.wait(timeout=3), 0)

    def test_end_of_input_while_standard_output_is_full(self):
        alpha = self.titled_window("Full")
        process, lines = self.probe("--exit-on-stdin-eof")
        lines.wait_for(lambda e: e.get("title") == "Full")
        alpha.send("flood 1 20000 8000")  # far more than a pipe holds; nobody reads
        process.stdin.close()
        self.assertEqual(process.wait(timeout=3), 0)
        written = b""
        while chunk := os.read(process.stdout.fileno(), 65536):
            written += chunk
        for line in written.splitlines():
            json.loads(line)  # whole lines only


class BackendChoice(Desktop):
    """ORVEL_BACKEND forces a desktop by name; anything that cannot start falls back to the
    headless desktop with one line on standard error."""

    def empty_compositor(self):
        """An environment with a Wayland compositor that offers nothing but the core."""
        runtime = tempfile.mkdtemp(prefix="orvel-wayland-")
        compositor = subprocess.Popen([EMPTY_COMPOSITOR],
                                      env=dict(self.env, XDG_RUNTIME_DIR=runtime),
                                      stdout=subprocess.PIPE, text=True)
        self.addCleanup(compositor.stdout.close)
        self.addCleanup(compositor.wait)
        self.addCleanup(compositor.kill)
        return dict(self.env, XDG_RUNTIME_DIR=runtime,
                    WAYLAND_DISPLAY=compositor.stdout.readline().strip())

    @unittest.skipIf(EMPTY_COMPOSITOR == "none", "built without the Wayland desktops")
    def test_xwayland_idle_counter_is_not_taken_for_the_users(self):
        # XWayland's idle counter sees only the input that reaches X windows: beside a
        # compositor without an idle protocol the probe says it cannot tell, and is never idle.
        env = self.empty_compositor()
        process = subprocess.Popen([PROBE, "--exit-on-stdin-eof", "--idle-after=1"], env=env,
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        written = Lines(process).quiet_for(2.5)
        process.stdin.close()
        self.assertEqual(process.wait(timeout=5), 0)
        errors = process.stderr.read().decode()
        process.stdout.close()
        process.stderr.close()
        self.assertEqual([e for e in written if e["type"] == "idle"], [])
        self.assertIn("Leerlauf kann auf diesem Desktop nicht erkannt werden", errors)

    def test_forced_and_fallback_desktops(self):
        alpha = self.client("Alpha")
        alpha.window(1, "Chosen")
        alpha.activate(1)
        no_display = {k: v for k, v in self.env.items() if k != "DISPLAY"}
        cases = [
            ("x11 forced", dict(self.env, ORVEL_BACKEND="x11"), True, ""),
            ("x11 in a Wayland session", dict(self.env, WAYLAND_DISPLAY="wayland-9"), True,
             "orvel-probe: Wayland-Sitzung: nur X11-Fenster (XWayland) sind sichtbar, "
             "native Wayland-Fenster nicht\n"),
            ("headless forced", dict(self.env, ORVEL_BACKEND="headless"), False, ""),
            ("unknown name", dict(self.env, ORVEL_BACKEND="bogus"), False,
             "orvel-probe: unbekanntes Backend in ORVEL_BACKEND: bogus\n"),
            ("x11 forced without a display", dict(no_display, ORVEL_BACKEND="x11"), False,
             "orvel-probe: ORVEL_BACKEND=x11: keine Verbindung zum X-Server\n"),
            ("wlroots forced without a compositor",
             dict(self.env, ORVEL_BACKEND="wlroots", WAYLAND_DISPLAY="wayland-9"), False,
             "orvel-probe: ORVEL_BACKEND=wlroots: "
             "keine Wayland-Verbindung mit zwlr_foreign_toplevel_manager_v1\n"),
            ("no display at all", no_display, False,
             "orvel-probe: keine Verbindung zum X-Server\n"),
        ]
        if EMPTY_COMPOSITOR != "none":
            wayland = self.empty_compositor()
            cases += [
                ("x11 beside a compositor without the toplevel protocol", wayland, True,
                 "orvel-probe: Wayland-Sitzung: nur X11-Fenster (XWayland) sind sichtbar, "
                 "native Wayland-Fenster nicht\n"),
                ("wlroots forced on a compositor without it",
                 dict(wayland, ORVEL_BACKEND="wlroots"), False,
                 "orvel-probe: ORVEL_BACKEND=wlroots: "
                 "keine Wayland-Verbindung mit zwlr_foreign_toplevel_manager_v1\n"),
            ]
        for name, env, focus, error in cases:
            with self.subTest(name):
                process = subprocess.run([PROBE, "--once"], env=env, capture_output=True,
                                         timeout=10)
                self.assertEqual(process.returncode, 0)
                lines = [json.loads(line) for line in process.stdout.splitlines()]
                self.assertEqual(lines[0]["type"], "status")
                self.assertEqual(len(lines), 2 if focus else 1, lines)
                if focus:
                    self.assertEqual(lines[1]["title"], "Chosen")
                self.assertEqual(process.stderr.decode(), error)


class DumpWindow(Desktop):
    options = ("--bus",)

    def test_dump_of_a_gtk_window(self):
        env = dict(self.env, GTK_A11Y="atspi", NO_AT_BRIDGE="0")
        dialog = subprocess.Popen(["zenity", "--question", "--title=Probe dump",
                                   "--text=Ist das fokussiert?"], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            subprocess.run(["xdotool", "search", "--sync", "--name", "Probe dump",
                            "windowactivate", "--sync"], env=self.env, timeout=15, check=True,
                           capture_output=True)
            deadline = time.monotonic() + 10
            while True:
                process, _ = self.probe("--once", "--dump-window")
                out, err = process.communicate(timeout=20)
                text = err.decode()
                if "role" in text or time.monotonic() > deadline:
                    break
                time.sleep(0.5)
            self.assertEqual(process.returncode, 0)
            self.assertEqual(out, b"")
            lines = text.splitlines()
            self.assertEqual(lines[0], "orvel-probe: App: Zenity", text)
            self.assertTrue(lines[1].startswith("orvel-probe: AXRole="), text)
            self.assertTrue(any(line.startswith("orvel-probe:   AXRole=") for line in lines), text)
            self.assertTrue(any(line.startswith("orvel-probe:     AXRole=") for line in lines), text)
            self.assertFalse(any(line.startswith("orvel-probe:       ") for line in lines), text)
        finally:
            dialog.kill()
            dialog.wait()

    def test_dump_without_accessibility_bus(self):
        alpha = self.client("Alpha")
        alpha.window(1, "No bus")
        alpha.activate(1)
        env = {k: v for k, v in self.env.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
        process = subprocess.run([PROBE, "--dump-window"], env=env, capture_output=True,
                                 timeout=10)
        self.assertEqual(process.returncode, 0)
        self.assertEqual(process.stdout, b"")
        self.assertEqual(process.stderr.decode(),
                         "orvel-probe: kein fokussiertes Fenster f\u00fcr Alpha\n")


class ServerGoesAway(unittest.TestCase):
    def test_probe_ends_cleanly_when_the_x_server_goes_away(self):
        state, env = start_desktop()
        try:
            process = subprocess.Popen([PROBE], env=env, stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            Lines(process).wait_for(lambda e: e["type"] == "status")
        finally:
            stop_desktop(state)
        out, err = process.communicate(timeout=5)
        self.assertEqual(process.returncode, 0)
        self.assertEqual(err.decode(), "orvel-probe: Verbindung zum X-Server verloren\n")


if __name__ == "__main__":
    unittest.main(verbosity=2)
