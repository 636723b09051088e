#!/usr/bin/python3
"""Measures orvel-probe against other ways of asking X11 for the active window, side by side
on one headless desktop, and prints ratios. Not a pass/fail test.

Usage: bench/compare-peers.py [--idle-seconds N] [--skip-npm] [--probe PATH]
Needs a default build (build/default), hyperfine, strace, GNU time, xdotool, xprop, and node
with npm for the get-windows peer (installed into a temporary folder).
"""
import argparse
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from headless import CLIENT, PROBE, start_desktop, stop_desktop
from measure import hyperfine, idle_cost, peak_kib


def install_get_windows():
    folder = tempfile.mkdtemp(prefix="orvel-peer-")
    subprocess.run(["npm", "install", "--silent", "--no-audit", "--no-fund", "get-windows"],
                   cwd=folder, check=True, stdout=subprocess.DEVNULL)
    once = os.path.join(folder, "once.mjs")
    with open(once, "w") as handle:
        handle.write("import {activeWindow} from 'get-windows';\n"
                     "console.log(JSON.stringify(await activeWindow()));\n")
    loop = os.path.join(folder, "loop.mjs")
    with open(loop, "w") as handle:
        handle.write("import {activeWindow} from 'get-windows';\n"
                     "const n = 50; await activeWindow();\n"
                     "const t = process.hrtime.bigint();\n"
                     "for (let i = 0; i < n; i++) await activeWindow();\n"
                     "console.log(Number(process.hrtime.bigint() - t) / 1e6 / n);\n")
    return folder, once, loop


def switch_latency(env, switches=100):
    """Milliseconds from the activation request to the probe's line, per switch."""
    client = subprocess.Popen([CLIENT, "Bench"], env=env, stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True)

    def send(command):
        client.stdin.write(command + "\n")
        client.stdin.flush()
        return client.stdout.readline()

    send("window a Alpha")
    send("window b Beta")
    send("activate a")
    time.sleep(0.3)
    probe = subprocess.Popen([PROBE], env=env, stdout=subprocess.PIPE)
    reader = probe.stdout

    def next_line(timeout=2.0):
        ready, _, _ = select.select([reader], [], [], timeout)
        return reader.readline() if ready else None

    next_line()
    next_line()
    samples = []
    for i in range(switches):
        target = "b" if i % 2 == 0 else "a"
        start = time.perf_counter()
        send(f"activate {target}")
        line = next_line()
        if line is not None:
            samples.append((time.perf_counter() - start) * 1000)
        time.sleep(0.02)
    probe.kill()
    probe.wait()
    client.kill()
    client.wait()
    return samples


def main():
    global PROBE
    parser = argparse.ArgumentParser()
    parser.add_argument("--idle-seconds", type=float, default=30)
    parser.add_argument("--skip-npm", action="store_true")
    parser.add_argument("--probe", default=PROBE, help="another build of the probe, to compare")
    args = parser.parse_args()
    PROBE = args.probe
    for tool in ["hyperfine", "strace", "xdotool", "xprop"]:
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing (apt-get install {tool})")

    state, env = start_desktop()
    try:
        helper = subprocess.Popen([CLIENT, "Bench"], env=env, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True)
        helper.stdin.write("window w A window to look at\nactivate w\n")
        helper.stdin.flush()
        helper.stdout.readline()
        helper.stdout.readline()
        time.sleep(0.3)

        xprop_poll = "sh -c 'xprop -id $(xprop -root _NET_ACTIVE_WINDOW | cut -d\" \" -f5) _NET_WM_NAME WM_CLASS _NET_WM_PID'"
        rows = [("orvel-probe --once", f"{PROBE} --once", [PROBE, "--once"]),
                ("xdotool getactivewindow getwindowname", "xdotool getactivewindow getwindowname",
                 ["xdotool", "getactivewindow", "getwindowname"]),
                ("xprop two-call poll", xprop_poll, ["sh", "-c", xprop_poll[7:-1]])]
        npm = None
        if not args.skip_npm and shutil.which("npm"):
            npm = install_get_windows()
            rows.append(("node get-windows, one-shot process", f"node {npm[1]}",
                         ["node", npm[1]]))

        times = hyperfine(env, [command for _, command, _ in rows])
        print(f"{'one query, whole process':44} {'mean ms':>9} {'ratio':>7} {'peak KiB':>9} {'ratio':>7}")
        base_time, base_mem = times[0], None
        for (name, _, argv), mean in zip(rows, times):
            memory = peak_kib(env, argv)
            base_mem = base_mem or memory
            print(f"{name:44} {mean:9.2f} {mean / base_time:7.1f} {memory:9d} {memory / base_mem:7.1f}")
        if npm:
            per_call = float(subprocess.run(["node", npm[2]], env=env, capture_output=True,
                                            text=True, check=True).stdout)
            print(f"{'get-windows activeWindow() in a live node':44} {per_call:9.2f} "
                  f"{per_call / base_time:7.1f}   (per call)")
            shutil.rmtree(npm[0], ignore_errors=True)
        helper.kill()
        helper.wait()

        samples = switch_latency(env)
        samples.sort()
        p90 = samples[int(len(samples) * 0.9) - 1]
        print(f"\nswitch latency, request to line ({len(samples)} switches): "
              f"median {statistics.median(samples):.2f} ms, p90 {p90:.2f} ms")

        cpu, calls = idle_cost([PROBE], env, args.idle_seconds)
        print(f"idle for {args.idle_seconds:.0f} s: {cpu:.3f} s CPU, {calls} system calls")
    finally:
        stop_desktop(state)


if __name__ == "__main__":
    main()
