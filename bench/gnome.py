#!/usr/bin/python3
"""Measures the probe's GNOME source on a headless GNOME Shell 43, side by side in one run with
a bare receiver of the same extension's reports (bench/peers/bare_report_receiver.cpp). Not a
pass/fail test.

  switch latency  from an Activate call to the tests' driver extension, on an open bus
                  connection, to the subject's line, over N switches between two GTK windows
                  (median and p90)
  idle cost       CPU seconds and system calls of the running probe while nothing changes
  --once          mean wall time (hyperfine) and peak memory (GNU time) of one run
  stalled probe   the Shell's own call latency (the driver's Activate calls, each a focus
                  change the extension reports) with no probe, with a probe, and with a probe
                  stopped (SIGSTOP) after it subscribed: the extension must not wait for it

Usage: bench/gnome.py [--switches N] [--idle-seconds S] [--latency-only] [--no-build]
Needs a default build (build/default), gnome-shell, python3-gi with GTK 3, hyperfine, strace
and GNU time.
"""
import os
import shutil
import signal
import statistics
import subprocess
import tempfile
import time

from headless import CLIENT, PROBE, ROOT
from reporting import BARE, measure, prepare

import desktops  # beside the tests; headless puts them on the path

GNOME = os.path.join(ROOT, "scripts/headless-gnome.sh")


def call_latency(commands, count):
    """Median and maximum of the Shell's answer to count Activate calls, in ms."""
    times = []
    for _ in range(count):
        started = time.perf_counter()
        commands.run(None)
        times.append(1000 * (time.perf_counter() - started))
        time.sleep(0.02)
    return statistics.median(times), max(times)


def stalled_probe(env, commands, count):
    print(f"The Shell's call latency over {count} focus changes (median / max, ms):")
    median, most = call_latency(commands, count)
    print(f"  no probe:          {median:.2f} / {most:.2f}")
    probe = subprocess.Popen([PROBE], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        probe.stdout.readline()  # the status line
        probe.stdout.readline()  # the first focus line: subscribed
        median, most = call_latency(commands, count)
        print(f"  a probe:           {median:.2f} / {most:.2f}")
        probe.send_signal(signal.SIGSTOP)
        median, most = call_latency(commands, count)
        print(f"  a stopped probe:   {median:.2f} / {most:.2f}")
    finally:
        probe.kill()
        probe.wait()


def main():
    args = prepare()

    session = desktops.GnomeSession(GNOME, CLIENT)
    try:
        env = session.env
        session.app("org.example.Alpha").window("Alpha").focus()
        session.app("org.example.Beta").window("Beta")
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = env["DBUS_SESSION_BUS_ADDRESS"]
        from gi.repository import Gio, GLib
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

        class Commands:  # what switch_latency calls: each switch activates the other window
            titles = ["Alpha", "Beta"]
            shown = 0

            def run(self, _command):
                Commands.shown = 1 - Commands.shown
                bus.call_sync("org.gnome.Shell", "/org/orvel/TestDriver", "org.orvel.TestDriver",
                              "Activate", GLib.Variant("(s)", (Commands.titles[Commands.shown],)),
                              None, 0, -1, None)

        # The extension takes only a program named orvel-probe.
        bare = os.path.join(tempfile.mkdtemp(prefix="orvel-bare-"), "orvel-probe")
        shutil.copy(BARE, bare)
        subjects = [("orvel-probe, GNOME Shell extension", [PROBE]),
                    ("bare receiver of the same extension", [bare, "gnome"])]
        measure(env, Commands(), subjects, "GNOME extension", args)
        if not args.latency_only:
            stalled_probe(env, Commands(), args.switches)
    finally:
        session.stop()


if __name__ == "__main__":
    main()
