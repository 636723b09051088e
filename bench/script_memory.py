#!/usr/bin/python3
"""The scripted desktop's memory whatever its script holds: peak resident memory (VmHWM) of
--once and of a run, for a script of one step, one of 4.5 million steps (a window and no window
in turn, no delays: some 58 MB) and one of 64 MiB of blank lines. Not a pass/fail test; prints
the figures. The goal: every script within 2 MB of the one-step script.

Usage: bench/script_memory.py [--probe PATH] [--seconds N]
Needs no desktop: ORVEL_SCRIPT is the desktop.
"""
import argparse
import os
import subprocess
import tempfile
import threading
import time

from headless import PROBE
from measure import cpu_seconds, memory_kib, peak_kib

STEPS = 4_500_000


def write_scripts(folder):
    scripts = {}
    scripts["one step"] = os.path.join(folder, "one.jsonl")
    with open(scripts["one step"], "w") as out:
        out.write('{"bundleId":"org.example.Editor","app":"Editor","pid":4242,"title":"a"}\n')
    scripts["4.5 million steps"] = os.path.join(folder, "steps.jsonl")
    with open(scripts["4.5 million steps"], "w") as out:
        pair = '{"app":"E"}\n{"none":true}\n'
        for _ in range(STEPS // 2 // 10_000):
            out.write(pair * 10_000)
    scripts["64 MiB of blank lines"] = os.path.join(folder, "blank.jsonl")
    with open(scripts["64 MiB of blank lines"], "wb") as out:
        for _ in range(64):
            out.write(b"\n" * (1 << 20))
    return scripts


def environment(script):
    # No display and no bus: only the script is the desktop.
    return {"PATH": os.environ["PATH"], "HOME": tempfile.gettempdir(), "ORVEL_SCRIPT": script}


def once(probe, script):
    """Peak KiB (GNU time's %M) and wall seconds of one --once."""
    start = time.monotonic()
    peak = peak_kib(environment(script), [probe, "--once"])
    return peak, time.monotonic() - start


def run(probe, script, seconds):
    """Peak and final KiB, CPU seconds and lines written of a run of the given seconds."""
    process = subprocess.Popen([probe], env=environment(script), stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    lines = [0]

    def read():
        while chunk := os.read(process.stdout.fileno(), 1 << 20):
            lines[0] += chunk.count(b"\n")

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    cpu = cpu_seconds(process.pid, seconds)
    memory = memory_kib(process.pid)
    process.kill()
    process.wait()
    reader.join()
    return memory["VmHWM"], memory["VmRSS"], cpu, lines[0]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", default=PROBE)
    parser.add_argument("--seconds", type=float, default=60, help="length of each run")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="orvel-script-bench-") as folder:
        scripts = write_scripts(folder)
        baseline = {}
        for name, script in scripts.items():
            peak, wall = once(args.probe, script)
            baseline.setdefault("once", peak)
            print(f"--once, {name}: peak {peak / 1024:.1f} MB "
                  f"({(peak - baseline['once']) / 1024:+.1f} MB), {wall:.2f} s")
        for name, script in scripts.items():
            peak, final, cpu, lines = run(args.probe, script, args.seconds)
            baseline.setdefault("run", peak)
            print(f"{args.seconds:g} s run, {name}: peak {peak / 1024:.1f} MB "
                  f"({(peak - baseline['run']) / 1024:+.1f} MB), at the end {final / 1024:.1f} "
                  f"MB; {cpu:.2f} s CPU, {lines} lines")


if __name__ == "__main__":
    main()
