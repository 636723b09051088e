#!/usr/bin/python3
"""End-to-end tests of the active browser tab on Linux, read from the accessibility tree of real
Firefox ESR and Chromium on a headless X desktop with a session bus, accessibility enabled for
this test session only. Pages are local files. Usage:
test_browser_tabs.py PROBE TEST_CLIENT HEADLESS_DESKTOP_SCRIPT READ_TAB
(READ_TAB: Tests/atspi/read_tab.cpp, which reads a tab as the probe does and tells the cost)"""
import json
import os
import select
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
from lines import finish as finish_probe

PROBE, CLIENT, DESKTOP, READ_TAB = sys.argv[1:5]
del sys.argv[1:5]

PAGES = {
    "one.html": "<title>Seite Eins</title><p>eins</p>",
    "two.html": "<title>Seite Zwei</title><p>zwei</p>",
    "retitle.html": "<title>Vorher</title><p>gleich</p>"
                    "<script>setTimeout(() => document.title = 'Neuer Titel', 1500)</script>",
}
TAB_KEYS = ("url", "pageTitle", "private")

class BrowserTabs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = desktops.X11Session(DESKTOP, CLIENT)
        cls.env = cls.desktop.env
        cls.env["HOME"] = cls.folder = tempfile.mkdtemp(prefix="orvel-browsers-")
        cls.desktop.enable_accessibility()  # for this session's bus only
        cls.pages = os.path.join(cls.folder, "pages")
        os.mkdir(cls.pages)
        for name, body in PAGES.items():
            with open(os.path.join(cls.pages, name), "w") as page:
                page.write(f"<!DOCTYPE html><html><head><meta charset='utf-8'>{body}</html>")

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def setUp(self):
        self.cleanups = []

    def tearDown(self):
        for cleanup in reversed(self.cleanups):
            cleanup()

    def url(self, name):
        return "file://" + os.path.join(self.pages, name)

    def browser(self, kind, accessible=True):
        browser = Browser(kind, self.env, self.folder, accessible)
        self.cleanups.append(browser.close)
        return browser

    def probe(self):
        process = desktops.spawn([PROBE, "--exit-on-stdin-eof"], env=self.env, stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)

        def end():
            desktops.end(process)
            for stream in (process.stdin, process.stdout, process.stderr):
                stream.close()
        self.cleanups.append(end)
        return process, Lines(process)

    def other_window(self):
        client = desktops.TestClient([CLIENT], self.env, "Notizen")
        self.cleanups.append(client.end)
        xid = client.send("window 1 Einkaufsliste")[2]

        def focus():
            # A window manager busy with a browser's new window may let a request go: ask
            # again until the window is active.
            def active():
                subprocess.run(["xdotool", "windowactivate", xid], env=self.env, timeout=10,
                               capture_output=True)
                time.sleep(0.2)
                return subprocess.run(["xdotool", "getactivewindow"], env=self.env, timeout=10,
                                      capture_output=True, text=True).stdout.strip() == xid
            desktops.wait_until(active, "the other window active", timeout=20)
        return focus

    def follow_a_browser(self, kind, window_suffix):
        focus_other = self.other_window()
        browser = self.browser(kind)
        browser.open(self.url("one.html"))
        process, lines = self.probe()
        # Every wait is for a whole state: the window's title, the page's and the address may
        # change in separate lines while a page loads.
        first = lines.wait_for(lambda e: e.get("url") == self.url("one.html") and
                               e.get("pageTitle") == "Seite Eins" and
                               e.get("title") == "Seite Eins" + window_suffix, timeout=30)
        self.assertIs(first["private"], False)

        browser.open(self.url("two.html"))  # a new tab, shown at once
        event = lines.wait_for(lambda e: e.get("url") == self.url("two.html") and
                               e.get("pageTitle") == "Seite Zwei", timeout=15)
        self.assertIs(event["private"], False)

        browser.previous_tab("Seite Zwei" + window_suffix)  # back to the first tab
        lines.wait_for(lambda e: e.get("url") == self.url("one.html") and
                       e.get("pageTitle") == "Seite Eins", timeout=10)

        browser.open(self.url("retitle.html"))  # the page retitles itself after 1.5 s
        # The page's title and the window's may change in two lines, in either order.
        event = lines.wait_for(lambda e: e.get("pageTitle") == "Neuer Titel" and
                               e.get("title") == "Neuer Titel" + window_suffix, timeout=15)
        self.assertEqual(event["url"], self.url("retitle.html"))

        browser.open(self.url("two.html"), private=True)
        event = lines.wait_for(lambda e: e.get("private") is True, timeout=20)
        self.assertEqual(sorted(event), ["app", "bundleId", "pid", "private", "ts", "type", "v"])

        focus_other()  # a window of another application: no tab fields
        event = lines.wait_for(lambda e: e.get("bundleId") == "Notizen", timeout=10)
        self.assertFalse(set(TAB_KEYS) & set(event), event)

        browser.close()  # gone while another application is in front: no tab is left
        written = lines.quiet_for(2.5)
        if written:  # the window manager may have moved the focus on the way
            self.assertFalse(set(TAB_KEYS) & set(written[-1]), written)
        self.assertIsNone(process.poll())
        process.stdin.close()
        self.assertEqual(process.wait(timeout=5), 0)
        self.assertEqual(process.stderr.read(), b"")

    def poll_cost(self, kind, window_suffix):
        """Reads of a tab that did not change, after the first: three accessibility calls at
        most (the frame still active, the document still showing, its address)."""
        browser = self.browser(kind)
        browser.open(self.url("one.html"))
        _, lines = self.probe()
        first = lines.wait_for(lambda e: e.get("url") == self.url("one.html") and
                               e.get("title") == "Seite Eins" + window_suffix, timeout=30)
        result = subprocess.run([READ_TAB, str(first["pid"]), first["bundleId"], first["title"],
                                 "5"], env=self.env, capture_output=True, text=True, timeout=30)
        reads = [json.loads(line) for line in result.stdout.splitlines()]
        # On a busy machine the browser may answer the first read's calls past their bound: that
        # read is late and names nothing, and the next one reads the tab whole.
        if reads and reads[0].get("timedOut"):
            self.assertNotIn("url", reads[0], reads)
            reads = reads[1:]
        else:
            reads = reads[:4]
        self.assertEqual([read.get("url") for read in reads], [self.url("one.html")] * 4, reads)
        self.assertGreater(reads[0]["calls"], 3, reads)
        self.assertTrue(all(read["calls"] <= 3 for read in reads[1:]), reads)

    def test_polls_of_an_unchanged_tab_cost_three_calls_in_firefox(self):
        self.poll_cost("firefox", " — Mozilla Firefox")

    def test_polls_of_an_unchanged_tab_cost_three_calls_in_chromium(self):
        self.poll_cost("chromium", " - Chromium")

    def test_firefox(self):
        self.follow_a_browser("firefox", " — Mozilla Firefox")

    def test_chromium(self):
        self.follow_a_browser("chromium", " - Chromium")

    def test_closing_the_browser_in_front(self):
        self.other_window()()
        browser = self.browser("firefox")
        browser.open(self.url("one.html"))
        process, lines = self.probe()
        lines.wait_for(lambda e: e.get("url") == self.url("one.html"), timeout=30)
        browser.close()
        # The window manager focuses the other window, or none: either way no tab is left.
        lines.wait_for(lambda e: not set(TAB_KEYS) & set(e), timeout=10)
        self.assertIsNone(process.poll())

    def test_a_browser_that_hangs_does_not_hold_the_probe(self):
        focus_other = self.other_window()
        browser = self.browser("firefox")
        browser.open(self.url("one.html"))
        process, lines = self.probe()
        lines.wait_for(lambda e: e.get("url") == self.url("one.html"), timeout=30)
        os.killpg(browser.process.pid, signal.SIGSTOP)  # every call to it now times out
        self.cleanups.append(lambda: os.killpg(browser.process.pid, signal.SIGCONT))
        time.sleep(4.5)  # two polls of the stopped browser
        focus_other()
        # A tab read is bounded like a tab script (2 s); D-Bus's own timeout would be 25 s.
        lines.wait_for(lambda e: e.get("bundleId") == "Notizen", timeout=10)
        self.assertIsNone(process.poll())
        # A browser that does not answer is not one without a tree: nothing said about it.
        process.stdin.close()
        self.assertEqual(process.wait(timeout=5), 0)
        self.assertEqual(process.stderr.read(), b"")

    def test_accessibility_off_is_said_only_when_the_switch_says_so(self):
        # With the switch on, a browser without a page tree (Chromium without renderer
        # accessibility) and a window of another program under a browser's class are only
        # tabs unknown; with it off, the missing tree is said, once.
        cases = [
            ("Chromium", True, lambda: self.browser("chromium", accessible=False).open(
                self.url("one.html"))),
            ("firefox-esr", True, lambda: self.cleanups.append(self.window_of_class(
                "firefox-esr"))),
            ("firefox-esr", False, lambda: self.cleanups.append(self.window_of_class(
                "firefox-esr"))),
        ]
        self.cleanups.append(self.desktop.enable_accessibility)
        for bundle_id, switched_on, show in cases:
            with self.subTest(bundle_id=bundle_id, switched_on=switched_on):
                subprocess.run(["busctl", "--user", "set-property", "org.a11y.Bus",
                                "/org/a11y/bus", "org.a11y.Status", "IsEnabled", "b",
                                "true" if switched_on else "false"], env=self.env, check=True)
                show()
                process, lines = self.probe()
                event = lines.wait_for(lambda e: e.get("bundleId") == bundle_id, timeout=30)
                self.assertFalse(set(TAB_KEYS) & set(event), event)
                time.sleep(5)  # two more polls
                desktops.end(process)
                said = process.stderr.read().decode()
                self.assertEqual(said, "" if switched_on else
                                 f"orvel-probe: Tab von {bundle_id} nicht lesbar: "
                                 "Barrierefreiheit (AT-SPI) ist aus\n")

    def window_of_class(self, cls):
        """A window of the test client with the class of a browser; it has no tree."""
        client = desktops.TestClient([CLIENT], self.env, cls)
        xid = client.send(f"window 1 {cls}-fenster")[2]
        subprocess.run(["xdotool", "windowactivate", "--sync", xid], env=self.env, timeout=10,
                       capture_output=True)
        return client.end


# A stand-in for the accessibility bus and the applications on it (Tests/atspi): no real browser
# can be made to hold its socket or stop answering at will.
FAKES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "atspi")

# What the probe documents (docs/protocol.md): a tab read is given up after 2.5 s, and lines a
# host does not take are given 2 s more at the end; end of input lets lines leave for 0.5 s.
# Each end is awaited a second longer: liveness checks, not measures.
ONCE_BOUND = 2.5 + 2.0 + 1.0
END_OF_INPUT_BOUND = 0.5 + 1.0
FAKE_FRAME = "Seite — Mozilla Firefox"


class PeersThatHoldOn(unittest.TestCase):
    """No peer holds the probe: a browser window whose application names a socket that never
    takes a connection, an accessibility bus that never does, a launcher or an application that
    never answers, a host that never reads. In turn each is in front while the probe still writes
    the focus switches, reads tabs again once the peer is gone, and ends with --once and with
    the end of its input within their bounds."""

    @classmethod
    def setUpClass(cls):
        cls.desktop = desktops.X11Session(DESKTOP, CLIENT)
        cls.env = cls.desktop.env
        cls.env.pop("AT_SPI_BUS_ADDRESS", None)
        cls.folder = tempfile.mkdtemp(prefix="orvel-held-")
        cls.bus = subprocess.Popen(["dbus-daemon", "--nofork", "--print-address=1",
                                    "--config-file=" + os.path.join(FAKES, "private-bus.conf")],
                                   stdout=subprocess.PIPE, text=True)
        cls.bus_address = cls.bus.stdout.readline().strip()

    @classmethod
    def tearDownClass(cls):
        cls.bus.kill()
        cls.bus.wait()
        cls.bus.stdout.close()
        cls.desktop.stop()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def setUp(self):
        self.cleanups = []
        self.other = desktops.TestClient([CLIENT], self.env, "Notizen")
        self.cleanups.append(self.other.end)
        self.other_xid = self.other.send("window 1 Einkaufsliste")[2]
        self.windows = desktops.TestClient([CLIENT], self.env, "firefox-esr")
        self.cleanups.append(self.windows.end)
        self.names = iter(range(1, 1000))
        # Where applications register: the launcher's own bus once there is one.
        self.application_bus = self.bus_address

    def tearDown(self):
        for cleanup in reversed(self.cleanups):
            cleanup()

    def helper(self, script, *arguments, bus=None, lines=1):
        """One of the fakes, once it is ready: its end (also left to tearDown) and the words of
        its first line, then its next lines - 1 lines."""
        env = dict(self.env)
        if bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = bus
        process = desktops.spawn(["/usr/bin/python3", os.path.join(FAKES, script), *arguments],
                                 env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 text=True)

        def end():
            if process.stdin.closed:
                return
            process.stdin.close()  # a launcher takes its copy of the interpreter with it
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                desktops.end(process)
            process.stdout.close()
        self.cleanups.append(end)
        ready = process.stdout.readline().split()
        self.assertTrue(ready and ready[0] == "ready", script)
        ready += [process.stdout.readline().strip() for _ in range(lines - 1)]
        return end, ready

    def launcher(self, address):
        """The accessibility bus's launcher, installed as the system installs it, which answers
        address ("own": that of the bus it runs itself, as the real launcher does, which the
        applications started after it join); its end."""
        own = address == "own"
        end, ready = self.helper("fake_bus_launcher.py", "installed",
                                 "run:/usr/bin/dbus-daemon" if own else address, "on",
                                 lines=2 if own else 1)
        # Its copy of the interpreter goes with it, also when it had to be killed.
        self.cleanups.append(lambda: shutil.rmtree(ready[2], ignore_errors=True))
        if own:
            self.application_bus = ready[3]
        return end

    def held(self, kind):
        path = os.path.join(self.folder, f"held-{kind}-{next(self.names)}")
        self.helper("held_socket.py", kind, path)
        return "unix:path=" + path

    def application(self, direct=""):
        """An application on the accessibility bus with a browser's frame and page, which names
        direct for direct calls; its pid and its end."""
        end, ready = self.helper("fake_accessible_app.py", "browser", direct,
                                 bus=self.application_bus)
        return int(ready[1]), end

    def browser_window(self, pid):
        """A window of the browser's class that the application claims, in front."""
        name = next(self.names)
        xid = self.windows.send(f"window {name} {FAKE_FRAME}")[2]
        self.windows.send(f"setpid {name} {pid}")
        self.focus(xid)
        return xid

    def focus(self, xid):
        subprocess.run(["xdotool", "windowactivate", "--sync", xid], env=self.env, timeout=10,
                       check=True, capture_output=True)

    def probe(self, *flags, stdout=subprocess.PIPE):
        process = desktops.spawn([PROBE, *flags], env=self.env, stdin=subprocess.PIPE,
                                 stdout=stdout, stderr=subprocess.DEVNULL)
        self.cleanups.append(lambda: finish_probe(process))
        return process

    def check_the_probe_is_not_held(self, browser_xid):
        """With the browser window in front: the switches are written, and --once and the end of
        input end the probe within their bounds."""
        process = self.probe("--exit-on-stdin-eof")
        lines = Lines(process)
        lines.wait_for(lambda e: e.get("bundleId") == "firefox-esr", timeout=10)
        time.sleep(2.5)  # a poll of the tab
        self.focus(self.other_xid)
        lines.wait_for(lambda e: e.get("bundleId") == "Notizen", timeout=10)
        self.focus(browser_xid)
        lines.wait_for(lambda e: e.get("bundleId") == "firefox-esr", timeout=10)
        time.sleep(1)
        process.stdin.close()
        self.assertEqual(process.wait(timeout=END_OF_INPUT_BOUND), 0)

        once = self.probe("--once")
        self.assertEqual(once.wait(timeout=ONCE_BOUND), 0)
        written = [json.loads(line) for line in once.stdout.read().splitlines()]
        self.assertEqual([e["type"] for e in written], ["status", "focus"], written)
        self.assertEqual(written[1]["bundleId"], "firefox-esr")

    def test_an_application_whose_own_socket_never_takes_the_connection(self):
        self.launcher("own")
        for kind in ("full", "mute"):
            with self.subTest(kind=kind):
                pid, end_holder = self.application(direct=self.held(kind))
                try:
                    self.check_the_probe_is_not_held(self.browser_window(pid))
                    process = self.probe()
                    lines = Lines(process)
                    lines.wait_for(lambda e: e.get("pid") == pid, timeout=10)
                    time.sleep(2.5)  # a poll of the tab
                finally:
                    end_holder()  # the application goes, and another browser comes
                pid, end_browser = self.application()
                try:
                    self.browser_window(pid)
                    lines.wait_for(lambda e: e.get("pid") == pid and e.get("url", "").startswith(
                        "https://example.org/seite?"), timeout=10)
                finally:
                    end_browser()
                    finish_probe(process)

    def test_an_accessibility_bus_that_never_takes_the_connection(self):
        pid, _ = self.application()
        for kind in ("full", "greeted"):
            with self.subTest(kind=kind):
                end_launcher = self.launcher(self.held(kind))
                try:
                    self.check_the_probe_is_not_held(self.browser_window(pid))
                finally:
                    end_launcher()  # gives the name up

    def test_a_launcher_that_never_answers(self):
        pid, _ = self.application()
        self.launcher("never")
        self.check_the_probe_is_not_held(self.browser_window(pid))

    def test_an_application_that_never_answers(self):
        self.launcher("own")
        pid, _ = self.application()
        xid = self.browser_window(pid)
        os.kill(pid, signal.SIGSTOP)
        self.cleanups.append(lambda: os.kill(pid, signal.SIGCONT))
        self.check_the_probe_is_not_held(xid)

    def test_a_host_that_never_reads(self):
        self.launcher("own")
        pid, _ = self.application()
        browser_xid = self.browser_window(pid)
        for flags in (["--once"], ["--exit-on-stdin-eof"]):
            with self.subTest(flags=flags):
                read_end, write_end = full_pipe()
                self.cleanups.append(lambda fd=read_end: os.close(fd))
                process = self.probe(*flags, stdout=write_end)
                os.close(write_end)
                if flags == ["--once"]:
                    self.assertEqual(process.wait(timeout=ONCE_BOUND), 0)
                    continue
                for _ in range(3):  # switches the host does not read yet
                    self.focus(self.other_xid)
                    self.focus(browser_xid)
                time.sleep(1)
                # Once the host reads, the newest state comes last.
                written = read_lines_after_filler(read_end, seconds=2)
                self.assertEqual(written[-1].get("bundleId"), "firefox-esr", written)
                self.focus(self.other_xid)
                written = read_lines_after_filler(read_end, seconds=1)
                self.assertEqual(written[-1].get("bundleId"), "Notizen", written)
                process.stdin.close()
                self.assertEqual(process.wait(timeout=END_OF_INPUT_BOUND), 0)


def full_pipe():
    """A pipe whose buffer is full: a writer to it waits until the other end reads."""
    read_end, write_end = os.pipe()
    os.set_blocking(write_end, False)
    for size in (65536, 1):
        try:
            while True:
                os.write(write_end, b"x" * size)
        except BlockingIOError:
            pass
    os.set_blocking(write_end, True)
    return read_end, write_end


def read_lines_after_filler(fd, seconds):
    """What the probe wrote after the filler, read for the seconds."""
    data = b""
    deadline = time.monotonic() + seconds
    while (left := deadline - time.monotonic()) > 0:
        if select.select([fd], [], [], left)[0]:
            data += os.read(fd, 65536)
    return [json.loads(line) for line in data.lstrip(b"x").splitlines()]


if __name__ == "__main__":
    unittest.main(verbosity=2)
