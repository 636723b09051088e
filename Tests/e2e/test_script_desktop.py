#!/usr/bin/python3
"""The scripted desktop (ORVEL_SCRIPT) as a host's CI runs it: the real probe, no display, the
windows from a file or a pipe.
Usage: test_script_desktop.py PROBE"""
import json
import os
import select
import subprocess
import sys
import tempfile
import threading
import unittest

from lines import Lines, finish

PROBE = sys.argv.pop(1)
HERE = os.path.dirname(os.path.abspath(__file__))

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

    def once(self, script):
        return subprocess.run([PROBE, "--once"], env=dict(self.env, ORVEL_SCRIPT=script),
                              capture_output=True, timeout=20)

    def pipe(self, *flags):
        """A probe whose script is a pipe: the probe, its lines, and the pipe's write end."""
        read, write = os.pipe()
        process, lines = self.probe(f"/dev/fd/{read}", *flags, pass_fds=(read,))
        os.close(read)
        return process, lines, write

    def stop(self, process):
        """Ends a probe run with --exit-on-stdin-eof; its standard error, line by line."""
        process.stdin.close()
        process.wait(timeout=10)
        return process.stderr.read().decode().splitlines()

    def errors_until(self, process, last, timeout=60):
        """Standard error up to the line that ends with last, while the probe runs on."""
        errors, buffer = [], b""
        while not errors or not errors[-1].endswith(last):
            if not select.select([process.stderr], [], [], timeout)[0]:
                self.fail(f"no line ending in {last!r} in {timeout}s; got {errors}")
            chunk = os.read(process.stderr.fileno(), 65536)
            self.assertTrue(chunk, f"the probe ended; got {errors}")
            buffer += chunk
            *done, buffer = buffer.split(b"\n")
            errors += [line.decode() for line in done]
        return errors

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

    def test_an_empty_blocking_pipe_holds_neither_the_start_nor_once(self):
        # The host's pipe as os.pipe() makes it, blocking. Opening /dev/fd/N on macOS shares
        # that very reading end with the host; on Linux the probe opens one of its own, and
        # this holds either way.
        read, write = os.pipe()
        self.addCleanup(os.close, write)
        once = subprocess.Popen([PROBE, "--once"],
                                env=dict(self.env, ORVEL_SCRIPT=f"/dev/fd/{read}"),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, pass_fds=(read,))
        self.processes.append(once)
        _, lines = self.probe(f"/dev/fd/{read}", pass_fds=(read,))
        os.close(read)
        out, errors = once.communicate(timeout=20)
        self.assertEqual(once.returncode, 0)
        self.assertEqual([json.loads(line)["type"] for line in out.splitlines()], ["status"])
        self.assertEqual(errors, b"")
        self.assertEqual(lines.wait_for(lambda e: True)["type"], "status")

    def test_lines_that_are_no_step_are_skipped_the_first_said_the_others_counted(self):
        script = self.script(
            "not json",
            {**EDITOR, "colour": "red"},
            "",
            *(["[1]"] * 1000),
            '{"bundleId": "org.example.Editor", "app": "Editor", "pid": 4242, "title": "ok"}',
            " \t ",
            "{",
        )
        process, lines = self.probe(script, "--exit-on-stdin-eof")
        lines.wait_for(lambda e: e["type"] == "status")
        self.assertEqual(without_ts(lines.wait_for(lambda e: True)), focus(EDITOR, "ok"))
        self.assertEqual(self.stop(process), [
            "orvel-probe: ORVEL_SCRIPT, Zeile 1 übersprungen: kein JSON-Objekt",
            "orvel-probe: ORVEL_SCRIPT: 1002 weitere Zeilen übersprungen, zuletzt Zeile 1006",
        ])

    def test_why_a_line_is_no_step(self):
        longest = json.dumps({**EDITOR, "title": ""})
        longest = longest[:-2] + "x" * (65536 - len(longest)) + longest[-2:]
        cases = [
            ("not json", "kein JSON-Objekt"),
            ('["a"]', "kein JSON-Objekt"),
            ({**EDITOR, "colour": "red"}, 'unbekannter Schlüssel "colour"'),
            ({**EDITOR, "pid": 0}, '"pid" ist keine Prozessnummer von 1 bis 2147483647'),
            ({**EDITOR, "pid": 2 ** 31}, '"pid" ist keine Prozessnummer von 1 bis 2147483647'),
            ({**EDITOR, "title": 5}, '"title" hat den falschen Typ'),
            ({"none": True, "title": "x"}, '"none" zusammen mit Angaben zu einem Fenster'),
            ({"none": False}, '"none" ist nur als true erlaubt'),
            ({"delay": 1}, 'weder ein Fenster noch "none"'),
            ({**EDITOR, "delay": -1}, '"delay" außerhalb von 0 bis 86400 Sekunden'),
            ({**EDITOR, "delay": "1"}, '"delay" hat den falschen Typ'),
            (longest[:-2] + "x" + longest[-2:], "länger als 64 KiB"),
            (longest, None),  # the longest line there may be is a step
        ]
        for line, reason in cases:
            with self.subTest(reason=reason):
                done = self.once(self.script("", line, {**EDITOR, "title": "after"}))
                self.assertEqual(done.returncode, 0)
                self.assertEqual(done.stderr.decode().splitlines(), [
                    f"orvel-probe: ORVEL_SCRIPT, Zeile 2 übersprungen: {reason}"
                ] if reason else [])
                self.assertEqual(without_ts(json.loads(done.stdout.splitlines()[-1])),
                                 focus(EDITOR, "after"))

    def test_endless_input_is_read_no_further_than_needed(self):
        # --once reads the first state only; a run gives up what has yielded 64 MiB and no step.
        for device, said in (("/dev/zero", r"Zeile 1 übersprungen: länger als 64 KiB$"),
                             ("/dev/urandom", r"Zeile \d+ übersprungen: ")):
            with self.subTest(device=device):
                done = self.once(device)
                self.assertEqual(done.returncode, 0)
                errors = done.stderr.decode().splitlines()
                self.assertEqual(len(errors), 1, errors[:3])
                self.assertRegex(errors[0], said)
        process, lines = self.probe("/dev/zero")
        self.assertEqual(self.errors_until(process, "der Rest wird nicht gelesen"), [
            "orvel-probe: ORVEL_SCRIPT, Zeile 1 übersprungen: länger als 64 KiB",
            "orvel-probe: ORVEL_SCRIPT: mehr als 64 MiB übersprungen, der Rest wird nicht gelesen",
        ])
        self.assertEqual(lines.wait_for(lambda e: True)["type"], "status")
        self.assertEqual(lines.quiet_for(0.3), [])

    def test_the_script_is_read_no_further_than_its_next_step(self):
        _, lines, write = self.pipe()
        self.addCleanup(os.close, write)
        os.write(write, (json.dumps({**EDITOR, "title": "now"}) + "\n" +
                         json.dumps({**VIEWER, "delay": 60}) + "\n").encode())
        self.assertEqual(without_ts(lines.wait_for(lambda e: e["type"] == "focus")),
                         focus(EDITOR, "now"))
        os.set_blocking(write, False)
        steps = (json.dumps({**VIEWER, "title": "later"}) + "\n").encode() * 1000
        taken = 0
        while taken < 8 << 20:
            try:
                taken += os.write(write, steps)
            except BlockingIOError:
                # What the probe would read on, it would read within a second.
                if not select.select([], [write], [], 1.0)[1]:
                    break
        self.assertLess(taken, 1 << 20, "the probe read on past the step that waits")

    def test_blank_lines_cost_nothing_however_many(self):
        process, lines, write = self.pipe("--exit-on-stdin-eof")

        def writer():
            try:
                for _ in range(70):  # 70 MiB
                    os.write(write, b"\n" * (1 << 20))
                os.write(write, (json.dumps({**EDITOR, "title": "after"}) + "\n").encode())
            except BrokenPipeError:
                pass  # the probe ended: the test says why
            os.close(write)

        thread = threading.Thread(target=writer, daemon=True)
        thread.start()
        self.assertEqual(without_ts(lines.wait_for(lambda e: e["type"] == "focus", timeout=60)),
                         focus(EDITOR, "after"))
        self.assertEqual(self.stop(process), [])
        thread.join(timeout=10)

    def test_a_script_of_junk_is_given_up_and_its_writer_learns_it(self):
        process, _, write = self.pipe("--exit-on-stdin-eof")
        self.addCleanup(os.close, write)
        os.set_blocking(write, False)
        junk = b"x" * 60000 + b"\n"
        pending, written = b"", 0
        with self.assertRaises(BrokenPipeError):
            while written < 256 << 20:
                if not select.select([], [write], [], 10)[1]:
                    self.fail(f"the writer is left waiting after {written} bytes")
                pending = pending or junk * 16
                try:
                    count = os.write(write, pending)
                except BlockingIOError:
                    continue
                pending, written = pending[count:], written + count
        # 1119 lines of 60000 bytes are the first past 64 MiB.
        self.assertEqual(self.stop(process), [
            "orvel-probe: ORVEL_SCRIPT, Zeile 1 übersprungen: kein JSON-Objekt",
            "orvel-probe: ORVEL_SCRIPT: 1118 weitere Zeilen übersprungen, zuletzt Zeile 1119",
            "orvel-probe: ORVEL_SCRIPT: mehr als 64 MiB übersprungen, der Rest wird nicht gelesen",
        ])

    def test_a_step_now_and_then_keeps_a_script_of_bad_lines_alive(self):
        # 1,200 lines of 60,000 bytes that are no step, more than 64 MiB in all, each followed
        # by a step: the limit is on what is skipped with no step between.
        process, lines, write = self.pipe("--exit-on-stdin-eof")
        step = (json.dumps({**EDITOR, "title": "on"}) + "\n").encode()

        def writer():
            try:
                for _ in range(1200):
                    os.write(write, b"x" * 60000 + b"\n" + step)
                os.write(write, (json.dumps({**VIEWER, "title": "last"}) + "\n").encode())
            except BrokenPipeError:
                pass  # the probe gave up: the test says so
            os.close(write)

        thread = threading.Thread(target=writer, daemon=True)
        thread.start()
        self.assertEqual(
            without_ts(lines.wait_for(lambda e: e.get("title") == "last", timeout=60)),
            focus(VIEWER, "last"))
        thread.join(timeout=10)
        self.assertEqual(self.stop(process), [
            "orvel-probe: ORVEL_SCRIPT, Zeile 1 übersprungen: kein JSON-Objekt",
            "orvel-probe: ORVEL_SCRIPT: 1199 weitere Zeilen übersprungen, zuletzt Zeile 2399",
        ])

    def test_a_named_pipe_is_played_from_a_writer_that_comes_later(self):
        fifo = os.path.join(self.folder.name, "desktop.fifo")
        os.mkfifo(fifo)
        _, lines = self.probe(fifo)
        self.assertEqual(lines.wait_for(lambda e: True)["type"], "status")
        self.assertEqual(lines.quiet_for(0.3), [], "nothing before the writer")
        with open(fifo, "w") as out:
            out.write(json.dumps({**EDITOR, "title": "one"}) + "\n")
            out.flush()
            self.assertEqual(without_ts(lines.wait_for(lambda e: True)), focus(EDITOR, "one"))
            out.write(json.dumps({**VIEWER, "title": "two"}))  # ended by the writer's end
        self.assertEqual(without_ts(lines.wait_for(lambda e: True)), focus(VIEWER, "two"))
        self.assertEqual(lines.quiet_for(0.3), [])

    def test_a_script_on_standard_input_leaves_its_end_to_the_host(self):
        process, lines = self.probe("/dev/stdin", "--exit-on-stdin-eof")
        self.assertEqual(lines.wait_for(lambda e: True)["type"], "status")
        self.assertEqual(self.stop(process), [])
        self.assertEqual(process.returncode, 0)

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
        for script in ("/nonexistent/desktop.jsonl", self.folder.name):
            with self.subTest(script=script):
                done = self.once(script)
                self.assertEqual(done.returncode, 0)
                self.assertIn(b"orvel-probe: ORVEL_SCRIPT kann nicht gelesen werden\n",
                              done.stderr)
                # The next desktop: here none but headless, which has no window (on macOS the
                # real one).
                types = [json.loads(line)["type"] for line in done.stdout.splitlines()]
                self.assertEqual(types[0], "status")
                if sys.platform != "darwin":
                    self.assertEqual(types, ["status"])
        forced = subprocess.run([PROBE, "--once"],
                                env=dict(self.env, ORVEL_BACKEND="script"),
                                capture_output=True, timeout=10)
        self.assertIn(b"orvel-probe: ORVEL_BACKEND=script: ORVEL_SCRIPT kann nicht gelesen "
                      b"werden\n", forced.stderr)

    def test_idleness_and_the_lock_are_the_scripts_not_the_sessions(self):
        # A logind of the test's own that would tell the lock, were it asked.
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                               stdout=subprocess.PIPE, text=True)
        self.addCleanup(finish, bus)
        address = bus.stdout.readline().strip()
        logind = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "fake_session_services.py"), "logind"],
            env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address), stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, text=True)
        self.addCleanup(finish, logind)
        self.assertEqual(logind.stdout.readline().strip(), "ready")
        self.env.update(DBUS_SYSTEM_BUS_ADDRESS=address, DBUS_SESSION_BUS_ADDRESS=address)
        process, lines = self.probe(self.script({**EDITOR, "title": "a"}),
                                    "--exit-on-stdin-eof", "--idle-after=1")
        self.assertEqual(without_ts(lines.wait_for(lambda e: e["type"] == "focus")),
                         focus(EDITOR, "a"))
        logind.stdin.write("lock\n")
        logind.stdin.flush()
        written = lines.quiet_for(2.5)  # past the threshold, with no input at all
        self.assertEqual([e for e in written if e["type"] in ("idle", "lock")], [])
        self.assertEqual(self.stop(process), [
            "orvel-probe: Leerlauf kann auf diesem Desktop nicht erkannt werden",
            "orvel-probe: Die Bildschirmsperre kann auf diesem Desktop nicht erkannt werden",
        ])


if __name__ == "__main__":
    unittest.main()
