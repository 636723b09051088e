#!/usr/bin/python3
"""Measures the Windows probe under Wine 10, side by side in one run with a bare hook listener
of our own (bench/peers/bare_hook_listener.cpp). Not a pass/fail test; and Wine is not Windows.

  switch latency  from the SetForegroundWindow call (the controller's wall clock just before
                  it) to the subject's line on this side of the pipe, over N switches between
                  two applications' windows (median and p90); both subjects run at once
  idle cost       CPU seconds of the running probe's process while nothing changes
  --once          median wall time of one run, Wine's own process start included

Usage: bench/wine.py [--switches N] [--idle-seconds S] [--once-runs N]
Needs the Windows build (scripts/check-windows.sh makes it) and runs as root, like the tests.
"""
import argparse
import os
import statistics
import subprocess
import threading
import time

from headless import ROOT
from measure import cpu_seconds

import desktops  # beside the tests; headless puts them on the path

BUILD = os.path.join(ROOT, "build/windows")
PROBE = os.path.join(BUILD, "Sources/orvel-probe/orvel-probe.exe")
BARE = os.path.join(BUILD, "bench/peers/bare-hook-listener.exe")
TEST_WINDOW = os.path.join(BUILD, "Tests/windows/test-window.exe")
WINE = os.path.join(ROOT, "scripts/wine.sh")


class Subject:
    """A running subject, whose lines a thread of its own stamps with their arrival time."""

    def __init__(self, name, command):
        self.name = name
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        self.lines = []  # (arrival, line)
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        for line in self.process.stdout:
            self.lines.append((time.time(), line))

    def arrival(self, text, after, deadline):
        """When the first line holding text came after the moment; None past the deadline."""
        while time.monotonic() < deadline:
            for arrived, line in list(self.lines):
                if arrived >= after and text.encode() in line:
                    return arrived
            time.sleep(0.001)
        return None

    def end(self):
        self.process.kill()
        self.process.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--switches", type=int, default=100)
    parser.add_argument("--idle-seconds", type=float, default=30)
    parser.add_argument("--once-runs", type=int, default=30)
    args = parser.parse_args()

    session = desktops.WineSession(WINE, TEST_WINDOW)
    subjects = []
    try:
        windows = [session.app("org.example.Alpha").window("Alpha"),
                   session.app("org.example.Beta").window("Beta")]
        windows[0].focus()
        subjects = [Subject("orvel-probe", session.probe_command(PROBE)),
                    Subject("bare hook listener", session.probe_command(BARE))]
        time.sleep(3)  # both hooks set
        samples = {subject.name: [] for subject in subjects}
        for i in range(args.switches):
            window, title = (windows[1], "Beta") if i % 2 == 0 else (windows[0], "Alpha")
            called = float(session.control(f"focus-timed {window.hwnd}")[1])
            deadline = time.monotonic() + 2
            for subject in subjects:
                arrived = subject.arrival(title, called, deadline)
                if arrived is not None:
                    samples[subject.name].append((arrived - called) * 1000)
            time.sleep(0.05)
        print(f"switch latency over {args.switches} switches (median / p90), under Wine 10:")
        for name, values in samples.items():
            values.sort()
            p90 = values[int(len(values) * 0.9) - 1] if values else float("nan")
            print(f"  {name:24} {statistics.median(values):.2f} / {p90:.2f} ms"
                  f" ({len(values)} lines)")

        subjects[1].end()
        # The script execs chroot, env and wine in turn: the Windows process keeps its pid.
        used = cpu_seconds(subjects[0].process.pid, args.idle_seconds)
        print(f"idle for {args.idle_seconds:.0f} s: orvel-probe {used:.3f} s CPU")
        subjects[0].end()

        # An empty run of a Windows program (the controller, with nothing to read) is what Wine's
        # own process start costs.
        print(f"one run, median over {args.once_runs} runs (Wine's process start included):")
        for name, command in (("orvel-probe --once", [PROBE, "--once"]),
                              ("an empty Windows program", [TEST_WINDOW, "--controller"])):
            durations = []
            for _ in range(args.once_runs):
                started = time.monotonic()
                subprocess.run(session.probe_command(*command), check=True,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
                durations.append((time.monotonic() - started) * 1000)
            print(f"  {name:24} {statistics.median(durations):.1f} ms"
                  f" (min {min(durations):.1f} ms)")
    finally:
        for subject in subjects:
            subject.end()
        session.stop()


if __name__ == "__main__":
    main()
