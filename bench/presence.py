#!/usr/bin/python3
"""What --idle-after costs, side by side with a probe without it, on X11 (Xvfb, openbox) and on
sway (IPC): over 30 s with a user who moves the pointer every half second, and over 30 s
without input (the 10 s threshold passes early in it), the probe's CPU time and its system calls
(strace -c: every wake-up is at least one poll). Also the focus switch's latency with the flag
and without (xdotool on X11; the subject's line after the switch's command).
Usage: presence.py [--build build/default] [--seconds 30]"""
import argparse
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "Tests/e2e"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktops  # noqa: E402
import measure  # noqa: E402
from lines import Lines  # noqa: E402

THRESHOLD = 10


def traced(session, probe, flags, seconds, inputs):
    """CPU seconds and system calls of a running probe over seconds, input or none meanwhile."""
    process = subprocess.Popen(session.probe_command(probe, *flags), env=session.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.5)
    # The probe's own pid: the sway session runs it through runuser.
    pid = process.pid
    children = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout
    if children.split():
        pid = int(children.split()[0])

    def move(over):
        while not over.wait(0.5):
            session.user_input()
    cost = measure.traced_cost(pid, seconds, move if inputs else None)
    process.kill()
    process.wait()
    return cost


def switch_latency(session, probe, flags, switches=20):
    """Median and maximum ms from a focus request to the line that names the window."""
    app = session.app("org.example.Bench")
    titles = ["Bench Alpha", "Bench Beta"]
    windows = [app.window(title) for title in titles]
    process = subprocess.Popen(session.probe_command(probe, "--exit-on-stdin-eof", *flags),
                               env=session.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    lines = Lines(process)
    lines.quiet_for(1.0)
    samples = []
    for i in range(switches):
        started = time.monotonic()
        windows[i % 2].focus()
        lines.wait_for(lambda e, t=titles[i % 2]: e.get("title") == t, timeout=5)
        samples.append((time.monotonic() - started) * 1000)
    process.stdin.close()
    process.wait()
    session.end_windows()
    return statistics.median(samples), max(samples)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build/default"))
    parser.add_argument("--seconds", type=float, default=30)
    args = parser.parse_args()
    probe = os.path.join(args.build, "Sources/orvel-probe/orvel-probe")
    client = os.path.join(args.build, "Tests/x11-test-client")
    scripts = {"x11": "headless-desktop.sh", "ipc": "headless-sway.sh"}
    for desktop, script in scripts.items():
        session = desktops.start(desktop, os.path.join(ROOT, "scripts", script), client)
        try:
            print(f"{desktop}:")
            for name, flags in (("without the flag", []),
                                (f"--idle-after={THRESHOLD}", [f"--idle-after={THRESHOLD}"])):
                active = traced(session, probe, flags, args.seconds, inputs=True)
                idle = traced(session, probe, flags, args.seconds, inputs=False)
                median, longest = switch_latency(session, probe, flags)
                print(f"  {name:18} active {active[0]:.2f} s CPU, {active[1]} calls; "
                      f"idle {idle[0]:.2f} s CPU, {idle[1]} calls; "
                      f"switch {median:.1f} / {longest:.1f} ms")
        finally:
            session.stop()


if __name__ == "__main__":
    main()
