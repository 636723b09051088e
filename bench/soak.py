#!/usr/bin/python3
"""Soak benchmark: the probe's memory under retitle floods on a headless desktop. Not a
pass/fail test; prints figures for docs/performance.md.

  stalled   a reader that stops reading while a client retitles the focused window a million
            times, then resumes: peak memory, and how long the final state takes to arrive
  flood     a reader that keeps up while a client retitles without pause for N seconds:
            resident memory sampled every 10 s

Usage: bench/soak.py [--probe PATH] [--flood-seconds N] [stalled|flood ...]
Needs a default build (build/default) for the probe and the scriptable test client.
"""
import argparse
import os
import subprocess
import sys
import threading
import time

from headless import CLIENT, PROBE, start_desktop, stop_desktop
from measure import memory_kib


class Client:
    def __init__(self, env):
        self.process = subprocess.Popen([CLIENT, "Soak"], env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)

    def send(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().split()

    def close(self):
        self.process.kill()
        self.process.wait()


def focused_window(env):
    client = Client(env)
    window = client.send("window 1 Before")[2]
    subprocess.run(["xdotool", "windowactivate", "--sync", window], env=env, check=True)
    return client


def stalled(probe, env):
    client = focused_window(env)
    process = subprocess.Popen([probe], env=env, stdout=subprocess.PIPE)
    time.sleep(0.5)
    before = memory_kib(process.pid)
    start = time.monotonic()
    client.send("flood 1 1000000 1000")
    flooded = time.monotonic() - start
    during = memory_kib(process.pid)
    resumed = time.monotonic()
    tail = b""
    while b'"title":"final"' not in tail:
        chunk = os.read(process.stdout.fileno(), 1 << 20)
        if not chunk:
            break
        tail = (tail + chunk)[-4096:]
    final = time.monotonic() - resumed
    after = memory_kib(process.pid)
    process.kill()
    process.wait()
    client.close()
    print(f"stalled reader: 10^6 retitles of 1 KB in {flooded:.1f} s; RSS before "
          f"{before['VmRSS'] / 1024:.1f} MB, while stalled {during['VmRSS'] / 1024:.1f} MB; "
          f"final state {final * 1000:.0f} ms after the reader resumed; "
          f"peak {after['VmHWM'] / 1024:.1f} MB")


def flood(probe, env, seconds):
    client = focused_window(env)
    process = subprocess.Popen([probe], env=env, stdout=subprocess.PIPE)
    lines = [0]

    def read():
        while chunk := os.read(process.stdout.fileno(), 1 << 20):
            lines[0] += chunk.count(b"\n")

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    time.sleep(0.5)
    samples = [(0, memory_kib(process.pid)["VmRSS"])]
    start = time.monotonic()
    next_sample = 10
    while (elapsed := time.monotonic() - start) < seconds:
        client.send("flood 1 20000 100")
        if elapsed >= next_sample:
            samples.append((next_sample, memory_kib(process.pid)["VmRSS"]))
            next_sample += 10
    samples.append((seconds, memory_kib(process.pid)["VmRSS"]))
    peak = memory_kib(process.pid)["VmHWM"]
    process.kill()
    process.wait()
    client.close()
    print(f"flood for {seconds} s with a reader that keeps up: {lines[0]} lines; RSS (MB) " +
          ", ".join(f"{t} s: {kib / 1024:.1f}" for t, kib in samples) +
          f"; peak {peak / 1024:.1f} MB")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", default=PROBE)
    parser.add_argument("--flood-seconds", type=int, default=120)
    parser.add_argument("cases", nargs="*", default=["stalled", "flood"])
    args = parser.parse_args()
    for case in args.cases:
        if case not in ("stalled", "flood"):
            sys.exit(f"unknown case {case}")
        # A desktop of its own: the window manager works through a flood's backlog for a while.
        state, env = start_desktop()
        try:
            if case == "stalled":
                stalled(args.probe, env)
            else:
                flood(args.probe, env, args.flood_seconds)
        finally:
            stop_desktop(state)


if __name__ == "__main__":
    main()
