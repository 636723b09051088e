#!/usr/bin/python3
"""The accessibility bus daemon's memory while the probe runs beside a busy browser, on a
headless X desktop with real Firefox ESR. Not a pass/fail test.

Firefox shows a page that changes its text and adds and removes elements a hundred times a
second (each change is an accessibility event). It is in front for the first 20 s (the probe
reads its tab every 2 s), then another window is. The resident memory of the accessibility bus's
daemon and of the probe is printed every minute: a client that subscribes to the tree's signals
and does not read them makes the daemon queue them for it.

Usage: bench/accessibility_bus.py [--seconds N] [--without-probe]
Needs a default build, firefox-esr and xdotool.
"""
import argparse
import os
import subprocess
import tempfile
import time

from headless import CLIENT, DESKTOP, PROBE

import desktops  # beside the tests; headless puts them on the path
from browsers import Browser  # noqa: E402

BUSY_PAGE = """<!DOCTYPE html><html><head><meta charset='utf-8'><title>Unruhig</title></head>
<body><p id='text'>0</p><ul id='list'></ul><script>
let n = 0;
setInterval(() => {
  n++;
  document.getElementById('text').textContent = 'Stand ' + n;
  const list = document.getElementById('list');
  const item = document.createElement('li');
  item.textContent = 'Eintrag ' + n;
  list.appendChild(item);
  if (list.children.length > 50) list.removeChild(list.firstChild);
}, 10);
</script></body></html>"""


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def accessibility_daemon(after):
    """The newest dbus-daemon of the accessibility bus started after the given pid."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) <= after:
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                arguments = cmdline.read().split(b"\0")
        except OSError:
            continue
        if arguments[0].endswith(b"dbus-daemon") and any(b"accessibility" in a for a in arguments):
            found.append(int(entry))
    return max(found) if found else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=int, default=600)
    parser.add_argument("--without-probe", action="store_true")
    args = parser.parse_args()
    first_pid = int(open("/proc/sys/kernel/ns_last_pid").read())
    desktop = desktops.X11Session(DESKTOP, CLIENT)
    env = desktop.env
    env["HOME"] = folder = tempfile.mkdtemp(prefix="orvel-bench-bus-")
    desktop.enable_accessibility()
    path = os.path.join(folder, "busy.html")
    with open(path, "w") as handle:
        handle.write(BUSY_PAGE)
    other = desktops.TestClient([CLIENT], env, "Notizen")
    xid = other.send("window 1 Notizen")[2]
    browser = Browser("firefox", env, folder)
    probe = None
    try:
        browser.open("file://" + path)
        window = subprocess.run(["xdotool", "search", "--sync", "--name", "Unruhig"], env=env,
                                capture_output=True, text=True, timeout=60).stdout.split()[0]
        subprocess.run(["xdotool", "windowactivate", "--sync", window], env=env, check=True)
        time.sleep(5)
        daemon = accessibility_daemon(first_pid)
        if not args.without_probe:
            probe = subprocess.Popen([PROBE], env=env, stdout=subprocess.DEVNULL)
        time.sleep(20)
        subprocess.run(["xdotool", "windowactivate", "--sync", xid], env=env, check=True)
        print(f"{'minute':>6} {'bus daemon KiB':>15} {'probe KiB':>10}")
        started = time.monotonic()
        for minute in range(args.seconds // 60 + 1):
            time.sleep(max(0.0, started + 60 * minute - time.monotonic()))
            probe_kib = resident_kib(probe.pid) if probe else 0
            print(f"{minute:>6} {resident_kib(daemon):>15} {probe_kib:>10}", flush=True)
    finally:
        if probe:
            probe.kill()
            probe.wait()
        browser.close()
        other.end()
        desktop.stop()


if __name__ == "__main__":
    main()
