#!/usr/bin/python3
"""The scripted desktop (ORVEL_SCRIPT) as a host's CI runs it: the real probe, no display, the
windows from a file or a pipe.
Usage: test_script_desktop.py PROBE"""
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

from lines import Lines, finish

PROBE = sys.argv.pop(1)

EDITOR = {"bundleId": "org.example.Editor", "app": "Editor", "pid": 4242}
VIEWER = {"bundleId": "org.example.Viewer", "app": "Viewer", "pid": 77}


def without_ts(event):
    return {key: value for key, value in event.items() if key != "ts"}


def focus(identity, title=None):
    line = {"type": "focus", "v": 1, **identity}
    if title is not None:
        line["title"] = title
    return line


class ScriptDesktop(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        # No display and no bus: only the script can be the desktop.
        self.env = {"PATH": os.environ["PATH"], "HOME": self.folder.name}
        self.processes = []

    def tearDown(self):
        for process in self.processes:
            finish(process)
        self.folder.cleanup()

    def script(self, *steps):
        path = os.path.join(self.folder.name, "desktop.jsonl")
        with open(path, "w") as out:
            for step in steps:
                out.write((step if isinstance(step, str) else json.dumps(step)) + "\n")
        return path

    def probe(self, script, *flags, pass_fds=()):
        process = subprocess.Popen([PROBE, *flags], env=dict(self.env, ORVEL_SCRIPT=script),
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, pass_fds=pass_fds)
        self.processes.append(process)
        return process, Lines(process)

    def test_a_file_plays_its_steps_in_order_and_at_their_times(self):
        script = self.script(
            {**EDITOR, "title": "notes.txt"},
            {**EDITOR, "title": "notes.txt*", "delay": 0.3},
            {**VIEWER, "title": "Photo", "delay": 0.2},
            {"none": True, "delay": 0.2},
            {**VIEWER, "window": "second", "title": "Photo", "delay": 0.2},
        )
        _, lines = self.probe(script)
        events = [lines.wait_for(lambda e: True) for _ in range(6)]
        self.assertEqual([without_ts(e) for e in events], [
            {"type": "status", "v": 1, "accessibility": True},
            focus(EDITOR, "notes.txt"),
            focus(EDITOR, "notes.txt*"),  # the same window retitled
            focus(VIEWER, "Photo"),
            focus(VIEWER),  # no window: the application stays frontmost
            {**focus(VIEWER, "Photo"), "windowId": "second"},  # another window, one title
        ])
        gaps = [later["ts"] - earlier["ts"] for earlier, later in zip(events[1:], events[2:])]
        for gap, delay in zip(gaps, [300, 200, 200, 200]):
            self.assertGreaterEqual(gap, delay - 5)
            self.assertLess(gap, delay + 150)
        self.assertEqual(lines.quiet_for(0.5), [], "the desktop stays as the script left it")

    def test_once_reports_the_first_state(self):
        script = self.script({**EDITOR, "title": "a"}, {**VIEWER, "delay": 5})
        done = subprocess.run([PROBE, "--once"], env=dict(self.env, ORVEL_SCRIPT=script),
                              capture_output=True, timeout=10)
        self.assertEqual(done.returncode, 0)
        self.assertEqual([without_ts(json.loads(line)) for line in done.stdout.splitlines()],
                         [{"type": "status", "v": 1, "accessibility": True},
                          focus(EDITOR, "a")])

    def test_a_pipe_is_played_as_it_is_written(self):
        read, write = os.pipe()
        _, lines = self.probe(f"/dev/fd/{read}", pass_fds=(read,))
        os.close(read)
        self.assertEqual(lines.wait_for(lambda e: True)["type"], "status")
        self.assertEqual(lines.quiet_for(0.3), [], "nothing before the first step")
        os.write(write, (json.dumps({**EDITOR, "title": "one"}) + "\n").encode())
        self.assertEqual(without_ts(lines.wait_for(lambda e: True)), focus(EDITOR, "one"))
        # A step in two pieces is one step once its line ends.
        step = json.dumps({**VIEWER, "title": "two"}) + "\n"
        os.write(write, step[:10].encode())
        self.assertEqual(lines.quiet_for(0.3), [])
        os.write(write, step[10:].encode())
        self.assertEqual(without_ts(lines.wait_for(lambda e: True)), focus(VIEWER, "two"))
        os.close(write)
        self.assertEqual(lines.quiet_for(0.3), [], "the end of the script ends no window")

    def test_lines_that_are_no_step_are_said_and_skipped(self):
        script = self.script(
            "not json",
            {**EDITOR, "colour": "red"},
            {**EDITOR, "pid": 0},
            {"none": True, "title": "x"},
            {**EDITOR, "delay": -1},
            "",
            '{"bundleId": "org.example.Editor", "app": "Editor", "pid": 4242, "title": "ok"}',
        )
        process, lines = self.probe(script, "--exit-on-stdin-eof")
        lines.wait_for(lambda e: e["type"] == "status")
        self.assertEqual(without_ts(lines.wait_for(lambda e: True)), focus(EDITOR, "ok"))
        process.stdin.close()
        process.wait(timeout=5)
        errors = process.stderr.read().decode()
        self.assertEqual(errors.splitlines(), [
            "orvel-probe: ORVEL_SCRIPT, Zeile 1 übersprungen: kein JSON-Objekt",
            'orvel-probe: ORVEL_SCRIPT, Zeile 2 übersprungen: unbekannter Schlüssel "colour"',
            'orvel-probe: ORVEL_SCRIPT, Zeile 3 übersprungen: "pid" ist keine Prozessnummer '
            "von 1 bis 2147483647",
            'orvel-probe: ORVEL_SCRIPT, Zeile 4 übersprungen: "none" zusammen mit Angaben zu '
            "einem Fenster",
            'orvel-probe: ORVEL_SCRIPT, Zeile 5 übersprungen: "delay" außerhalb von 0 bis 86400 '
            "Sekunden",
        ])

    def test_text_that_is_not_utf8_costs_its_bytes_not_the_step(self):
        path = os.path.join(self.folder.name, "latin1.jsonl")
        with open(path, "wb") as out:
            out.write(b'{"bundleId":"org.example.Editor","app":"Editor","pid":4242,'
                      b'"title":"caf\xe9"}\n')
        _, lines = self.probe(path)
        lines.wait_for(lambda e: e["type"] == "status")
        self.assertEqual(without_ts(lines.wait_for(lambda e: True)),
                         focus(EDITOR, "caf\ufffd"))

    def test_a_script_that_cannot_be_read_is_said_and_the_next_desktop_runs(self):
        done = subprocess.run([PROBE, "--once"],
                              env=dict(self.env, ORVEL_SCRIPT="/nonexistent/desktop.jsonl"),
                              capture_output=True, timeout=10)
        self.assertEqual(done.returncode, 0)
        self.assertIn(b"orvel-probe: ORVEL_SCRIPT kann nicht gelesen werden\n", done.stderr)
        # The next desktop: here none but headless, which has no window (on macOS the real one).
        types = [json.loads(line)["type"] for line in done.stdout.splitlines()]
        self.assertEqual(types[0], "status")
        if sys.platform != "darwin":
            self.assertEqual(types, ["status"])
        forced = subprocess.run([PROBE, "--once"],
                                env=dict(self.env, ORVEL_BACKEND="script"),
                                capture_output=True, timeout=10)
        self.assertIn(b"orvel-probe: ORVEL_BACKEND=script: ORVEL_SCRIPT kann nicht gelesen "
                      b"werden\n", forced.stderr)


if __name__ == "__main__":
    unittest.main()
