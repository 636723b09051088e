#!/usr/bin/python3
"""Idle lines end to end on a real desktop whose input the test makes itself.
Usage: test_presence.py DESKTOP PROBE TEST_CLIENT HEADLESS_DESKTOP_SCRIPT [POINTER_NUDGE]
POINTER_NUDGE (KWin's input, over KDE's fake-input protocol) is needed on KWin only."""
import json
import subprocess
import sys
import time
import unittest

import desktops
from lines import PATIENCE, Lines

DESKTOP, PROBE, CLIENT, SCRIPT = sys.argv[1:5]
desktops.POINTER_NUDGE = sys.argv[5] if len(sys.argv) > 5 else None
del sys.argv[1:6]

THRESHOLD = 2.0
TOLERANCE = 0.5


class Presence(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = desktops.start(DESKTOP, SCRIPT, CLIENT)

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    def run_probe(self, *flags):
        process = subprocess.Popen(self.session.probe_command(PROBE, "--exit-on-stdin-eof", *flags),
                                   env=self.session.env,
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        self.addCleanup(self.stop_probe, process)
        return process, Lines(process)

    @staticmethod
    def stop_probe(process):
        if process.poll() is None:
            process.stdin.close()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        process.stdout.close()
        if not process.stderr.closed:
            Presence.errors = process.stderr.read().decode()
            process.stderr.close()

    def assertAround(self, moment, expected):
        """A moment the probe tells or a line arrives: never early, and late only by what a
        busy machine adds."""
        self.assertGreaterEqual(moment, expected - TOLERANCE)
        self.assertLessEqual(moment, expected + TOLERANCE * PATIENCE)

    def input_now(self):
        self.session.user_input()
        return time.time()

    def test_idle_after_the_threshold_and_back_on_input(self):
        self.input_now()
        process, lines = self.run_probe(f"--idle-after={THRESHOLD:g}")
        lines.wait_for(lambda e: e["type"] == "status")
        first = lines.wait_for(lambda e: e["type"] == "idle")
        self.assertEqual(first["idle"], False)
        # Input at short pauses keeps the user present. The pauses are short, so that a busy
        # machine's slow input calls still leave no gap near the threshold.
        # The premise is checked: from the start of one input call to the end of the next, less
        # than the threshold less the tolerance.
        previous_start = time.time()
        for _ in range(8):
            time.sleep(THRESHOLD / 8)
            started = time.time()
            last_input = self.input_now()
            self.assertLess(last_input - previous_start, THRESHOLD - TOLERANCE,
                            "the machine was too busy to keep the input coming")
            previous_start = started
        idle = lines.wait_for(lambda e: e["type"] == "idle", timeout=THRESHOLD + 3)
        arrived = time.time()
        self.assertEqual(idle["idle"], True)
        self.assertAround(arrived, last_input + THRESHOLD)
        self.assertAround(idle["ts"] / 1000, last_input)
        # Idle it stays, without a second line.
        self.assertEqual([e for e in lines.quiet_for(2) if e["type"] == "idle"], [])
        back = self.input_now()
        active = lines.wait_for(lambda e: e["type"] == "idle", timeout=TOLERANCE + 1)
        self.assertEqual(active["idle"], False)
        self.assertAround(active["ts"] / 1000, back)
        self.assertAround(time.time(), back + 0.5)
        # And the next idle counts from the latest input.
        idle = lines.wait_for(lambda e: e["type"] == "idle", timeout=THRESHOLD + 3)
        self.assertEqual(idle["idle"], True)
        self.assertAround(idle["ts"] / 1000, back)
        self.stop_probe(process)
        # The desktop the probe chose itself tells idleness.
        self.assertNotIn("Leerlauf", self.errors)

    def test_without_the_flag_or_with_a_bad_value_nothing_new_is_written(self):
        for flags in ([], ["--idle-after=0"], ["--idle-after", "2"]):
            with self.subTest(flags=flags):
                process, lines = self.run_probe(*flags)
                self.input_now()
                time.sleep(0.2)
                written = lines.quiet_for(THRESHOLD + 1)
                self.assertTrue(written and written[0]["type"] == "status", written)
                self.assertEqual({e["type"] for e in written} - {"status", "focus"}, set())
                self.stop_probe(process)
                self.assertEqual("--idle-after" in self.errors, flags == ["--idle-after=0"],
                                 self.errors)


if __name__ == "__main__":
    unittest.main(verbosity=2)
