#!/usr/bin/python3
"""End-to-end tests of orvel-probe on a real headless sway with foot terminals as its windows.
Usage: test_sway_probe.py PROBE HEADLESS_SWAY_SCRIPT"""
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

from lines import Lines

PROBE, SWAY = sys.argv[1:3]
del sys.argv[1:3]


def start_sway():
    state = tempfile.mktemp(prefix="orvel-sway-state-")
    subprocess.run([SWAY, "start", state], check=True)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "I3SOCK")}
    user = None
    with open(state) as handle:
        for line in handle:
            if line.startswith("export "):
                key, _, value = line[len("export "):].strip().partition("=")
                env[key] = value
            elif line.startswith("SWAY_USER="):
                user = line.strip().partition("=")[2]
    return state, env, user


class Terminal:
    """A foot window with its own application id; its title is set through its terminal."""

    def __init__(self, env, user, app_id, title):
        self.env, self.app_id = env, app_id
        self.process = subprocess.Popen(
            ["runuser", "-u", user, "--", "env", "LANG=C.UTF-8",
             f"XDG_RUNTIME_DIR={env['XDG_RUNTIME_DIR']}", f"WAYLAND_DISPLAY={env['WAYLAND_DISPLAY']}",
             "foot", "--app-id", app_id, "--title", title, "sh", "-c", "exec sleep 1d"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.pty = None
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and not self.window():
            time.sleep(0.05)
        if not self.window():
            raise AssertionError(f"no sway window for {app_id}")

    def window(self):
        tree = json.loads(self.swaymsg("-t", "get_tree"))
        pending = [tree]
        while pending:
            node = pending.pop()
            if node.get("app_id") == self.app_id:
                return node
            pending += node.get("nodes", []) + node.get("floating_nodes", [])
        return None

    def swaymsg(self, *args):
        return subprocess.run(["swaymsg", "-s", self.env["SWAYSOCK"], *args], check=True,
                              capture_output=True, text=True, timeout=10).stdout

    def focus(self):
        self.swaymsg(f"[app_id={self.app_id}] focus")

    def retitle(self, title):
        if self.pty is None:
            shell = subprocess.run(["pgrep", "-f", "sleep 1d"], capture_output=True,
                                   text=True).stdout.split()
            for pid in shell:
                link = os.readlink(f"/proc/{pid}/fd/0")
                if self.owns(pid):
                    self.pty = link
        with open(self.pty, "w") as terminal:
            terminal.write(f"\033]2;{title}\007")

    def owns(self, pid):
        """Whether the process runs inside this terminal."""
        window = self.window()
        parent = pid
        while parent and parent != "1":
            if int(parent) == window["pid"]:
                return True
            with open(f"/proc/{parent}/stat") as stat:
                parent = stat.read().rsplit(")", 1)[1].split()[1]
        return False

    def close(self):
        self.swaymsg(f"[app_id={self.app_id}] kill")

    def end(self):
        """Closes the window, if it is still there, and waits until sway has let it go."""
        if self.window():
            self.close()
        deadline = time.monotonic() + 5
        while self.window() and time.monotonic() < deadline:
            time.sleep(0.05)
        self.process.kill()
        self.process.wait()


class Sway(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.state, cls.env, cls.user = start_sway()

    @classmethod
    def tearDownClass(cls):
        subprocess.run([SWAY, "stop", cls.state], check=False)

    def setUp(self):
        self.terminals = []
        self.process = None

    def tearDown(self):
        if self.process:
            if self.process.poll() is None:
                self.process.kill()
            self.process.wait()
            for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
                stream.close()
        for terminal in self.terminals:
            terminal.end()

    def terminal(self, app_id, title):
        terminal = Terminal(self.env, self.user, app_id, title)
        self.terminals.append(terminal)
        return terminal

    def probe(self, *flags):
        self.process = subprocess.Popen([PROBE, *flags], env=self.env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.lines = Lines(self.process)

    def test_focus_retitle_close(self):
        alpha = self.terminal("org.example.Alpha", "Alpha one")
        beta = self.terminal("org.example.Beta", "Beta one")
        beta.focus()
        self.probe("--exit-on-stdin-eof")
        self.assertEqual(self.lines.wait_for(lambda e: True)["type"], "status")
        first = self.lines.wait_for(lambda e: True)
        self.assertEqual((first["bundleId"], first["title"]), ("org.example.Beta", "Beta one"))
        self.assertEqual(first["pid"], beta.window()["pid"])

        alpha.focus()
        event = self.lines.wait_for(lambda e: True)
        self.assertEqual((event["bundleId"], event["title"]), ("org.example.Alpha", "Alpha one"))

        alpha.retitle("Gr\u00fc\u00dfe \u2014 zwei")
        self.assertEqual(self.lines.wait_for(lambda e: True)["title"], "Gr\u00fc\u00dfe \u2014 zwei")
        beta.retitle("not focused")  # the previous window: nothing
        self.assertEqual(self.lines.quiet_for(0.5), [])

        alpha.close()
        event = self.lines.wait_for(lambda e: True)
        # sway focuses the next window at once: the last line is Beta's.
        while event["bundleId"] != "org.example.Beta":
            event = self.lines.wait_for(lambda e: True)
        self.assertEqual(event.get("title"), "not focused")

        self.process.stdin.close()
        self.assertEqual(self.process.wait(timeout=3), 0)

    def test_rapid_switches_end_in_the_final_state(self):
        alpha = self.terminal("org.example.Alpha", "A")
        beta = self.terminal("org.example.Beta", "B")
        alpha.focus()
        self.probe()
        self.lines.wait_for(lambda e: e.get("title") == "A")
        commands = ";".join(f"[app_id=org.example.{'Beta' if i % 2 == 0 else 'Alpha'}] focus"
                            for i in range(199))
        beta.swaymsg(commands)
        written = []
        while more := self.lines.quiet_for(1.0):
            written += more
        self.assertTrue(written)
        self.assertEqual(written[-1]["title"], "B")
        for earlier, later in zip(written, written[1:]):
            self.assertNotEqual(earlier["title"], later["title"])

    def test_xwayland_window_is_known_by_its_class(self):
        alpha = self.terminal("org.example.Alpha", "Native")
        alpha.focus()
        self.probe()
        self.lines.wait_for(lambda e: e.get("title") == "Native")
        alpha.swaymsg("exec xterm -class XApp -T 'X title' -e sleep 1d")
        event = self.lines.wait_for(lambda e: e.get("bundleId") == "XApp", timeout=15)
        self.assertEqual((event["app"], event["title"]), ("XApp", "X title"))
        self.assertGreater(event["pid"], 0)
        alpha.swaymsg("[class=XApp] kill")

    def test_windows_of_one_application(self):
        # footclient windows all belong to the foot server's process.
        server = subprocess.Popen(
            ["runuser", "-u", self.user, "--", "env", "LANG=C.UTF-8",
             f"XDG_RUNTIME_DIR={self.env['XDG_RUNTIME_DIR']}",
             f"WAYLAND_DISPLAY={self.env['WAYLAND_DISPLAY']}", "foot", "--server"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            swaymsg = ["swaymsg", "-s", self.env["SWAYSOCK"]]
            server_socket = os.path.join(self.env["XDG_RUNTIME_DIR"],
                                         f"foot-{self.env['WAYLAND_DISPLAY']}.sock")
            self.wait_until(lambda: os.path.exists(server_socket))
            for title in ("One", "Two"):
                subprocess.run([*swaymsg, f"exec footclient --app-id org.example.Same "
                                          f"--title {title} sh -c 'exec sleep 1d'"],
                               check=True, capture_output=True)
                self.wait_until(lambda: subprocess.run(
                    [*swaymsg, f'[title="{title}"] mark --add ready-{title}'],
                    capture_output=True).returncode == 0)
            subprocess.run([*swaymsg, '[title="One"] focus'], check=True, capture_output=True)
            self.probe()
            first = self.lines.wait_for(lambda e: e.get("title") == "One", timeout=10)
            subprocess.run([*swaymsg, '[title="Two"] focus'], check=True, capture_output=True)
            second = self.lines.wait_for(lambda e: True)
            self.assertEqual(second["title"], "Two")
            self.assertEqual((second["bundleId"], second["pid"]),
                             (first["bundleId"], first["pid"]))
        finally:
            subprocess.run(["swaymsg", "-s", self.env["SWAYSOCK"], "[app_id=org.example.Same] kill"],
                           capture_output=True)
            server.kill()
            server.wait()

    def wait_until(self, condition, timeout=10.0):
        deadline = time.monotonic() + timeout
        while not condition():
            self.assertLess(time.monotonic(), deadline, "the desktop did not get there")
            time.sleep(0.05)

    def test_once(self):
        alpha = self.terminal("org.example.Alpha", "Once")
        alpha.focus()
        result = subprocess.run([PROBE, "--once"], env=self.env, capture_output=True, timeout=5)
        self.assertEqual(result.returncode, 0)
        lines = [json.loads(line) for line in result.stdout.splitlines()]
        self.assertEqual(len(lines), 2)
        self.assertEqual((lines[1]["bundleId"], lines[1]["title"]), ("org.example.Alpha", "Once"))
        self.assertEqual(result.stderr, b"")


class SwayGoesAway(unittest.TestCase):
    def test_probe_ends_cleanly_when_sway_exits(self):
        state, env, _ = start_sway()
        try:
            process = subprocess.Popen([PROBE], env=env, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE)
            time.sleep(0.5)
            subprocess.run(["swaymsg", "-s", env["SWAYSOCK"], "exit"], capture_output=True)
            out, err = process.communicate(timeout=5)
        finally:
            subprocess.run([SWAY, "stop", state], check=False)
        self.assertEqual(process.returncode, 0)
        self.assertEqual(err.decode(), "orvel-probe: Verbindung zu sway verloren\n")
        self.assertTrue(out.endswith(b"\n"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
