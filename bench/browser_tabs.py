#!/usr/bin/python3
"""What reading the active tab from a browser's accessibility tree costs, on a headless X
desktop with real Firefox ESR and Chromium. Not a pass/fail test.

  one read        orvel-probe --once with the browser in front, on a small page and on a page
                  of 10,000 elements, against --once with another application in front (the
                  difference is the tab read and loading AT-SPI)
  run mode        the probe's CPU time over N seconds with the browser in front (it reads the
                  tab every 2 s)

Usage: bench/browser_tabs.py [--seconds N]
Needs a default build, hyperfine, firefox-esr, chromium, xdotool and busctl.
"""
import argparse
import os
import subprocess
import tempfile
import time

from headless import CLIENT, DESKTOP, PROBE
from measure import cpu_seconds, hyperfine

import desktops  # beside the tests; headless puts them on the path
from browsers import Browser  # noqa: E402


def page(folder, name, title, elements):
    path = os.path.join(folder, name)
    with open(path, "w") as handle:
        handle.write(f"<!DOCTYPE html><html><head><title>{title}</title></head><body>")
        handle.write("".join(f"<p>Absatz {i}</p>" for i in range(elements)))
        handle.write("</body></html>")
    return "file://" + path


def focus(env, name):
    window = subprocess.run(["xdotool", "search", "--sync", "--name", name], env=env,
                            capture_output=True, text=True, timeout=30).stdout.split()[0]
    subprocess.run(["xdotool", "windowactivate", "--sync", window], env=env, check=True)


def run_mode_cpu(env, seconds):
    probe = subprocess.Popen([PROBE], env=env, stdout=subprocess.DEVNULL)
    time.sleep(1.0)
    cpu = cpu_seconds(probe.pid, seconds)
    probe.kill()
    probe.wait()
    return cpu


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()
    desktop = desktops.X11Session(DESKTOP, CLIENT)
    env = desktop.env
    env["HOME"] = folder = tempfile.mkdtemp(prefix="orvel-bench-tabs-")
    desktop.enable_accessibility()
    small = page(folder, "small.html", "Klein", 3)
    large = page(folder, "large.html", "Gross", 10000)
    other = desktops.TestClient([CLIENT], env, "Notizen")
    xid = other.send("window 1 Notizen")[2]
    try:
        subprocess.run(["xdotool", "windowactivate", "--sync", xid], env=env, check=True)
        baseline = hyperfine(env, [f"{PROBE} --once"], runs=40)[0]
        print(f"--once, another application in front: {baseline:.1f} ms")
        for kind, suffix in (("firefox", " — Mozilla Firefox"), ("chromium", " - Chromium")):
            browser = Browser(kind, env, folder)
            browser.open(small)
            focus(env, "Klein" + suffix)
            time.sleep(3)
            small_ms = hyperfine(env, [f"{PROBE} --once"], runs=40)[0]
            browser.open(large)
            focus(env, "Gross" + suffix)
            time.sleep(5)
            large_ms = hyperfine(env, [f"{PROBE} --once"], runs=40)[0]
            print(f"--once, {kind} in front: {small_ms:.1f} ms (3 elements), "
                  f"{large_ms:.1f} ms (10,000 elements)")
            cpu = run_mode_cpu(env, args.seconds)
            print(f"run mode, {kind} in front for {args.seconds:.0f} s: {cpu:.2f} s CPU "
                  f"({100 * cpu / args.seconds:.2f} %)")
            browser.close()
    finally:
        other.end()
        desktop.stop()


if __name__ == "__main__":
    main()
