#!/usr/bin/python3
"""The sway window source against a scripted compositor that speaks sway's IPC (i3-ipc) on a
Unix socket: the tree at start, window and workspace events, the socket closing. Usage:
test_sway_ipc.py PROBE"""
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import unittest

from lines import Lines

PROBE = sys.argv[1]
del sys.argv[1:2]

MAGIC = b"i3-ipc"
SUBSCRIBE, GET_TREE = 2, 4
WINDOW_EVENT, WORKSPACE_EVENT = 0x80000003, 0x80000000


def message(kind, payload):
    # sway passes titles on as the client's bytes: a lone surrogate escape ("\udcff") in a
    # text here goes out as that raw byte.
    data = json.dumps(payload, ensure_ascii=False).encode("utf-8", "surrogateescape")
    return MAGIC + struct.pack("=II", len(data), kind) + data


def window(wid, pid, title, app_id=None, cls=None, focused=False):
    node = {"id": wid, "type": "con", "pid": pid, "name": title, "app_id": app_id,
            "focused": focused, "nodes": [], "floating_nodes": []}
    if cls:
        node["window_properties"] = {"class": cls, "instance": cls.lower()}
    return node


def tree(*windows, workspace_focused=False, scratchpad=()):
    workspace = {"id": 3, "type": "workspace", "name": "1", "focused": workspace_focused,
                 "nodes": list(windows), "floating_nodes": []}
    hidden = {"id": 5, "type": "workspace", "name": "__i3_scratch", "focused": False,
              "nodes": [], "floating_nodes": list(scratchpad)}
    return {"id": 1, "type": "root", "focused": False, "floating_nodes": [],
            "nodes": [{"id": 2, "type": "output", "focused": False, "floating_nodes": [],
                       "nodes": [workspace]},
                      {"id": 6, "type": "output", "name": "__i3", "focused": False,
                       "floating_nodes": [], "nodes": [hidden]}]}


class FakeSway:
    """Answers SUBSCRIBE and GET_TREE; events go to the connection that subscribed. A socket
    that does not answer: with answers "none" it answers nothing, with "subscription" only the
    subscription, with "half" it stops inside its first reply; with "full" it accepts no
    connection and its backlog is full."""

    def __init__(self, initial_tree, answers="all"):
        self.answers = answers
        self.folder = tempfile.mkdtemp(prefix="orvel-fake-sway-")
        self.path = os.path.join(self.folder, "sway-ipc.sock")
        self.tree = initial_tree
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(self.path)
        self.subscriber = None
        self.subscribed = threading.Event()
        self.connections = []
        if answers == "full":
            self.server.listen(0)
            while True:
                waiting = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                waiting.setblocking(False)
                try:
                    waiting.connect(self.path)
                except BlockingIOError:
                    waiting.close()
                    break
                self.connections.append(waiting)
            return
        self.server.listen(4)
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            self.connections.append(connection)
            threading.Thread(target=self.answer, args=(connection,), daemon=True).start()

    def answer(self, connection):
        buffer = b""
        while True:
            try:
                chunk = connection.recv(65536)
            except OSError:
                return
            if not chunk:
                return
            buffer += chunk
            while len(buffer) >= 14:
                length, kind = struct.unpack("=II", buffer[6:14])
                if len(buffer) < 14 + length:
                    break
                buffer = buffer[14 + length:]
                if self.answers == "none":
                    continue
                if self.answers == "half":
                    connection.sendall(message(kind, {"success": True})[:16])
                    continue
                if kind == SUBSCRIBE:
                    connection.sendall(message(SUBSCRIBE, {"success": True}))
                    self.subscriber = connection
                    self.subscribed.set()
                elif kind == GET_TREE and self.answers == "all":
                    connection.sendall(message(GET_TREE, self.tree))

    def send(self, *events):
        assert self.subscribed.wait(5), "the probe never subscribed"
        self.subscriber.sendall(b"".join(message(kind, payload) for kind, payload in events))

    def close(self):
        self.server.close()
        for connection in self.connections:
            try:
                connection.shutdown(socket.SHUT_RDWR)  # wakes the thread that reads it
            except OSError:
                pass
            connection.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def focus(node):
    return (WINDOW_EVENT, {"change": "focus", "container": node})


def retitle(node, title):
    return (WINDOW_EVENT, {"change": "title", "container": dict(node, name=title)})


class SwayIpc(unittest.TestCase):
    def setUp(self):
        self.foot = window(10, 4242, "Start", app_id="org.example.Foot", focused=True)
        self.xterm = window(11, 4343, "X title", cls="XTerm")
        self.sway = FakeSway(tree(self.foot, self.xterm))
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "I3SOCK")}
        self.env.update(SWAYSOCK=self.sway.path, XDG_DATA_DIRS=self.sway.folder,
                        XDG_DATA_HOME=self.sway.folder)
        self.process = None

    def tearDown(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
        if self.process:
            self.process.wait()
            for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
                stream.close()
        self.sway.close()

    def start(self, *flags):
        self.process = subprocess.Popen([PROBE, *flags], env=self.env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.lines = Lines(self.process)

    def next_events(self, count):
        return [self.lines.wait_for(lambda e: True) for _ in range(count)]

    def test_tree_at_start_then_focus_title_close_and_empty_workspace(self):
        self.start()
        status, first = self.next_events(2)
        self.assertEqual((status["type"], status["accessibility"]), ("status", True))
        self.assertEqual((first["bundleId"], first["app"], first["pid"], first["title"]),
                         ("org.example.Foot", "org.example.Foot", 4242, "Start"))

        self.sway.send(focus(self.xterm))  # an XWayland window: the X class is its id
        event = self.next_events(1)[0]
        self.assertEqual((event["bundleId"], event["pid"], event["title"]),
                         ("XTerm", 4343, "X title"))

        self.sway.send(retitle(self.foot, "not focused"))  # another window: nothing
        self.assertEqual(self.lines.quiet_for(0.4), [])
        self.sway.send(retitle(self.xterm, "Gr\u00fc\u00dfe\nzwei"))
        self.assertEqual(self.next_events(1)[0]["title"], "Gr\u00fc\u00dfe\nzwei")

        self.sway.send((WINDOW_EVENT, {"change": "close", "container": self.xterm}))
        event = self.next_events(1)[0]
        self.assertEqual(event["bundleId"], "XTerm")
        self.assertNotIn("title", event)

        self.sway.send(focus(self.foot))
        self.assertEqual(self.next_events(1)[0]["title"], "Start")
        empty = {"id": 4, "type": "workspace", "name": "2", "nodes": [], "floating_nodes": []}
        self.sway.send((WORKSPACE_EVENT, {"change": "focus", "current": empty}))
        event = self.next_events(1)[0]
        self.assertEqual(event["bundleId"], "org.example.Foot")
        self.assertNotIn("title", event)

    def test_display_name_from_the_desktop_entry(self):
        os.makedirs(os.path.join(self.sway.folder, "applications"))
        with open(os.path.join(self.sway.folder, "applications", "org.example.Foot.desktop"),
                  "w") as entry:
            entry.write("[Desktop Entry]\nName=Foot Terminal\n")
        self.start("--once")
        out, _ = self.process.communicate(timeout=5)
        focus_line = json.loads(out.splitlines()[1])
        self.assertEqual((focus_line["bundleId"], focus_line["app"]),
                         ("org.example.Foot", "Foot Terminal"))

    def test_burst_of_switches_ends_in_the_final_state(self):
        self.start()
        self.next_events(2)
        self.sway.send(*[focus(self.xterm if i % 2 == 0 else self.foot) for i in range(199)])
        written = []
        while more := self.lines.quiet_for(0.5):
            written += more
        self.assertTrue(written)
        self.assertEqual(written[-1]["bundleId"], "XTerm")  # the 199th focus

    def test_a_closed_connection_while_sway_runs_is_opened_again(self):
        # sway closes a client that lets its events pile up (a stopped probe): while sway
        # answers, the probe subscribes again and reports the tree as it now is.
        self.start()
        self.next_events(2)
        self.sway.tree = tree(self.foot, dict(self.xterm, focused=True))
        old = self.sway.subscriber
        self.sway.subscribed.clear()
        old.shutdown(socket.SHUT_RDWR)
        event = self.next_events(1)[0]
        self.assertEqual((event["bundleId"], event["title"]), ("XTerm", "X title"))
        self.assertTrue(self.sway.subscribed.wait(5))
        self.sway.send(retitle(self.xterm, "danach"))
        self.assertEqual(self.next_events(1)[0]["title"], "danach")
        self.assertIsNone(self.process.poll())

    def test_compositor_gone_ends_the_probe(self):
        self.start()
        self.next_events(2)
        self.sway.close()
        self.assertEqual(self.process.wait(timeout=5), 0)
        self.assertEqual(self.process.stderr.read().decode(),
                         "orvel-probe: Verbindung zu sway verloren\n")

    def test_titles_that_are_not_utf8_are_repaired_not_dropped(self):
        latin1 = window(12, 4444, "M\udcfcller", cls="XTerm")  # WM_NAME as Latin-1 STRING
        self.sway.tree = tree(dict(self.foot, name="Start \udcff", focused=True), latin1)
        self.start()
        status, first = self.next_events(2)
        self.assertEqual(first["title"], "Start \ufffd")  # a window that merely exists
        self.sway.send(focus(latin1))
        self.assertEqual(self.next_events(1)[0]["title"], "M\ufffdller")
        self.sway.send(retitle(latin1, "\udcff\udcfe zwei"))
        self.assertEqual(self.next_events(1)[0]["title"], "\ufffd\ufffd zwei")

    def test_focused_window_moved_away_from_its_workspace(self):
        # Alone on its workspace, moved to the scratchpad: sway sends "move" and no focus
        # event; the workspace, now empty, has the focus.
        self.sway.tree = tree(self.foot)
        self.start()
        self.next_events(2)
        self.sway.tree = tree(workspace_focused=True, scratchpad=[dict(self.foot, focused=False)])
        self.sway.send((WINDOW_EVENT, {"change": "move", "container": self.foot}))
        event = self.next_events(1)[0]
        self.assertEqual(event["bundleId"], "org.example.Foot")
        self.assertNotIn("title", event)
        # Moved while another window is left: the tree names that one.
        self.sway.tree = tree(dict(self.xterm, focused=True))
        self.sway.send(focus(self.foot),
                       (WINDOW_EVENT, {"change": "move", "container": self.foot}))
        written = self.lines.quiet_for(0.5)
        self.assertEqual((written[-1]["bundleId"], written[-1]["title"]), ("XTerm", "X title"))

    def test_focused_window_deep_in_the_tree(self):
        node = dict(self.foot, focused=True)
        for depth in range(80):
            node = {"id": 100 + depth, "type": "con", "focused": False, "nodes": [node],
                    "floating_nodes": []}
        self.sway.tree = tree(node)
        self.start("--once")
        out, _ = self.process.communicate(timeout=5)
        self.assertEqual(json.loads(out.splitlines()[1])["title"], "Start")

    def test_socket_that_does_not_answer_in_time(self):
        for answers in ("none", "subscription", "half", "full"):
            with self.subTest(answers=answers):
                self.sway.close()
                self.sway = FakeSway(tree(self.foot), answers)
                self.env["SWAYSOCK"] = self.sway.path
                process = subprocess.run([PROBE, "--once"], env=self.env, capture_output=True,
                                         timeout=10)
                self.assertEqual(process.returncode, 0)
                self.assertTrue(process.stderr.decode().startswith(
                    "orvel-probe: keine Verbindung zum sway-Socket\n"))
                self.assertEqual(len(process.stdout.splitlines()), 1)  # headless: the status

                # End of input ends the probe while it still waits for sway.
                self.start("--exit-on-stdin-eof")
                self.process.stdin.close()
                self.assertEqual(self.process.wait(timeout=1), 0)

    def test_socket_that_does_not_answer(self):
        self.sway.close()  # the socket file goes with its folder
        process = subprocess.run([PROBE, "--once"], env=self.env, capture_output=True, timeout=5)
        self.assertEqual(process.returncode, 0)
        # The next desktop is tried: X11, where the build has it (no DISPLAY here), then the
        # headless one.
        self.assertIn(process.stderr.decode(),
                      ["orvel-probe: keine Verbindung zum sway-Socket\n",
                       "orvel-probe: keine Verbindung zum sway-Socket\n"
                       "orvel-probe: keine Verbindung zum X-Server\n"])
        self.assertEqual(len(process.stdout.splitlines()), 1)  # headless: the status line


if __name__ == "__main__":
    unittest.main(verbosity=2)
