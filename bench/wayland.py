#!/usr/bin/python3
"""Measures the probe's Wayland sources on a headless sway, side by side in one run, against
bare clients that do the least possible with the same protocol. Not a pass/fail test.

  switch latency  from a focus command on an open IPC socket to the subject's line, over N
                  switches between two foot windows (median and p90)
  idle cost       CPU seconds and system calls of the running probe while nothing changes
  --once          mean wall time (hyperfine) and peak memory (GNU time) of one run

Usage: bench/wayland.py [--switches N] [--idle-seconds S] [--before PROBE]
With --before, another build of the probe is measured beside this one, in the same run.
Needs a default build (build/default, with the bare clients built by this script), sway, foot,
hyperfine, strace and GNU time.
"""
import argparse
import os
import select
import socket
import statistics
import struct
import subprocess
import time

from headless import CLIENT, PROBE, ROOT
from measure import hyperfine, idle_cost, peak_kib

import desktops  # beside the tests; headless puts them on the path

BUILD = os.path.join(ROOT, "build/default")
BARE_IPC = os.path.join(BUILD, "bench/peers/bare-sway-subscriber")
BARE_TOPLEVEL = os.path.join(BUILD, "bench/peers/bare-foreign-toplevel")
SWAY = os.path.join(ROOT, "scripts/headless-sway.sh")


class Commands:
    """An open IPC socket that sends sway commands and reads their replies."""

    def __init__(self, path):
        self.socket = socket.socket(socket.AF_UNIX)
        self.socket.connect(path)

    def run(self, command):
        payload = command.encode()
        self.socket.sendall(b"i3-ipc" + struct.pack("=II", len(payload), 0) + payload)
        header = self.receive(14)
        self.receive(struct.unpack("=II", header[6:])[0])

    def receive(self, size):
        data = b""
        while len(data) < size:
            data += self.socket.recv(size - len(data))
        return data


def drain(stream, quiet=0.3):
    while select.select([stream], [], [], quiet)[0]:
        if not os.read(stream.fileno(), 65536):
            return


def switch_latency(argv, env, commands, windows, switches):
    """Milliseconds from each focus command to the subject's next line."""
    subject = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE)
    time.sleep(0.5)
    drain(subject.stdout)
    samples = []
    for i in range(switches):
        start = time.perf_counter()
        commands.run(f"[con_id={windows[(i + 1) % 2].con_id}] focus")
        if select.select([subject.stdout], [], [], 2.0)[0]:
            os.read(subject.stdout.fileno(), 65536)
            samples.append((time.perf_counter() - start) * 1000)
        time.sleep(0.02)
        drain(subject.stdout, 0.01)
    subject.kill()
    subject.wait()
    return samples


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--switches", type=int, default=100)
    parser.add_argument("--idle-seconds", type=float, default=30)
    parser.add_argument("--before", help="another build of the probe, measured beside this one")
    args = parser.parse_args()
    subprocess.run(["cmake", "--build", BUILD, "--target", "orvel-probe",
                    "bare-sway-subscriber", "bare-foreign-toplevel"], check=True,
                   stdout=subprocess.DEVNULL)

    session = desktops.SwaySession(SWAY, CLIENT, "ipc")
    try:
        ipc_env = session.env
        toplevel_env = {k: v for k, v in ipc_env.items() if k != "SWAYSOCK"}
        alpha = session.app("org.example.Alpha").window("Alpha")
        beta = session.app("org.example.Beta").window("Beta")
        alpha.focus()
        commands = Commands(ipc_env["SWAYSOCK"])
        probes = [("orvel-probe", PROBE)] + ([("before", args.before)] if args.before else [])
        subjects = [(f"{label}, sway source", [probe], ipc_env) for label, probe in probes]
        subjects.append(("bare IPC subscriber", [BARE_IPC], ipc_env))
        subjects += [(f"{label}, foreign-toplevel source", [probe], toplevel_env)
                     for label, probe in probes]
        subjects.append(("bare foreign-toplevel client", [BARE_TOPLEVEL], toplevel_env))
        print(f"switch latency over {args.switches} switches (median / p90):")
        for name, argv, env in subjects:
            samples = sorted(switch_latency(argv, env, commands, [alpha, beta], args.switches))
            p90 = samples[int(len(samples) * 0.9) - 1] if samples else float("nan")
            print(f"  {name:40} {statistics.median(samples):.2f} / {p90:.2f} ms"
                  f" ({len(samples)} lines)")

        print("--once (hyperfine mean; GNU time peak memory):")
        once = []
        for label, probe in probes:
            once += [(f"{label} --once, sway source", ipc_env, [probe, "--once"]),
                     (f"{label} --once, foreign-toplevel", toplevel_env, [probe, "--once"])]
        once.append(("swaymsg -t get_tree", ipc_env, ["swaymsg", "-t", "get_tree"]))
        for name, env, argv in once:
            mean = hyperfine(env, [" ".join(argv)], runs=100)[0]
            print(f"  {name:40} {mean:.2f} ms, {peak_kib(env, argv) / 1024:.1f} MB")

        print(f"idle for {args.idle_seconds:.0f} s:")
        for label, probe in probes:
            for name, env in (("sway source", ipc_env), ("foreign-toplevel source", toplevel_env)):
                cpu, calls = idle_cost([probe], env, args.idle_seconds)
                print(f"  {label + ', ' + name:40} {cpu:.3f} s CPU, {calls} system calls")
    finally:
        session.stop()


if __name__ == "__main__":
    main()
