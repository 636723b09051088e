#!/usr/bin/python3
"""What a browser in front costs, before and after a change, side by side in one run on a
headless X desktop with real Firefox ESR and Chromium. Not a pass/fail test.

For each browser, with a page in front:
  static page     CPU of the browser alone, then of the browser and each probe in turn over S
                  seconds (the probe polls the tab every 2 s)
  moving address  a page that changes its address every 5 s and keeps its title (a single-page
                  site): each probe's CPU over S seconds and the lines it wrote
  tab switch      from a keyboard tab switch (xdotool) to the line with the new tab, over N
                  switches between two tabs, for each probe (median and max)
  --once          mean of 20 runs of each probe with the browser in front

Usage: bench/tab_polls.py BEFORE_PROBE [--seconds S] [--switches N] [--browsers firefox,chromium]
BEFORE_PROBE: the probe to compare with (a build of the earlier commit); the other is the
default build. Needs firefox-esr, chromium and xdotool.
"""
import argparse
import os
import statistics
import subprocess
import tempfile
import threading
import time

from headless import CLIENT, DESKTOP, PROBE

import desktops  # beside the tests; headless puts them on the path
from browsers import Browser  # noqa: E402
from lines import Lines  # noqa: E402

MOVING = """<!DOCTYPE html><html><head><meta charset='utf-8'><title>Wandernd</title></head>
<body><p>Adresse wechselt</p><script>
let n = 0;
setInterval(() => { n++; history.pushState({}, '', '#schritt-' + n); }, 5000);
</script></body></html>"""


def page(folder, name, body):
    path = os.path.join(folder, name)
    with open(path, "w") as handle:
        handle.write(body)
    return "file://" + path


def ticks(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def browser_pids(root):
    """The browser's process and all its descendants."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                parent = int(open(f"/proc/{entry}/stat").read().rsplit(")", 1)[1].split()[1])
            except OSError:
                continue
            children.setdefault(parent, []).append(int(entry))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def cpu_of(pids, seconds):
    def total():
        used = 0
        for pid in pids:
            try:
                used += ticks(pid)
            except OSError:
                pass
        return used
    before = total()
    time.sleep(seconds)
    return (total() - before) / os.sysconf("SC_CLK_TCK")


def focus(env, name):
    window = subprocess.run(["xdotool", "search", "--sync", "--name", name], env=env,
                            capture_output=True, text=True, timeout=30).stdout.split()[0]
    subprocess.run(["xdotool", "windowactivate", "--sync", window], env=env, check=True)


def running(env, probe):
    process = subprocess.Popen([probe], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return process, Lines(process)


def stop(process):
    process.kill()
    process.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("before")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--switches", type=int, default=10)
    parser.add_argument("--browsers", default="firefox,chromium")
    args = parser.parse_args()
    probes = [("before", args.before), ("after", PROBE)]
    desktop = desktops.X11Session(DESKTOP, CLIENT)
    env = desktop.env
    env["HOME"] = folder = tempfile.mkdtemp(prefix="orvel-bench-polls-")
    desktop.enable_accessibility()
    static = page(folder, "statisch.html", "<title>Statisch</title><p>fest</p>")
    second = page(folder, "zweite.html", "<title>Zweite</title><p>zwei</p>")
    moving = page(folder, "wandernd.html", MOVING)
    try:
        for kind, suffix in (("firefox", " — Mozilla Firefox"), ("chromium", " - Chromium")):
            if kind not in args.browsers.split(","):
                continue
            print(f"== {kind}")
            browser = Browser(kind, env, folder)
            browser.open(static)
            focus(env, "Statisch" + suffix)
            time.sleep(5)
            pids = browser_pids(browser.process.pid)
            alone = cpu_of(pids, args.seconds)
            print(f"static page, {args.seconds:.0f} s: browser alone {alone:.2f} s CPU")
            for name, probe in probes:
                process, _ = running(env, probe)
                time.sleep(1)
                results = {}
                threads = [threading.Thread(target=lambda: results.update(
                               browser=cpu_of(browser_pids(browser.process.pid), args.seconds))),
                           threading.Thread(target=lambda: results.update(
                               probe=cpu_of([process.pid], args.seconds)))]
                for thread in threads:
                    thread.start()
                for thread in threads:
                    thread.join()
                stop(process)
                print(f"  {name:6}: probe {results['probe']:.3f} s CPU "
                      f"({100 * results['probe'] / args.seconds:.3f} % of a core), browser "
                      f"{results['browser']:.2f} s (+{results['browser'] - alone:.2f})")

            browser.open(moving)
            focus(env, "Wandernd" + suffix)
            time.sleep(3)
            print(f"moving address, {args.seconds:.0f} s:")
            for name, probe in probes:
                process, lines = running(env, probe)
                time.sleep(1)
                cpu = cpu_of([process.pid], args.seconds)
                written = lines.quiet_for(0.1)
                stop(process)
                urls = {line.get("url") for line in written if line.get("type") == "focus"}
                print(f"  {name:6}: probe {cpu:.3f} s CPU, {len(urls)} addresses seen")

            browser.open(second)
            focus(env, "Zweite" + suffix)
            time.sleep(3)
            print(f"tab switch to line, {args.switches} switches (median / max):")
            for name, probe in probes:
                process, lines = running(env, probe)
                shown = lines.wait_for(lambda e: e.get("type") == "focus", timeout=10)
                delays = []
                for _ in range(args.switches):
                    for line in lines.quiet_for(2.5):
                        shown = line
                    before_url = shown.get("url")
                    started = time.monotonic()
                    subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+Tab"], env=env,
                                   check=True)
                    try:
                        shown = lines.wait_for(lambda e, was=before_url: e.get("url") not in
                                               (None, was), timeout=5)
                        delays.append(1000 * (time.monotonic() - started))
                    except AssertionError:
                        pass
                stop(process)
                if delays:
                    print(f"  {name:6}: {statistics.median(delays):.0f} / {max(delays):.0f} ms "
                          f"({len(delays)} of {args.switches})")

            print("--once (mean of 20):")
            for name, probe in probes:
                times = []
                for _ in range(20):
                    started = time.perf_counter()
                    subprocess.run([probe, "--once"], env=env, capture_output=True, timeout=20)
                    times.append(1000 * (time.perf_counter() - started))
                print(f"  {name:6}: {statistics.mean(times):.1f} ms")
            browser.close()
    finally:
        desktop.stop()


if __name__ == "__main__":
    main()
