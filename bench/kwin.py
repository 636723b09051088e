#!/usr/bin/python3
"""Measures the probe's KWin source on a headless KWin 5.27, side by side in one run with a bare
receiver of the same script's calls (bench/peers/bare_report_receiver.cpp). Not a pass/fail test.

  switch latency  from a setCurrentDesktop call on an open bus connection (two desktops, one
                  GTK window on each) to the subject's line, over N switches (median and p90)
  idle cost       CPU seconds and system calls of the running probe while nothing changes
  --once          mean wall time (hyperfine) and peak memory (GNU time) of one run

Usage: bench/kwin.py [--switches N] [--idle-seconds S]
Needs a default build (build/default), kwin-wayland, python3-gi with GTK 3, hyperfine,
strace and GNU time.
"""
import argparse
import os
import statistics
import subprocess

from headless import CLIENT, PROBE, ROOT
from measure import hyperfine, idle_cost, peak_kib
from wayland import switch_latency

import desktops  # beside the tests; headless puts them on the path

BUILD = os.path.join(ROOT, "build/default")
BARE = os.path.join(BUILD, "bench/peers/bare-report-receiver")
KWIN = os.path.join(ROOT, "scripts/headless-kwin.sh")


class Desktops:
    """An open session-bus connection that switches KWin's current desktop."""

    def __init__(self, env):
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = env["DBUS_SESSION_BUS_ADDRESS"]
        from gi.repository import Gio, GLib
        self.glib = GLib
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def show(self, number):
        self.bus.call_sync("org.kde.KWin", "/KWin", "org.kde.KWin", "setCurrentDesktop",
                           self.glib.Variant("(i)", (number,)), None, 0, -1, None)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--switches", type=int, default=100)
    parser.add_argument("--idle-seconds", type=float, default=30)
    args = parser.parse_args()
    subprocess.run(["cmake", "--build", BUILD, "--target", "orvel-probe", "bare-report-receiver"],
                   check=True, stdout=subprocess.DEVNULL)

    session = desktops.KWinSession(KWIN, CLIENT)
    try:
        env = session.env
        session.app("org.example.Alpha").window("Alpha")
        session.app("org.example.Beta").window("Beta")
        session.run_script("""
            workspace.desktops = 2;
            workspace.clientList().forEach(c => { if (c.caption === "Beta") c.desktop = 2; });
        """)
        switcher = Desktops(env)

        class Commands:  # what switch_latency calls: each switch shows the other desktop
            shown = 1

            def run(self, _command):
                Commands.shown = 3 - Commands.shown
                switcher.show(Commands.shown)

        class Window:
            con_id = None

        print(f"switch latency over {args.switches} switches (median / p90):")
        for name, argv in (("orvel-probe, KWin script", [PROBE]),
                           ("bare receiver of the same script", [BARE, "kwin"])):
            samples = sorted(switch_latency(argv, env, Commands(), [Window(), Window()],
                                            args.switches))
            p90 = samples[int(len(samples) * 0.9) - 1] if samples else float("nan")
            print(f"  {name:40} {statistics.median(samples):.2f} / {p90:.2f} ms"
                  f" ({len(samples)} lines)")

        print("--once (hyperfine mean; GNU time peak memory):")
        mean = hyperfine(env, [f"{PROBE} --once"], runs=100)[0]
        print(f"  {'orvel-probe --once, KWin script':40} {mean:.2f} ms, "
              f"{peak_kib(env, [PROBE, '--once']) / 1024:.1f} MB")

        print(f"idle for {args.idle_seconds:.0f} s:")
        cpu, calls = idle_cost([PROBE], env, args.idle_seconds)
        print(f"  {'KWin script source':40} {cpu:.3f} s CPU, {calls} system calls")
    finally:
        session.stop()


if __name__ == "__main__":
    main()
